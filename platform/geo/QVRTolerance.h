#pragma once

/// Tolerances of a model: the resolution (smallest meaningful length), the confusion length
/// (two points closer than it are one) and the angular tolerance in radians.
class QVRTolerance {
public:
  explicit QVRTolerance(double resolution = 1.0e-3, double length = -1.0, double angle = 1.0e-6)
      : m_resolution(resolution), m_length(length < 0.0 ? resolution : length), m_angle(angle) {}
  double GetResolution() const { return m_resolution; }
  /// The confusion length.
  double GetLength() const { return m_length; }
  double GetAngle() const { return m_angle; }
  /// False when a length is not a positive finite number.
  bool IsValid() const;

private:
  double m_resolution;
  double m_length;
  double m_angle;
};

/// The process-wide default tolerance (resolution 1e-3).
const QVRTolerance* QVRGetDefaultTolerance();
/// Reports an invalid tolerance object on the debug stream; never stops the process.
void QVRToleranceError(const QVRTolerance* tolerance);
