/*
 * Checks a tolerance object, supplies one shared default and reports a bad object; neither of the
 * other two functions runs the check, so the caller does.
 */
#include "QVRTolerance.h"

#include <cmath>

#include "QVRPWXOutput.h"

bool QVRTolerance::IsValid() const {
  return std::isfinite(m_resolution) && m_resolution > 0.0 && std::isfinite(m_length) && m_length > 0.0;
}

const QVRTolerance* QVRGetDefaultTolerance() {
  static const QVRTolerance tolerance;
  return &tolerance;
}

void QVRToleranceError(const QVRTolerance* tolerance) {
  QVRPWXOutput::GetOut() << "QVRToleranceError: invalid tolerance object " << static_cast<const void*>(tolerance)
                         << "\n";
}
