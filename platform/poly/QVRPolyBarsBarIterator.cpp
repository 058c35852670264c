/*
 * Ends the walk by the list's bar count, read at each call.
 */
#include "QVRPolyBarsBarIterator.h"

#include "QVRPolyBars.h"

bool QVRPolyBarsBarIterator::End() const { return m_current < 1 || m_current > m_bars.GetNbBars(); }
