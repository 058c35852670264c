#pragma once

#include "QVRTqmSplitMeshRegion.h"
#include "QVRTqmSplitNormalCache.h"

#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <functional>
#include <memory>
#include <vector>

class QVRIPolyMesh;
class QVRPolyGeoUtil;
class QVRTqmCurvatureOperator;

/// Label of each working triangle (index = triangle number); 0 means none.
using QVRTqmTriangleLabels = std::vector<int>;

/// Region helpers shared by the split and by its normal split operator, on a mesh numbered
/// without gaps.
namespace QVRTqmSplitRegions {

/// Angle between two vectors in degrees.
inline double Degrees(const QVRMathVector& a, const QVRMathVector& b) { return a.GetAngleTo(b) * 180.0 / QVRPI; }

/// Flood fill from `seed` through the triangles of `allowed` (non-zero entry): the piece, the
/// distinct non-zero labels met outside it, and the first triangle met of each.
void ExpandFunction(const QVRIPolyMesh& mesh, int seed, const std::vector<char>& allowed,
                    const QVRTqmTriangleLabels& labels, QVRRawCollint& piece, QVRRawCollint& around,
                    QVRRawCollint& touching);
/// Flood fill from `seed` through the triangles labelled `label`, stopping at `limit` triangles
/// (no limit below 1).
void ExpandInPatch(const QVRIPolyMesh& mesh, int seed, const QVRTqmTriangleLabels& labels, int label, int limit,
                   QVRRawCollint& piece);
/// Mean of the triangle normals, normalised; zero for an empty list.
template <class NormalOf>
QVRMathVector NormalOfPatch(const QVRRawCollint& triangles, NormalOf&& normalOf) {
  QVRMathVector n;
  for (int i = 1; i <= triangles.Size(); ++i) n += normalOf(triangles[i]);
  if (triangles.Size() > 0) n = n / triangles.Size();
  n.Normalize();
  return n;
}
/// Moves the pieces of `small` into the zone (1..zones.size()) of closest mean normal among those
/// they touch; `small` keeps the facets that touch no zone.
void MergeSmallZones(const QVRIPolyMesh& mesh, QVRRawCollint& small, std::vector<QVRRawCollint>& zones,
                     const std::function<QVRMathVector(int)>& normalOf);
/// Each zone replaced by its connected components (sides shared), in the components' order.
/// Returns the number of components; zones are left unchanged when a copy cannot be made.
int SplitInConnexeAreas(QVRIPolyMesh* mesh, std::vector<QVRRawCollint>& zones);
/// Appends to `out` the entries of `table` (1-based) named by `numbers`, skipping with a debug line
/// a number outside the table and an entry outside 1..targetCount.
void ConvertNumbers(const QVRRawCollint& numbers, const std::vector<int>& table, int targetCount, QVRRawCollint& out);
/// Mean of the normals of `t` and of the triangles reached through sides from it whose normal is
/// within 30 degrees of t's, expanding the first `rings` of them; normalised.
QVRMathVector NormalWithNRings(const QVRIPolyMesh& mesh, int t, int rings,
                               const std::function<QVRMathVector(int)>& normalOf);
/// The facets of `facets` grouped into their connected pieces, appended to `zones`.
void AppendPieces(const QVRIPolyMesh& mesh, const QVRRawCollint& facets, std::vector<QVRRawCollint>& zones);

}  // namespace QVRTqmSplitRegions

/// State and steps of QVRTqmSplitMeshRegion. Every list holds working numbers (1..nbTriangles);
/// the working mesh has no numbering gap.
class QVRTqmSplitMeshRegion::Impl {
public:
  explicit Impl(QVRIPolyMesh* mesh);
  ~Impl();

  long Run();
  void ToInputNumbers(const QVRRawCollint& working, QVRRawCollint& input) const;

  // Setters' state.
  QVRIPolyMesh* inputMesh;
  bool cuttingPatchSet = false;
  int cuttingTriangle = 0;
  int nbMinOfTriangles = 1;
  bool mergeSmallZones = false;
  int levelOfSplit = 0;
  double angle = 30.0;

  // Results.
  std::vector<QVRRawCollint> patches;
  QVRRawCollint startList;
  std::vector<int> oldTriangleNum;

private:
  // Run steps.
  long MakeWorkingCopy();
  long MakeTools();
  void ComputeValues();
  void ComputeLabels();
  void ComputeStartList(int seed, QVRRawCollint& list) const;
  void ChooseSeed();
  long AbsorbEnclosedPatches(int& idx);
  long SplitAtLevel(int& idx);
  bool Covers() const;

  // Geometry (frame field, local directions, vertex curvature).
  void ComputeVertexCurvature(int v, double& k1, double& k2, QVRMathVector& d1, QVRMathVector& d2);
  const QVRMathVector& ComputeNormalTriangle(int t);
  QVRMathVector ComputeNormalWithNRings(int t, int rings);
  void ComputeFrameField();
  QVRMathVector ComputeLocalDirection(int t) const;
  void GetTrianglesAndVerticesAroundVertex(int v, int rings, QVRRawCollint& vertices, QVRRawCollint& triangles) const;
  void EdgeNeighbours(int t, int n[3]) const;

  // Regions (growth, merging, connexity).
  void ExpandConnexPatch(int seed, QVRRawCollint& patch);
  long UpdateResult(int minSize, int& idx);
  void splitInConnexeAreas();
  bool CleanPatch(int seed, int label, const QVRTqmTriangleLabels& labels, QVRRawCollint& piece,
                  QVRRawCollint& around) const;
  bool comparePatches(int forbidden, int i, int j, const QVRTqmTriangleLabels& labels) const;
  void BoundaryFacetsOfPatch(const QVRRawCollint& patch, const QVRTqmTriangleLabels& labels, QVRRawCollint& out) const;
  void CallSplitFunction(int p, int& out);
  int FirstPatchHolding(int t) const;

  QVRIPolyMesh* m_work = nullptr;
  std::unique_ptr<QVRPolyGeoUtil> m_geo;
  std::unique_ptr<QVRTqmCurvatureOperator> m_curvature;
  bool m_ran = false;
  int m_nbVertices = 0;
  int m_nbTriangles = 0;
  int m_idxFacet = 0;
  std::vector<int> m_oldVertexNum;

  // Curvature cache per vertex and normal cache per triangle (index = number).
  struct Curvature {
    bool known = false;
    double k1 = 0.0, k2 = 0.0;
    QVRMathVector d1, d2;
  };
  std::vector<Curvature> m_curvatures;
  QVRTqmSplitNormalCache m_normals;

  QVRRawCollint m_listOfIdxVertices;
  std::vector<char> m_isBorderVertex;  // index = vertex number
  std::vector<double> m_vertexValues;  // index = vertex number - 1
  std::vector<double> m_triangleValues;  // index = triangle number - 1
  double m_triangleMin = 1e40, m_triangleMax = -1e40;
  double m_minValue = 1e40, m_maxValue = -1e40;
  double m_nullCurvature = 0.0001;
  QVRTqmTriangleLabels m_labels;  // index = triangle number
  int m_nbPositive = 0, m_nbNegative = 0, m_nbNull = 0;
  std::vector<QVRMathVector> m_smoothedNormals, m_firstDirections, m_secondDirections;  // index = number - 1
  bool m_useDirections = true;
};

