/*
 * Builds triangle meshes with a known direction field and packs them as input for a flow-lines
 * computation, with helpers that read flows back as points. The constructor makes the polygon,
 * derives the vectors of each triangle, then reads the border loops into the mesh description.
 * QVRTestFeedFlowLines passes all of it on from the field object, which owns the arrays and
 * constraints.
 */
#include "QVRTestFlowField.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "QVRTqmFlowLinesComputation.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRMathConstants.h"

namespace QVRTestMeshes {

QVRTestMesh Rectangle(int nx, int ny, double hx, double hy) {
  QVRTestMesh m{"rectangle", {}, {}};
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) m.points.emplace_back(i * hx, j * hy, 0.0);
  auto num = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Both triangles run counter-clockwise seen from +z and share the diagonal from (i, j) to (i
      // + 1, j + 1).
      m.triangles.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1)});
      m.triangles.push_back({num(i, j), num(i + 1, j + 1), num(i, j + 1)});
    }
  return m;
}

QVRTestMesh Tube(int sectors, int rings, double r, double h) {
  QVRTestMesh m{"tube", {}, {}};
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i < sectors; ++i) {
      double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(r * std::cos(a), r * std::sin(a), j * h);
    }
  // The modulo joins the last sector to the first without duplicate points along the seam: with 16
  // sectors, num(16, 0) is 1 again.
  auto num = [sectors](int i, int j) { return j * sectors + (i % sectors) + 1; };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < sectors; ++i) {
      m.triangles.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1)});
      m.triangles.push_back({num(i, j), num(i + 1, j + 1), num(i, j + 1)});
    }
  return m;
}

}  // namespace QVRTestMeshes

std::vector<QVRMathPoint> QVRTestFlowPoints(const QVRTqmFlowSet& set, int f) {
  std::vector<QVRMathPoint> points;
  if (!set.HasFlowSlot(f)) return points;
  const QVRRawColldouble& p = set.points[f];
  // Coordinates are read in threes; an incomplete triple at the end is ignored.
  for (int k = 0; k + 2 < p.Size(); k += 3) points.emplace_back(p.Data() + k);
  return points;
}

std::vector<int> QVRTestLiveFlows(const QVRTqmFlowSet& set, int count) {
  std::vector<int> live;
  for (int f = 0; f < count; ++f)
    if (set.HasPoints(f)) live.push_back(f);
  return live;
}

// A flow with fewer than two points has no segment and returns the largest double, so it never
// looks close.
double QVRTestDistanceToFlow(const QVRTqmFlowSet& set, int f, const QVRMathPoint& p) {
  std::vector<QVRMathPoint> points = QVRTestFlowPoints(set, f);
  double best = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    QVRMathVector d = points[k + 1] - points[k];
    double l2 = d.SquareNorm();
    // Inner points are stored twice, which produces segments of zero length; u = 0 avoids dividing
    // by zero there.
    double u = l2 > 0.0 ? std::clamp((p - points[k]).Dot(d) / l2, 0.0, 1.0) : 0.0;
    best = std::min(best, p.DistanceTo(points[k] + d * u));
  }
  return best;
}

