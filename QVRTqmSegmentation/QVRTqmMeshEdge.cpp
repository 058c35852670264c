/*
 * Scores a mesh edge by how well it follows the principal directions of the elements at its two
 * ends, and scores it again as the prolongation of an open edge by adding a penalty for bending.
 * The computation is written once as templates over a small access struct, one for each mesh kind,
 * and the public methods check their arguments and choose the struct. Elements are read from
 * vertex attributes and must already hold curvatures and directions. Low scores are good, and an
 * edge at 10 or less is marked as a correct boundary.
 */
#include "QVRTqmMeshEdge.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshSegmentationUtilities.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = 180.0 / QVRPI;

QVRTqmMeshClusterElement* ElementOf(QVRFyrPolygon* polygon, int vertex) {
  // The cast is unchecked, so the attribute found on the vertex must be a
  // QVRTqmMeshClusterElement.
  return polygon ? static_cast<QVRTqmMeshClusterElement*>(polygon->GetVertexAttribute(vertex)) : nullptr;
}

QVRTqmMeshClusterElement* ElementOf(QVRTqmPolyMeshVertexPAttributeLayer* layer, int vertex) {
  return layer ? static_cast<QVRTqmMeshClusterElement*>(layer->GetVertexAttribute(vertex, 1)) : nullptr;
}

// What the scores read of a point-cloud polygon.
struct FyrAccess {
  QVRFyrPolygon* polygon;
  QVRTqmMeshClusterElement* Element(int v) const { return ElementOf(polygon, v); }
  QVRMathVector Position(int v) const {
    double xyz[3] = {0.0, 0.0, 0.0};
    polygon->GetVertexCoordinates(v, xyz);
    return QVRMathVector(xyz);
  }
  void EdgeTriangles(int a, int b, int& t1, int& t2) const { polygon->GetTrianglesAroundEdge(a, b, t1, t2); }
  QVRMathVector UnitNormal(int t) const {
    QVRMathVector n;
    polygon->GetTriangleNormal(t, n, true);
    return n;
  }
  bool Corners(int t, int v[3]) const { return polygon->GetTriangle(t, v); }
};

// What the scores read of a poly mesh and its vertex layer.
struct PolyAccess {
  QVRIPolyMesh* mesh;
  QVRTqmPolyMeshVertexPAttributeLayer* layer;
  QVRTqmMeshClusterElement* Element(int v) const { return ElementOf(layer, v); }
  QVRMathVector Position(int v) const {
    QVRMathPoint p;
    mesh->GetVertexPosition(v, p);
    return QVRMathVector(p.x(), p.y(), p.z());
  }
  void EdgeTriangles(int a, int b, int& t1, int& t2) const { mesh->GetTrianglesAroundEdge(a, b, t1, t2); }
  QVRMathVector UnitNormal(int t) const {
    QVRMathVector n;
    QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(*mesh, t, n, 1);
    return n;
  }
  bool Corners(int t, int v[3]) const { return mesh->GetTriangle(t, v); }
};

double AngleInDegrees(const QVRMathVector& u, const QVRMathVector& v) { return u.GetAngleTo(v) * kDegrees; }

// Angle between the edge and the element's first direction, folded to 0..90; 90 when the element
// has no preferred direction (|k1| and |k2| closer than 0.01).
double DirectionAngle(const QVRMathVector& edge, const QVRTqmMeshClusterElement* element) {
  double k1 = 0.0, k2 = 0.0;
  element->GetData(k1, k2);
  // Magnitudes are compared, so 0.5 and -0.5 also count as having no preferred direction.
  if (std::fabs(std::fabs(k1) - std::fabs(k2)) < 0.01) return 90.0;
  const QVRMathVector *first = nullptr, *second = nullptr;
  element->GetCurvatureDirections(first, second);
  // Dereferenced without a test: the element must have its directions, which Score checks before
  // it gets here.
  const double theta = AngleInDegrees(edge, *first);
  // A direction has no sense along its line, so 130 degrees means the same as 50.
  return theta > 90.0 ? 180.0 - theta : theta;
}

