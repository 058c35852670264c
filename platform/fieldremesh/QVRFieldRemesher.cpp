#include "QVRFieldRemesher.h"

#include "QVRFieldRemesherCore.h"
#include "zpnRawMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using QVRFieldCore::Level;

QVRFieldRemesher::QVRFieldRemesher(const QVRRemeshFaceMatrix& iFaces,
                                   const QVRRemeshVertexMatrix& iVertices)
    : m_faces(iFaces), m_vertices(iVertices) {}

QVRFieldRemesher::~QVRFieldRemesher() = default;

namespace {

bool InputIsValid(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices) {
  if (iFaces.rows() != 3 || iVertices.rows() != 3 || iFaces.cols() == 0 || iVertices.cols() == 0)
    return false;
  for (Eigen::Index i = 0; i < iVertices.size(); ++i)
    if (!std::isfinite(iVertices.data()[i])) return false;
  for (Eigen::Index i = 0; i < iFaces.size(); ++i)
    if (iFaces.data()[i] >= uint32_t(iVertices.cols())) return false;
  return true;
}

double SurfaceArea(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV) {
  double area = 0.0;
  for (Eigen::Index f = 0; f < iF.cols(); ++f) {
    const Eigen::Vector3d a = iV.col(iF(0, f)).cast<double>(), b = iV.col(iF(1, f)).cast<double>(),
                          c = iV.col(iF(2, f)).cast<double>();
    area += 0.5 * (b - a).cross(c - a).norm();
  }
  return area;
}

float LongestEdge(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV) {
  float longest = 0.f;
  for (Eigen::Index f = 0; f < iF.cols(); ++f)
    for (int k = 0; k < 3; ++k)
      longest = std::max(longest, (iV.col(iF((k + 1) % 3, f)) - iV.col(iF(k, f))).norm());
  return longest;
}

// Triangles whose edges are longer than the limit are bisected, so that the field sees every
// lattice point of the output.
void Subdivide(QVRRemeshFaceMatrix& ioF, QVRRemeshVertexMatrix& ioV, float iLimit) {
  zpn::geometry::RawMesh mesh(0);
  for (Eigen::Index v = 0; v < ioV.cols(); ++v) mesh.addPoint(ioV(0, v), ioV(1, v), ioV(2, v));
  mesh.createTriangles();
  for (Eigen::Index f = 0; f < ioF.cols(); ++f) mesh.addTriangle(ioF(0, f), ioF(1, f), ioF(2, f));
  mesh.preSubdivideInput(iLimit);
  ioV.resize(3, mesh.numPoints());
  for (uint32_t p = 0; p < mesh.numPoints(); ++p) ioV.col(p) = mesh.point(p);
  ioF.resize(3, mesh.numTriangles());
  for (uint32_t t = 0; t < mesh.numTriangles(); ++t)
    for (int k = 0; k < 3; ++k) ioF(k, t) = mesh.triangle(t)[k];
}

// Faces of the polygon mesh when it is subdivided into quads (pure quad) or kept.
size_t OutputFaces(const QVRFieldRemesherResult& iResult, bool iTriangles) {
  if (!iTriangles) return iResult.NumFaces();
  size_t n = 0;
  for (size_t f = 0; f < iResult.NumFaces(); ++f) n += iResult.FaceStart[f + 1] - iResult.FaceStart[f] - 2;
  return n;
}

}  // namespace

std::vector<uint8_t> QVRQuadCuts(const QVRFieldRemesherResult& iResult) {
  std::unordered_set<uint64_t> edges;
  auto key = [](uint32_t a, uint32_t b) { return (uint64_t(std::min(a, b)) << 32) | std::max(a, b); };
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
    for (uint32_t k = b; k < e; ++k) edges.insert(key(iResult.FaceCorners[k], iResult.FaceCorners[k + 1 < e ? k + 1 : b]));
  }
  std::vector<uint8_t> cuts(iResult.NumFaces(), 0);
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t* c = iResult.FaceCorners.data() + iResult.FaceStart[f];
    if (iResult.FaceStart[f + 1] - iResult.FaceStart[f] == 4 && edges.count(key(c[0], c[2]))) cuts[f] = 1;
  }
  return cuts;
}

