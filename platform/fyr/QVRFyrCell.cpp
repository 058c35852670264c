/*
 * Takes a dying cell off the lists of its body.
 */
#include "QVRFyrCell.h"

#include "QVRFyrBody.h"

QVRFyrCell::~QVRFyrCell() {
  if (m_body) m_body->ForgetCell(this);
}