// Curvature contrast of two elements, 0 (alike) to 1.
double Contrast(const QVRTqmMeshClusterElement* x, const QVRTqmMeshClusterElement* y) {
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  x->GetData(x1, x2);
  y->GetData(y1, y2);
  x1 = std::fabs(x1), x2 = std::fabs(x2), y1 = std::fabs(y1), y2 = std::fabs(y2);
  // For magnitudes, each difference is at most the larger of the two values, which keeps the ratio
  // within 1. Example: (2, 1) against (1, 1) gives (1 + 0) / (1 + 2) = 0.33.
  double denominator = std::max(x2, y2) + std::max(x1, y1);
  // Two nearly flat elements would divide by almost zero; with 1.0 their contrast stays close to
  // 0.
  if (denominator < 1e-5) denominator = 1.0;
  return (std::fabs(x1 - y1) + std::fabs(x2 - y2)) / denominator;
}

bool HasDirections(const QVRTqmMeshClusterElement* element) {
  const QVRMathVector *first = nullptr, *second = nullptr;
  element->GetCurvatureDirections(first, second);
  return first && second;
}

// Corner of the triangle that is not on the edge a-b, or 0 when there is none.
int ThirdCorner(const int v[3], int a, int b) {
  for (int i = 0; i < 3; ++i)
    if (v[i] != a && v[i] != b) return v[i];
  return 0;
}

// Counts a term out of its range with its warning line.
int OutOfRange(const char* name, double value, double high) {
  // Written as a positive test so that a NaN, which fails both comparisons, is counted as an error
  // too.
  if (value >= 0.0 && value <= high) return 0;
  QVRTqmSegmentationAlwaysOut() << "WARNING: " << name << " = " << value << "\n";
  return 1;
}

}  // namespace

/// The score computations, shared by both mesh kinds.
class QVRTqmMeshEdgeScoring {
public:
  // Access must provide Element, Position, EdgeTriangles, UnitNormal and Corners, as FyrAccess and
  // PolyAccess do.
  template <class Access>
  static QVRDylDiag Score(QVRTqmMeshEdge& edge, const Access& mesh);
  template <class Access>
  static QVRDylDiag ProlongationScore(QVRTqmMeshEdge& edge, const Access& mesh, QVRTqmMeshEdge* openCBE);

private:
  template <class Access>
  static QVRDylDiag AngleScore(const QVRTqmMeshEdge& edge, const Access& mesh, int t1, int t2, double& sa);
};

template <class Access>
QVRDylDiag QVRTqmMeshEdgeScoring::AngleScore(const QVRTqmMeshEdge& edge, const Access& mesh, int t1, int t2,
                                             double& sa) {
  const QVRTqmMeshClusterElement* a = mesh.Element(edge.m_first);
  const QVRTqmMeshClusterElement* b = mesh.Element(edge.m_second);
  const QVRMathVector e = mesh.Position(edge.m_second) - mesh.Position(edge.m_first);
  const double thetaA = DirectionAngle(e, a), thetaB = DirectionAngle(e, b);
  if (!a->IsSharp() && !b->IsSharp()) {
    // With no sharp end the worse angle counts: 20 and 50 degrees give 50, so both ends must agree
    // with the edge.
    sa = std::max(thetaA, thetaB);
  } else if (!a->IsSharp()) {
    // With one sharp end only the angle at the other end is used.
    sa = thetaA;
  } else if (!b->IsSharp()) {
    sa = thetaB;
  } else {
    // Only this case needs the triangles on both sides, to measure the fold between them.
    if (t1 <= 0 || t2 <= 0) return QVRDylDiag_OperationFailed;
    // Rounding can push the dot product of unit vectors just past 1, where acos would return NaN.
    const double cosine = std::clamp(mesh.UnitNormal(t1).Dot(mesh.UnitNormal(t2)), -1.0, 1.0);
    // A fold above 30 degrees makes the edge a perfect boundary whatever its direction; below that
    // the better of the two angles counts.
    sa = std::acos(cosine) * kDegrees > 30.0 ? 0.0 : std::min(thetaA, thetaB);
  }
  return QVRDylDiag_OK;
}

