/*
 * Feeds a raw mesh to the field remesher and turns the polygons it returns back into triangles.
 * The init() call copies the live geometry and current settings into m_remesher; each later run
 * works from that copy and replaces m_result, which stays null when the run fails. Both Remesh()
 * variants share one path and differ in a single flag, while the pure-quad run reuses the other
 * options left by the run before it.
 */
#include "zpnInstantMesh.h"

#include "QVRFieldRemesher.h"

#include <cmath>

namespace zpn {
namespace geometry {

InstantMesh::InstantMesh() = default;
InstantMesh::~InstantMesh() = default;

void InstantMesh::rememberFeaturePoints(const std::shared_ptr<RawMesh>& iMesh,
                                        const std::vector<int>& iPointIds) {
  m_featurePoints.clear();
  if (!iMesh) return;
  for (int p : iPointIds)
    if (p >= 0 && iMesh->pointExists(uint32_t(p))) m_featurePoints.push_back(p);
}

bool InstantMesh::init(const std::shared_ptr<RawMesh>& iMesh, bool iAlignBorders) {
  // Dropped before the checks, so after a failed init() the later runs return at once and
  // getResult() gives null.
  m_remesher.reset();
  m_result.reset();
  if (!iMesh || iMesh->numTriangles() == 0 || !std::isfinite(m_scale) || !(m_scale > 0.0))
    return false;
  // Live points and triangles, renumbered in table order.
  std::vector<uint32_t> column(iMesh->pointEnd(), RawMesh::kInvalid);
  // With points 0, 2 and 3 live and 1 dead, column becomes 0, kInvalid, 1, 2, which leaves no gap
  // in the matrices.
  uint32_t numColumns = 0;
  for (uint32_t p = iMesh->pointStart(); p < iMesh->pointEnd(); ++p)
    if (iMesh->pointExists(p)) column[p] = numColumns++;
  QVRRemeshVertexMatrix vertices(3, numColumns);
  for (uint32_t p = iMesh->pointStart(); p < iMesh->pointEnd(); ++p)
    if (column[p] != RawMesh::kInvalid) vertices.col(column[p]) = iMesh->point(p);
  QVRRemeshFaceMatrix faces(3, iMesh->numTriangles());
  Eigen::Index f = 0;
  for (uint32_t t = iMesh->triangleStart(); t < iMesh->triangleEnd(); ++t) {
    if (!iMesh->triangleExists(t)) continue;
    for (int k = 0; k < 3; ++k) faces(k, f) = column[iMesh->triangle(t)[k]];
    ++f;
  }
  m_remesher = std::make_unique<QVRFieldRemesher>(faces, vertices);
  QVRFieldRemesherOptions& options = m_remesher->Options();
  // The scale and feature points are read here only, so a change to them waits for the next
  // init(); the mode is read at each run.
  options.TargetEdgeLength = float(m_scale);
  options.AlignBorders = iAlignBorders;
  options.DoNotSubdivide = true;
  options.Deterministic = true;
  // The ids were checked against the mesh given to rememberFeaturePoints(), so column is indexed
  // in range only if this is that mesh with its numbering unchanged.
  if (m_featureSetting == 1)
    for (int p : m_featurePoints) options.ImposedVertexIdx.push_back(int(column[uint32_t(p)]));
  m_alignBorders = iAlignBorders;
  return true;
}

void InstantMesh::Remesh() { RemeshWith(true); }

void InstantMeshNew::Remesh() { RemeshWith(false); }

namespace {

// Quads become two triangles whose shared half-edges are marked as a quad diagonal; other polygons
// become fans from their first corner.
std::shared_ptr<RawMesh> ToRawMesh(const QVRFieldRemesherResult& iResult, bool iMarkQuads) {
  auto mesh = std::make_shared<RawMesh>(0);
  for (const Eigen::Vector3f& p : iResult.Points) mesh->addPoint(p.x(), p.y(), p.z());
  mesh->createTriangles();
  const std::vector<uint8_t> cuts = QVRQuadCuts(iResult);
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t* corners = iResult.FaceCorners.data() + iResult.FaceStart[f];
    const size_t n = iResult.FaceStart[f + 1] - iResult.FaceStart[f];
    uint32_t c[4] = {0, 0, 0, 0};
    // The cut turns the corners so that the diagonal runs from c[0] to c[2]: corners 7, 8, 9, 10
    // with cut 1 give triangles 8, 9, 10 and 8, 10, 7.
    for (size_t k = 0; k < 4 && n == 4; ++k) c[k] = corners[(k + cuts[f]) % 4];
    if (n == 4) {
      const uint32_t t0 = mesh->addTriangle(c[0], c[1], c[2]);
      const uint32_t t1 = mesh->addTriangle(c[0], c[2], c[3]);
      if (iMarkQuads) {
        // Half-edge 3 * t + k leaves corner k, so these two are c[2] to c[0] and c[0] to c[2], the
        // two sides of the diagonal.
        mesh->setEdgeFeature(3 * t0 + 2, RawMesh::kQuadDiagonal);
        mesh->setEdgeFeature(3 * t1, RawMesh::kQuadDiagonal);
      }
      continue;
    }
    for (size_t k = 1; k + 1 < n; ++k) mesh->addTriangle(corners[0], corners[k], corners[k + 1]);
  }
  mesh->buildNeighborInfo(false, false);
  mesh->generateNormals(181.f, true);
  return mesh;
}

}  // namespace

void InstantMesh::RemeshWith(bool iExtrinsic) {
  m_result.reset();
  if (!m_remesher) return;
  QVRFieldRemesherOptions& options = m_remesher->Options();
  options.Extrinsic = iExtrinsic;
  // Options persist between runs, and makePureQuadMesh() leaves this one true.
  options.PureQuad = false;
  options.Triangles = m_mode == 2;
  if (m_remesher->Run() == QVRFieldRemesher::kOk) m_result = ToRawMesh(m_remesher->Result(), m_mode != 2);
}

void InstantMesh::makePureQuadMesh() {
  if (!m_remesher) return;
  m_remesher->Options().PureQuad = true;
  m_result.reset();
  if (m_remesher->Run() == QVRFieldRemesher::kOk) m_result = ToRawMesh(m_remesher->Result(), m_mode != 2);
}

}  // namespace geometry
}  // namespace zpn
