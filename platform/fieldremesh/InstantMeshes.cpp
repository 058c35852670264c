#include "InstantMeshes.h"

#include "QVRFieldRemesher.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class InstantMeshesImpl final : public InstantMeshes {
public:
  InstantMeshesImpl(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices)
      : m_remesher(iFaces, iVertices) {}

  void Delete(int) override { delete this; }
  void SetTargetFaceCount(int iFaces) override { Opt().TargetFaces = iFaces; }
  void SetTargetEdgeLength(float iLength) override { Opt().TargetEdgeLength = iLength; }
  void SetSharpnessAngle(float iDegrees) override { Opt().SharpnessDegrees = iDegrees; }
  void SetExtrinsic(bool iExtrinsic) override { Opt().Extrinsic = iExtrinsic; }
  void SetAlignToBoundaries(bool iAlign) override { Opt().AlignBorders = iAlign; }
  void SetImposedAlignment(const std::vector<int>& iVertexIdx) override {
    Opt().ImposedVertexIdx = iVertexIdx;
  }
  void SetAdjacencyMatrixMode(int iMode) override { Opt().AdjacencyMode = iMode; }
  void SetSmoothIterations(unsigned int iIterations) override { Opt().SmoothIterations = iIterations; }
  void SetPureQuad(bool iPureQuad) override { Opt().PureQuad = iPureQuad; }
  void SetRemeshOnly(bool iRemeshOnly) override { Opt().Triangles = iRemeshOnly; }
  void SetDoNotSubdivide(bool iDoNotSubdivide) override { Opt().DoNotSubdivide = iDoNotSubdivide; }
  void SetDeterministic(bool iDeterministic) override { Opt().Deterministic = iDeterministic; }
  void SetBoundaryAlignmentLevel(int iLevel) override { Opt().BoundaryLevel = iLevel; }
  void SetSingularityReductionLevel(int iLevel) override { Opt().SingularityLevel = iLevel; }

  int Run() override {
    m_faces.resize(0, 0);
    m_vertices.resize(0, 0);
    m_polygons.resize(0, 0);
    m_records.clear();
    const QVRFieldRemesher::Status status = m_remesher.Run();
    if (status != QVRFieldRemesher::kOk) return int(status);
    ToMatrices(m_remesher.Result());
    return 0;
  }

  void GetResult(QVRRemeshFaceMatrix& oFaces, QVRRemeshVertexMatrix& oVertices,
                 QVRRemeshFaceMatrix& oPolygons) override {
    oFaces = m_faces;
    oVertices = m_vertices;
    oPolygons = m_polygons;
  }
  void GetExtraRecords(std::vector<InstantMeshesRecord>& oRecords) override { oRecords = m_records; }
  double GetScale() override { return m_remesher.Scale(); }

private:
  QVRFieldRemesherOptions& Opt() { return m_remesher.Options(); }
  void ToMatrices(const QVRFieldRemesherResult& iResult);
  void CollectIrregularVertices(const QVRFieldRemesherResult& iResult);

  QVRFieldRemesher m_remesher;
  QVRRemeshFaceMatrix m_faces;
  QVRRemeshVertexMatrix m_vertices;
  QVRRemeshFaceMatrix m_polygons;
  std::vector<InstantMeshesRecord> m_records;
};

// Quads stay quads; in triangle mode every polygon is a fan from one corner (a quad is cut along a
// diagonal that is no edge); otherwise each
// other polygon becomes a fan of triangles (a, b, v, v) around a new centre vertex v.
void InstantMeshesImpl::ToMatrices(const QVRFieldRemesherResult& iResult) {
  const bool triangles = m_remesher.Options().Triangles;
  std::vector<Eigen::Vector3f> points = iResult.Points;
  std::vector<uint32_t> columns;
  std::vector<uint32_t> owners;
  const size_t rows = triangles ? 3 : 4;
  const std::vector<uint8_t> cuts = triangles ? QVRQuadCuts(iResult) : std::vector<uint8_t>(iResult.NumFaces(), 0);
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t* c = iResult.FaceCorners.data() + iResult.FaceStart[f];
    const size_t n = iResult.FaceStart[f + 1] - iResult.FaceStart[f];
    if (triangles) {
      const size_t s = cuts[f];
      for (size_t k = 1; k + 1 < n; ++k) {
        columns.insert(columns.end(), {c[s], c[(s + k) % n], c[(s + k + 1) % n]});
        owners.push_back(uint32_t(f));
      }
    } else if (n == 4) {
      columns.insert(columns.end(), c, c + 4);
      owners.push_back(uint32_t(f));
    } else {
      Eigen::Vector3f centre = Eigen::Vector3f::Zero();
      for (size_t k = 0; k < n; ++k) centre += points[c[k]];
      const uint32_t v = uint32_t(points.size());
      points.push_back(centre / float(n));
      for (size_t k = 0; k < n; ++k) {
        columns.insert(columns.end(), {c[k], c[(k + 1) % n], v, v});
        owners.push_back(uint32_t(f));
      }
    }
  }
  m_faces = Eigen::Map<const QVRRemeshFaceMatrix>(columns.data(), Eigen::Index(rows),
                                                  Eigen::Index(columns.size() / rows));
  m_polygons = Eigen::Map<const QVRRemeshFaceMatrix>(owners.data(), 1, Eigen::Index(owners.size()));
  m_vertices.resize(3, Eigen::Index(points.size()));
  for (size_t v = 0; v < points.size(); ++v) m_vertices.col(Eigen::Index(v)) = points[v];
  CollectIrregularVertices(iResult);
}

// A vertex is regular with 4 faces inside, 2 on a border (3 at a border corner counts as irregular).
void InstantMeshesImpl::CollectIrregularVertices(const QVRFieldRemesherResult& iResult) {
  const size_t n = iResult.Points.size();
  std::vector<uint32_t> valence(n, 0);
  std::vector<int> borderCount(n, 0);
  std::vector<std::pair<uint64_t, int>> edges;
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
    for (uint32_t k = b; k < e; ++k) {
      const uint32_t p = iResult.FaceCorners[k], q = iResult.FaceCorners[k + 1 < e ? k + 1 : b];
      ++valence[p];
      edges.emplace_back((uint64_t(std::min(p, q)) << 32) | std::max(p, q), 0);
    }
  }
  std::sort(edges.begin(), edges.end());
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    while (j < edges.size() && edges[j].first == edges[i].first) ++j;
    if (j - i == 1) {
      ++borderCount[edges[i].first >> 32];
      ++borderCount[edges[i].first & 0xFFFFFFFFu];
    }
    i = j;
  }
  for (size_t v = 0; v < n; ++v) {
    if (valence[v] == 0) continue;
    const bool border = borderCount[v] > 0;
    if (valence[v] != (border ? 2u : 4u))
      m_records.push_back({uint32_t(v), valence[v], border ? 1u : 0u});
  }
}

}  // namespace

InstantMeshes* QVRCreateInstantMeshes(const QVRRemeshFaceMatrix& iFaces,
                                      const QVRRemeshVertexMatrix& iVertices,
                                      const QVRRemeshFaceMatrix& iReserved) {
  (void)iReserved;
  if (iFaces.rows() != 3 || iVertices.rows() != 3) return nullptr;
  return new InstantMeshesImpl(iFaces, iVertices);
}
