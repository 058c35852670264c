#pragma once

/// Parameter of a point on a curve.
class QVRCrvParam {
public:
  QVRCrvParam() = default;
  explicit QVRCrvParam(double value) : m_value(value) {}
  void SetParam(double value) { m_value = value; }
  double GetParam() const { return m_value; }

private:
  double m_value = 0.0;
};