QVRFieldRemesher::Status QVRFieldRemesher::Run() {
  m_result = QVRFieldRemesherResult();
  m_scale = 0.0;
  if (!InputIsValid(m_faces, m_vertices)) return kBadInput;
  const QVRFieldRemesherOptions& o = m_options;
  const double area = SurfaceArea(m_faces, m_vertices);
  if (!(area > 0.0) || !std::isfinite(area)) return kBadInput;

  // Output edge length, and the lattice spacing of the fields: pure quads split every face in four.
  const bool byLength = std::isfinite(o.TargetEdgeLength) && o.TargetEdgeLength > 0.f;
  int faces = o.TargetFaces;
  if (faces < 1) faces = std::max(1, int(m_faces.cols() / (o.Triangles ? 1 : 2)));
  const double perFace = o.Triangles ? 2.0 : 1.0;  // two triangles per lattice square
  double edge = byLength ? double(o.TargetEdgeLength) : std::sqrt(perFace * area / double(faces));
  const bool pureQuad = o.PureQuad && !o.Triangles;
  double spacing = pureQuad ? 2.0 * edge : edge;

  QVRRemeshFaceMatrix subdividedF;
  QVRRemeshVertexMatrix subdividedV;
  const bool subdivide = !o.DoNotSubdivide && LongestEdge(m_faces, m_vertices) > 0.5f * float(spacing);
  if (subdivide) {
    subdividedF = m_faces;
    subdividedV = m_vertices;
    Subdivide(subdividedF, subdividedV, 0.5f * float(spacing));
  }
  const QVRRemeshFaceMatrix& F = subdivide ? subdividedF : m_faces;
  const QVRRemeshVertexMatrix& V = subdivide ? subdividedV : m_vertices;

  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(F, V, o.AdjacencyMode, levels.front());
  QVRFieldCore::BuildHierarchy(levels);
  const bool hasBorders = QVRFieldCore::SetConstraints(F, levels, o.AlignBorders, o.BoundaryLevel >= 1,
                                                       o.SharpnessDegrees, o.ImposedVertexIdx);
  const int sweeps = int(std::max(1u, o.SmoothIterations)) * 4 + 4 * std::max(0, o.SingularityLevel);
  // The rounded position field settles in fewer sweeps than the orientation field.
  const int positionSweeps = std::max(2, sweeps / 2);
  QVRFieldCore::SolveOrientations(levels, o.Extrinsic, sweeps);

  // A face count is met by correcting the spacing from each count. The count goes about as the
  // inverse square of the spacing; from the second try on, the slope measured between the last two
  // tries replaces that guess (creases and thin parts bend it), within bounds.
  QVRFieldRemesherResult best;
  double bestError = -1.0;
  double lastLogSpacing = 0.0, lastLogCount = 0.0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    QVRFieldCore::SolvePositions(levels, o.Extrinsic, positionSweeps, float(spacing));
    QVRFieldRemesherResult result;
    if (!QVRFieldCore::Extract(F, V, levels.front(), float(spacing), hasBorders, pureQuad, result)) {
      if (attempt == 0 || byLength) break;
      spacing *= 0.8;  // too coarse a lattice for the shape: a finer one
      continue;
    }
    const double count = double(OutputFaces(result, o.Triangles));
    const double error = std::abs(count / double(faces) - 1.0);
    if (bestError < 0.0 || error < bestError) {
      best = std::move(result);
      bestError = error;
      m_scale = pureQuad ? 0.5 * spacing : spacing;
    }
    if (byLength || error < 0.03 || count < 1.0) break;
    const double logSpacing = std::log(spacing), logCount = std::log(count);
    double slope = -2.0;
    if (attempt > 0 && std::abs(logSpacing - lastLogSpacing) > 1e-6)
      slope = std::clamp((logCount - lastLogCount) / (logSpacing - lastLogSpacing), -4.0, -1.0);
    lastLogSpacing = logSpacing;
    lastLogCount = logCount;
    spacing *= std::exp(std::clamp((std::log(double(faces)) - logCount) / slope, -0.7, 0.7));
  }
  if (bestError < 0.0) return kNoMesh;
  m_result = std::move(best);
  return kOk;
}