QVRTestFlowField::QVRTestFlowField(const QVRTestMesh& mesh, const Direction& gradient, double resolution)
    : m_factory(resolution) {
  m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
  const int nv = static_cast<int>(mesh.points.size());
  // Indexed by vertex number, which starts at 1: entry 0 stays -1 and vertex v maps to v - 1.
  m_inverse.assign(nv + 1, -1);
  for (int v = 1; v <= nv; ++v) {
    m_vertexNumbers.push_back(v);
    m_inverse[v] = v - 1;
  }
  for (const auto& t : mesh.triangles) {
    const QVRMathPoint& a = mesh.points[t[0] - 1];
    const QVRMathPoint& b = mesh.points[t[1] - 1];
    const QVRMathPoint& c = mesh.points[t[2] - 1];
    QVRMathPoint centroid = (a + b + c) / 3.0;
    QVRMathVector n = (b - a).Cross(c - a);
    n.Normalize();
    QVRMathVector g = gradient(centroid);
    // Subtracting the normal part leaves the in-plane direction, which works only because n
    // already has unit length. The given direction must not be perpendicular to a triangle, or
    // nothing is left to normalise.
    g -= n * g.Dot(n);
    g.Normalize();
    m_centroids.push_back(centroid);
    m_gradients.push_back(g);
    // With normal +z and gradient +x, this gives +y.
    m_isoVectors.push_back(n.Cross(g));
  }

  QVRRawCollint loops;
  if (QVRFyrSetOfScans* borders = m_polygon->GetBorders()) {
    for (int k = 1; k <= borders->GetNbScans(); ++k) {
      int count = 0;
      int* points = nullptr;
      borders->GetScan(k)->GetPoints(count, points);
      // The separator goes between loops only, not before the first or after the last.
      if (k > 1) loops.Append(-1);
      std::vector<int> loop;
      for (int i = 0; i < count; ++i) {
        int v = m_polygon->GetVertexOfPoint(points[i]);
        loops.Append(v);
        // The flat list keeps a repeated closing vertex while the stored loop drops it: a scan
        // over 5, 6, 7, 5 appends all four to loops but leaves 5, 6, 7 in loop.
        if (i + 1 < count || v != loop.front()) loop.push_back(v);
      }
      delete[] points;
      m_loops.push_back(loop);
    }
    m_factory.Remove(borders);
  }
  m_meshData.m_vertexCount = nv;
  // The description points into the member vectors, so neither m_vertexNumbers nor m_inverse may
  // be resized after this.
  m_meshData.m_vertexNumbers = m_vertexNumbers.data();
  m_meshData.m_numberBound = nv + 1;
  m_meshData.m_inverseMap = m_inverse.data();
  m_meshData.m_triangleCount = static_cast<int>(mesh.triangles.size());
  m_meshData.m_openLoopCount = static_cast<int>(m_loops.size());
  m_meshData.m_borderCount = static_cast<int>(m_loops.size());
  m_meshData.m_openLoops = loops;
  m_meshData.m_initialLoops = loops;
}

QVRTestFlowField::~QVRTestFlowField() {
  for (QVRTqmP2QConstraint* c : m_constraints.Vector()) c->Release();
  m_factory.Remove(m_polygon);
}

QVRTestFlowField* QVRTestFlowField::LinearRectangle() {
  return new QVRTestFlowField(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0),
                              [](const QVRMathPoint&) { return QVRMathVector(1.0, 0.0, 0.0); });
}

// The axis direction lies in every flat facet, so projection leaves it unchanged. With outward
// normals the iso vectors run clockwise seen from +z. The caller owns the returned field.
QVRTestFlowField* QVRTestFlowField::LinearTube() {
  return new QVRTestFlowField(QVRTestMeshes::Tube(16, 6, 2.0, 1.0),
                              [](const QVRMathPoint&) { return QVRMathVector(0.0, 0.0, 1.0); });
}

// The destructor calls Release once on each constraint in the list, so the caller must not release
// the returned pointer.
QVRTqmP2QConstraint* QVRTestFlowField::AddConstraint(const std::vector<int>& vertices, double value, bool closed) {
  auto* c = new QVRTqmP2QConstraint();
  for (int v : vertices) c->AddVertex(v);
  c->SetValue(value);
  c->SetClosed(closed ? 1 : 0);
  m_constraints.Append(c);
  return c;
}

std::vector<int> QVRTestFlowField::BorderLoop(int k) const {
  if (k < 1 || k > static_cast<int>(m_loops.size())) return {};
  return m_loops[k - 1];
}

void QVRTestFeedFlowLines(QVRTestFlowField& field, QVRTqmFlowLinesComputation& flows) {
  const QVRTqmFieldMeshData& mesh = field.MeshData();
  // Stays empty: it states that no vertex is constrained.
  QVRRawCollint constrained;
  flows.SetCriticalPoints(field.Maxima(), field.Minima(), field.Saddles(), constrained);
  flows.SetFieldValues(0, nullptr);
  flows.SetMeshData(mesh.m_vertexCount, mesh.m_vertexNumbers, mesh.m_numberBound, mesh.m_inverseMap,
                    mesh.m_triangleCount, mesh.m_openLoopCount, mesh.m_borderCount, mesh.m_openLoops,
                    mesh.m_initialLoops, mesh.m_fillTriangles, mesh.m_fillVertices, mesh.m_closedBorderCount,
                    mesh.m_closedBorders);
  // The constraint list and the triangle arrays are passed by address and belong to the field, so
  // it must stay alive while the computation may still read them.
  flows.SetP2QConstraints(&field.Constraints());
  flows.SetTriangleFieldVectors(field.TriangleCount(), field.Gradients(), field.IsoVectors(), field.Centroids());
}
