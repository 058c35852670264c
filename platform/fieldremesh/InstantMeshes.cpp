/*
 * Puts the field remesher behind the abstract interface and turns its polygon lists into dense
 * matrices. Setters write straight into the remesher's options, which are read during Run, so they
 * must come before it and they persist across runs. Run empties the stored output, remeshes, and
 * on success converts the polygons and gathers the irregular vertices; the getters then hand out
 * copies until the next Run. Conversion takes two passes: running sums give each polygon its own
 * range of columns, which the parallel pass fills without locks.
 */
#include "InstantMeshes.h"

#include "QVRFieldRemesher.h"
#include "QVRSortIntoRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class InstantMeshesImpl final : public InstantMeshes {
public:
  InstantMeshesImpl(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices)
      : m_remesher(iFaces, iVertices) {}

  // The object comes from new in the factory function below, so it can delete itself; the flag is
  // ignored and the pointer is dead afterwards.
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

  // The output is emptied first so that a failed run leaves empty matrices and no records instead
  // of those of the run before.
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
  void SetJoinCutPieces(bool iJoin) override { Opt().JoinCutPieces = iJoin; }
  int GetJoiningExtractions() override { return int(m_remesher.JoiningExtractions()); }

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
// other polygon becomes a fan of triangles (a, b, v, v) around a new centre vertex v. The columns
// and new vertices of each polygon are counted first, then written in parallel.
void InstantMeshesImpl::ToMatrices(const QVRFieldRemesherResult& iResult) {
  const bool triangles = m_remesher.Options().Triangles;
  const size_t numFaces = iResult.NumFaces(), numPoints = iResult.Points.size();
  const Eigen::Index rows = triangles ? 3 : 4;
  const std::vector<uint8_t> cuts = triangles ? QVRQuadCuts(iResult) : std::vector<uint8_t>();
  // Per polygon, its first column and its first new vertex.
  std::vector<uint32_t> firstColumn(numFaces + 1, 0), firstPoint(numFaces + 1, 0);
  // The sums have one entry more than there are polygons, so the last ones are the totals. Outside
  // triangle mode, a quad followed by a pentagon gives firstColumn 0, 1, 6 and firstPoint 0, 0, 1:
  // the pentagon owns columns 1 to 5 and one centre vertex.
  for (size_t f = 0; f < numFaces; ++f) {
    const uint32_t n = iResult.FaceStart[f + 1] - iResult.FaceStart[f];
    const bool fan = !triangles && n != 4;
    // These counts must match the calls of add below, or polygons would overwrite each other's
    // columns. The test on n keeps the unsigned n - 2 from wrapping.
    firstColumn[f + 1] = firstColumn[f] + (triangles ? (n >= 2 ? n - 2 : 0) : fan ? n : 1);
    firstPoint[f + 1] = firstPoint[f] + (fan ? 1 : 0);
  }
  m_faces.resize(rows, Eigen::Index(firstColumn[numFaces]));
  m_polygons.resize(1, Eigen::Index(firstColumn[numFaces]));
  m_vertices.resize(3, Eigen::Index(numPoints + firstPoint[numFaces]));
  tbb::parallel_for(size_t(0), numPoints, [&](size_t v) { m_vertices.col(Eigen::Index(v)) = iResult.Points[v]; });
  tbb::parallel_for(tbb::blocked_range<size_t>(0, numFaces, 1024), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t f = r.begin(); f != r.end(); ++f) {
      const uint32_t* c = iResult.FaceCorners.data() + iResult.FaceStart[f];
      const size_t n = iResult.FaceStart[f + 1] - iResult.FaceStart[f];
      Eigen::Index col = Eigen::Index(firstColumn[f]);
      auto add = [&](std::initializer_list<uint32_t> corners) {
        Eigen::Index k = 0;
        for (uint32_t corner : corners) m_faces(k++, col) = corner;
        m_polygons(0, col++) = uint32_t(f);
      };
      if (triangles) {
        const size_t s = cuts[f];
        // The fan starts at corner s. With s = 1 a quad gives (c1, c2, c3) and (c1, c3, c0), cut
        // along c1-c3 because c0-c2 is already an edge of the mesh.
        for (size_t k = 1; k + 1 < n; ++k) add({c[s], c[(s + k) % n], c[(s + k + 1) % n]});
      } else if (n == 4) {
        add({c[0], c[1], c[2], c[3]});
      } else {
        Eigen::Vector3f centre = Eigen::Vector3f::Zero();
        for (size_t k = 0; k < n; ++k) centre += iResult.Points[c[k]];
        // Centre vertices follow the remesher's points, so the corner numbers stay valid as
        // columns; with 10 points the first centre is column 10.
        const uint32_t v = uint32_t(numPoints + firstPoint[f]);
        for (Eigen::Index d = 0; d < 3; ++d) m_vertices(d, Eigen::Index(v)) = centre[d] / float(n);
        for (size_t k = 0; k < n; ++k) add({c[k], c[(k + 1) % n], v, v});
      }
    }
  });
  CollectIrregularVertices(iResult);
}

