#include "QVRPolyMathPNTriangleSurface.h"

namespace {

// Control point of the side from corner a towards corner b, a third of the way: the point of the
// side projected onto the tangent plane at a.
QVRMathPoint SidePoint(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathVector& na) {
  const double w = (b - a).Dot(na);
  return QVRMathPoint((2.0 * a.x() + b.x() - w * na.x()) / 3.0, (2.0 * a.y() + b.y() - w * na.y()) / 3.0,
                      (2.0 * a.z() + b.z() - w * na.z()) / 3.0);
}

// Mid-side normal: the mean of the end normals reflected in the plane across the side.
QVRMathVector SideNormal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathVector& na,
                         const QVRMathVector& nb) {
  const QVRMathVector d = b - a;
  const double dd = d.SquareNorm();
  const double v = dd > 0.0 ? 2.0 * d.Dot(na + nb) / dd : 0.0;
  QVRMathVector n = na + nb - d * v;
  n.Normalize();
  return n;
}

}  // namespace

QVRPolyMathPNTriangleSurface::QVRPolyMathPNTriangleSurface(const QVRPolyMathPNTriangleData& data, int fullNet)
    : m_net(data) {
  if (fullNet != 0) return;
  const QVRMathPoint p1 = data.GetControlPoint(0), p2 = data.GetControlPoint(6), p3 = data.GetControlPoint(9);
  // Only the directions of the corner normals count.
  QVRMathVector n1 = data.GetControlNormal(0), n2 = data.GetControlNormal(3), n3 = data.GetControlNormal(5);
  n1.Normalize();
  n2.Normalize();
  n3.Normalize();
  m_net.SetControlNormal(0, n1);
  m_net.SetControlNormal(3, n2);
  m_net.SetControlNormal(5, n3);
  // Row-by-row numbering: 0 b300, 1 b210, 2 b201, 3 b120, 4 b111, 5 b102, 6 b030, 7 b021, 8 b012, 9 b003.
  const QVRMathPoint b210 = SidePoint(p1, p2, n1), b120 = SidePoint(p2, p1, n2);
  const QVRMathPoint b021 = SidePoint(p2, p3, n2), b012 = SidePoint(p3, p2, n3);
  const QVRMathPoint b102 = SidePoint(p3, p1, n3), b201 = SidePoint(p1, p3, n1);
  const QVRMathPoint e = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0;
  const QVRMathPoint v = (p1 + p2 + p3) / 3.0;
  m_net.SetControlPoint(1, b210);
  m_net.SetControlPoint(2, b201);
  m_net.SetControlPoint(3, b120);
  m_net.SetControlPoint(4, e + (e - v) * 0.5);
  m_net.SetControlPoint(5, b102);
  m_net.SetControlPoint(7, b021);
  m_net.SetControlPoint(8, b012);
  // Normals: 0 n200, 1 n110, 2 n101, 3 n020, 4 n011, 5 n002.
  m_net.SetControlNormal(1, SideNormal(p1, p2, n1, n2));
  m_net.SetControlNormal(2, SideNormal(p3, p1, n3, n1));
  m_net.SetControlNormal(4, SideNormal(p2, p3, n2, n3));
}

QVRMathPoint QVRPolyMathPNTriangleSurface::Evaluate(double u, double v, double w) const {
  const double coefficient[10] = {u * u * u,     3 * u * u * v, 3 * u * u * w, 3 * u * v * v, 6 * u * v * w,
                                  3 * u * w * w, v * v * v,     3 * v * v * w, 3 * v * w * w, w * w * w};
  QVRMathPoint p;
  for (int i = 0; i < 10; ++i) p += m_net.GetControlPoint(i) * coefficient[i];
  return p;
}

QVRMathVector QVRPolyMathPNTriangleSurface::EvaluateNormal(double u, double v, double w) const {
  const double coefficient[6] = {u * u, 2 * u * v, 2 * u * w, v * v, 2 * v * w, w * w};
  QVRMathVector n;
  for (int i = 0; i < 6; ++i) n += m_net.GetControlNormal(i) * coefficient[i];
  n.Normalize();
  return n;
}