template <class Access>
QVRDylDiag QVRTqmMeshEdgeScoring::Score(QVRTqmMeshEdge& edge, const Access& mesh) {
  const QVRTqmMeshClusterElement* a = mesh.Element(edge.m_first);
  const QVRTqmMeshClusterElement* b = mesh.Element(edge.m_second);
  // Must come before AngleScore, which uses elements and directions without testing them.
  if (!a || !b || !HasDirections(a) || !HasDirections(b)) return QVRDylDiag_NoMemory;
  int t1 = 0, t2 = 0;
  mesh.EdgeTriangles(edge.m_first, edge.m_second, t1, t2);
  double sa = 0.0;
  if (QVRDylDiag diag = AngleScore(edge, mesh, t1, t2, sa)) return diag;
  // An edge with a triangle on one side only cannot be scored, since the contrasts below need the
  // opposite corner on each side.
  if (t1 <= 0 || t2 <= 0) return QVRDylDiag_OperationFailed;
  int v1[3] = {0, 0, 0}, v2[3] = {0, 0, 0};
  mesh.Corners(t1, v1);
  mesh.Corners(t2, v2);
  // The elements e and f sit at the corners opposite the edge, one in each adjacent triangle.
  const QVRTqmMeshClusterElement* e = mesh.Element(ThirdCorner(v1, edge.m_first, edge.m_second));
  const QVRTqmMeshClusterElement* f = mesh.Element(ThirdCorner(v2, edge.m_first, edge.m_second));
  if (!e || !f) return QVRDylDiag_NoMemory;

  // Despite its name, this compares the two opposite corners e and f, not the ends a and b.
  const double diAB = Contrast(e, f);
  // An opposite corner is compared with whichever end of the edge it resembles more.
  const double diAe = std::min(Contrast(e, b), Contrast(e, a));
  const double diBe = std::min(Contrast(f, b), Contrast(f, a));
  // The largest contrast decides: 0.2, 0.5 and 0.1 give (1 - 0.5) * 90 = 45. The value goes into
  // the range check only; the score itself is sa.
  const double sc = (1.0 - std::max({diAB, diAe, diBe})) * 90.0;
  // Assigned before the range check, so the edge holds this value even when the check fails.
  edge.m_score = sa;
  const int errors = OutOfRange("Sa", sa, 90.0) + OutOfRange("DiAB", diAB, 1.0) + OutOfRange("DiAe", diAe, 1.0) +
                     OutOfRange("DiBe", diBe, 1.0) + OutOfRange("Sc", sc, 90.0);
  if (errors) {
    QVRTqmSegmentationAlwaysOut() << "Error = " << errors << "\n";
    return QVRDylDiag_OperationFailed;
  }
  // Includes edges between two sharp ends with a fold above 30 degrees, whose score is 0.
  if (edge.m_score <= 10.0) edge.SetCorrectBoundary();
  return QVRDylDiag_OK;
}

template <class Access>
QVRDylDiag QVRTqmMeshEdgeScoring::ProlongationScore(QVRTqmMeshEdge& edge, const Access& mesh,
                                                    QVRTqmMeshEdge* openCBE) {
  // Recorded before scoring, so the reference remains even if the score fails.
  edge.m_openCbeRef = openCBE;
  if (QVRDylDiag diag = Score(edge, mesh)) return diag;
  // Finds the shared vertex s, the far end x of this edge and the far end y of the open edge. For
  // edge 4-7 and open edge 7-9, vertex 4 is not shared, so s = 7 and x = 4 stand, and y becomes 9.
  int s = edge.m_second, x = edge.m_first, y = openCBE->m_first;
  if (edge.m_first == openCBE->m_first || edge.m_first == openCBE->m_second) {
    s = edge.m_first;
    x = edge.m_second;
  }
  if (s == openCBE->m_first || s == openCBE->m_second) y = (s == openCBE->m_first) ? openCBE->m_second : openCBE->m_first;
  const QVRMathVector ps = mesh.Position(s);
  const double alpha = AngleInDegrees(mesh.Position(x) - ps, mesh.Position(y) - ps);
  // A straight continuation has alpha = 180 and costs nothing; a score of 12 with alpha = 150
  // becomes 12 + 2 * 30 = 72.
  edge.m_peScore = edge.m_score + 2.0 * (180.0 - alpha);
  return QVRDylDiag_OK;
}