// A vertex is regular with 4 faces inside, 2 on a border (3 at a border corner counts as irregular).
void InstantMeshesImpl::CollectIrregularVertices(const QVRFieldRemesherResult& iResult) {
  const size_t n = iResult.Points.size();
  std::vector<uint32_t> valence(n, 0);
  for (uint32_t p : iResult.FaceCorners) ++valence[p];
  // Each side of a polygon in the row of its lower end: an edge met once is on a border.
  std::vector<uint32_t> start, other;
  // The ordering puts equal upper ends side by side within a row, which the neighbour comparison
  // below depends on.
  QVRSortIntoRows<uint32_t>(
      n, iResult.NumFaces(),
      [&](size_t f, const auto& iSink) {
        const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
        for (uint32_t k = b; k < e; ++k) {
          const uint32_t p = iResult.FaceCorners[k], q = iResult.FaceCorners[k + 1 < e ? k + 1 : b];
          iSink(std::min(p, q), std::max(p, q));
        }
      },
      std::less<uint32_t>(), start, other);
  // Bytes rather than a vector of bool, whose packed bits parallel rows could not write
  // independently.
  std::vector<char> single(other.size(), 0);
  tbb::parallel_for(size_t(0), n, [&](size_t v) {
    for (uint32_t k = start[v]; k < start[v + 1]; ++k)
      single[k] = (k == start[v] || other[k - 1] != other[k]) && (k + 1 == start[v + 1] || other[k + 1] != other[k]);
  });
  std::vector<char> onBorder(n, 0);
  // Serial because two rows may mark the same vertex through other[k].
  for (size_t v = 0; v < n; ++v)
    for (uint32_t k = start[v]; k < start[v + 1]; ++k)
      if (single[k]) onBorder[v] = onBorder[other[k]] = 1;
  for (size_t v = 0; v < n; ++v) {
    // Points that no polygon uses are skipped. The centre vertices added for the matrices are not
    // examined, since n counts the remesher's points alone.
    if (valence[v] == 0) continue;
    if (valence[v] != (onBorder[v] ? 2u : 4u)) m_records.push_back({uint32_t(v), valence[v], onBorder[v] ? 1u : 0u});
  }
}

}  // namespace

InstantMeshes* QVRCreateInstantMeshes(const QVRRemeshFaceMatrix& iFaces,
                                      const QVRRemeshVertexMatrix& iVertices,
                                      const QVRRemeshFaceMatrix& iReserved) {
  (void)iReserved;
  // Only the row counts are checked here; an empty face list, an index out of range or a
  // coordinate that is not finite is accepted and makes Run fail.
  if (iFaces.rows() != 3 || iVertices.rows() != 3) return nullptr;
  return new InstantMeshesImpl(iFaces, iVertices);
}
