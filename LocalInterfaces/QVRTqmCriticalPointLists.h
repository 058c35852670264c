#pragma once

#include "QVRRawColl.h"

/// Critical points of the harmonic field, as polygon vertex numbers. The field engine's getter
/// replaces the four vertex lists and appends to the three value lists.
struct QVRTqmCriticalPointLists {
  QVRRawCollint m_maxima;
  QVRRawCollint m_minima;
  QVRRawCollint m_saddles;
  /// Field value of each maximum, minimum and saddle, in the order of its list.
  QVRRawColldouble m_maximumValues;
  QVRRawColldouble m_minimumValues;
  QVRRawColldouble m_saddleValues;
  /// Every vertex with a fixed value, in order of addition.
  QVRRawCollint m_constrainedVertices;
};