// The smaller vertex number goes first, so edges built from (7, 4) and (4, 7) are equal in
// HasSameExtremities.
QVRTqmMeshEdge::QVRTqmMeshEdge(int a, int b) : m_first(std::min(a, b)), m_second(std::max(a, b)) {}

QVRTqmMeshEdge::~QVRTqmMeshEdge() {
  m_previous = nullptr;
  m_next = nullptr;
  m_openCbeRef = nullptr;
}

bool QVRTqmMeshEdge::HasSameExtremities(const QVRTqmMeshEdge* other) const {
  return other && other->m_first == m_first && other->m_second == m_second;
}

QVRTqmMeshClusterElement* QVRTqmMeshEdge::GetFirstAttribute(QVRFyrPolygon* polygon) const {
  return ElementOf(polygon, m_first);
}

QVRTqmMeshClusterElement* QVRTqmMeshEdge::GetFirstAttribute(QVRTqmPolyMeshVertexPAttributeLayer* layer) const {
  return ElementOf(layer, m_first);
}

QVRTqmMeshClusterElement* QVRTqmMeshEdge::GetSecondAttribute(QVRFyrPolygon* polygon) const {
  return ElementOf(polygon, m_second);
}

QVRTqmMeshClusterElement* QVRTqmMeshEdge::GetSecondAttribute(QVRTqmPolyMeshVertexPAttributeLayer* layer) const {
  return ElementOf(layer, m_second);
}

void QVRTqmMeshEdge::GetExtremitiesAttributes(QVRFyrPolygon* polygon, QVRTqmMeshClusterElement*& first,
                                              QVRTqmMeshClusterElement*& second) const {
  // Either result can be null, when the polygon is null or the vertex carries no attribute.
  first = ElementOf(polygon, m_first);
  second = ElementOf(polygon, m_second);
}

void QVRTqmMeshEdge::GetExtremitiesAttributes(QVRTqmPolyMeshVertexPAttributeLayer* layer,
                                              QVRTqmMeshClusterElement*& first,
                                              QVRTqmMeshClusterElement*& second) const {
  first = ElementOf(layer, m_first);
  second = ElementOf(layer, m_second);
}

QVRDylDiag QVRTqmMeshEdge::ComputeScore(QVRFyrPolygon* polygon) {
  // Tested here because the access struct calls through the polygon without looking.
  if (!polygon) return QVRDylDiag_MissingArgument;
  return QVRTqmMeshEdgeScoring::Score(*this, FyrAccess{polygon});
}

QVRDylDiag QVRTqmMeshEdge::ComputeScore(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer) {
  if (!mesh || !layer) return QVRDylDiag_MissingArgument;
  return QVRTqmMeshEdgeScoring::Score(*this, PolyAccess{mesh, layer});
}

QVRDylDiag QVRTqmMeshEdge::EvalPE(QVRFyrPolygon* polygon, QVRTqmMeshEdge* openCBE) {
  if (!polygon || !openCBE) return QVRDylDiag_MissingArgument;
  return QVRTqmMeshEdgeScoring::ProlongationScore(*this, FyrAccess{polygon}, openCBE);
}

QVRDylDiag QVRTqmMeshEdge::EvalPE(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer,
                                  QVRTqmMeshEdge* openCBE) {
  if (!mesh || !layer || !openCBE) return QVRDylDiag_MissingArgument;
  return QVRTqmMeshEdgeScoring::ProlongationScore(*this, PolyAccess{mesh, layer}, openCBE);
}
