#pragma once

#include <memory>
#include <vector>

#include "QVRCrvEvalCommand.h"
#include "QVRCrvParam.h"
#include "QVRGeoObject.h"
#include "QVRMathPoint.h"

class QVRSoftwareConfiguration;

/// Parametric curve of a geometry factory over [start, end].
class QVRCurve : public QVRGeoObject {
public:
  virtual void GetStartParam(QVRCrvParam& param) const = 0;
  virtual void GetEndParam(QVRCrvParam& param) const = 0;
  /// Writes the point (EvalPoint) or the first derivative (EvalFirstDeriv, as a point holding the
  /// vector's coordinates) at the parameter into `out`; nothing for a null `out`.
  virtual void Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const = 0;
  /// Parameters where the curve may bend sharply, start and end included, increasing.
  virtual std::vector<double> GetBreaks() const;
  /// The point at a parameter.
  QVRMathPoint EvalPoint(double t) const;

protected:
  explicit QVRCurve(QVRGeoFactory* factory) : QVRGeoObject(factory) {}
};

/// NURBS curve: degree p, n control points with weights, knot vector of n + p + 1 values; the
/// parameter runs over [knot p + 1, knot n + 1] (1-based knots).
class QVRNurbsCurve : public QVRCurve {
public:
  static constexpr int kTypeCode = 0x0D100004;
  int GetTypeCode() const override { return kTypeCode; }
  int GetDegree() const { return m_degree; }
  int GetNbControlPoints() const { return static_cast<int>(m_points.size()); }
  /// Control point i, 1-based.
  const QVRMathPoint& GetControlPoint(int i) const { return m_points[i - 1]; }
  const std::vector<double>& GetKnots() const { return m_knots; }
  /// Weight of control point i (1-based); 1 for a curve without weights.
  double GetWeight(int i) const { return m_weights.empty() ? 1.0 : m_weights[i - 1]; }
  void GetStartParam(QVRCrvParam& param) const override { param.SetParam(m_knots[m_degree]); }
  void GetEndParam(QVRCrvParam& param) const override { param.SetParam(m_knots[m_points.size()]); }
  void Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const override;
  std::vector<double> GetBreaks() const override;

private:
  friend class QVRGeoFactory;
  QVRNurbsCurve(QVRGeoFactory* f, int degree, std::vector<double> knots, std::vector<QVRMathPoint> points,
                std::vector<double> weights)
      : QVRCurve(f), m_degree(degree), m_knots(std::move(knots)), m_points(std::move(points)),
        m_weights(std::move(weights)) {}
  QVRMathPoint Point(double t) const;

  int m_degree;
  std::vector<double> m_knots;
  std::vector<QVRMathPoint> m_points;
  std::vector<double> m_weights;
};

/// Edge of the model along a NURBS support curve (borrowed: it lives in the factory).
class QVREdgeCurve : public QVRCurve {
public:
  static constexpr int kTypeCode = 0x0D100005;
  int GetTypeCode() const override { return kTypeCode; }
  QVRNurbsCurve* GetSupport() const { return m_support; }
  void GetStartParam(QVRCrvParam& param) const override { m_support->GetStartParam(param); }
  void GetEndParam(QVRCrvParam& param) const override { m_support->GetEndParam(param); }
  void Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const override {
    m_support->Eval(param, command, out);
  }
  std::vector<double> GetBreaks() const override { return m_support->GetBreaks(); }

private:
  friend class QVRGeoFactory;
  QVREdgeCurve(QVRGeoFactory* f, QVRNurbsCurve* support) : QVRCurve(f), m_support(support) {}
  QVRNurbsCurve* m_support;
};

/// Length of a curve (Gauss quadrature of the speed over its breaks).
class QVRLQZMassProperties1D {
public:
  explicit QVRLQZMassProperties1D(const QVRCurve& curve);
  double GetLength() const { return m_length; }

private:
  double m_length = 0.0;
};
/// New mass properties of the curve (deleted by the caller); null for a null curve. The factory
/// and configuration are accepted for compatibility.
QVRLQZMassProperties1D* QVRLQZCreateMassProperties1D(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                                     const QVRCurve* curve);

/// Tessellation of a curve into points whose chords stay within a sag of the curve, turn by at
/// most an angle between consecutive chords' tangents, and are no longer than a maximum step.
class QVRPWXCurveTessellator {
public:
  QVRPWXCurveTessellator(double sag, double angle) : m_sag(sag), m_angle(angle) {}
  void SetMaxStep(double step) { m_step = step; }
  void SetCurve(const QVRCurve* curve, double start, double end) { m_curve = curve, m_start = start, m_end = end; }
  /// QVR_S_OK; QVR_E_FAIL without curve, for a range that runs backwards or a sag that is not
  /// positive.
  long Run();
  /// Points and their parameters of the latest run, in curve order; the tessellator owns them.
  const std::vector<QVRMathPoint>& GetPoints() const { return m_points; }
  const std::vector<double>& GetParams() const { return m_params; }

private:
  void Split(double t0, const QVRMathPoint& p0, double t1, const QVRMathPoint& p1, int depth);

  double m_sag, m_angle, m_step = 0.0;
  const QVRCurve* m_curve = nullptr;
  double m_start = 0.0, m_end = 0.0;
  std::vector<QVRMathPoint> m_points;
  std::vector<double> m_params;
};
/// New tessellator (deleted by the caller).
QVRPWXCurveTessellator* QVRPWXCreateCurveTessellator(double sag, double angle);
