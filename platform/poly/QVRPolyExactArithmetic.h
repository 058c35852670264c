#pragma once

/// Exact-arithmetic frame of the 2D polygon operators: coordinates are snapped to a grid of step
/// `GetStep()` before their orientation tests, so that the tests are exact. The default frame uses
/// a step of 2^-30.
class QVRPolyExactArithmetic {
public:
  explicit QVRPolyExactArithmetic(double step = 1.0 / (1 << 30)) : m_step(step > 0.0 ? step : 1.0 / (1 << 30)) {}
  /// A frame for coordinates of absolute value up to `extent`: 2^40 steps across it.
  static QVRPolyExactArithmetic ForExtent(double extent);
  double GetStep() const { return m_step; }
  /// The grid coordinate nearest to x.
  long long Snap(double x) const;

private:
  double m_step;
};
