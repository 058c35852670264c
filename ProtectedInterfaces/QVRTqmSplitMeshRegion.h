#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

#include <memory>

class QVRIPolyMesh;

/// Splits a triangle poly mesh into patches driven by the sign of the mean curvature, a tangent
/// frame per triangle and the facet normals. From the seed triangle (SetCuttingPatch, input
/// numbering) a first patch grows over triangles of the same curvature class whose first principal
/// direction agrees; the rest of the working mesh (the input, or the input's component that holds
/// the seed) becomes a second patch; both are cut into connected pieces. With merging on, small
/// pieces join the neighbour of closest normal, pieces that no patch can take stay patches of
/// their own, and the seed patch absorbs the patches it encloses; with a level of split the seed
/// patch is then widened and cut in two by a two-cluster k-means of its normals.
///
/// After a successful Run the patches cover the working mesh: each of its triangles lies in exactly
/// one patch. Progress lines go to the platform's debug stream. The input mesh is borrowed (no
/// reference): it must outlive the reads of the patches, and it is never changed.
///
///   QVRTqmSplitMeshRegion split(mesh);
///   split.SetCuttingPatch(seedTriangle);
///   if (split.Run() == 0)
///     for (int i = 1; i <= split.GetNbPatchesResult(); ++i) split.GetPatch(i, triangles);
class QVRTQM_API QVRTqmSplitMeshRegion {
public:
  explicit QVRTqmSplitMeshRegion(QVRIPolyMesh* mesh);
  /// The object owns its working mesh, tables and curvature operator: it is not copied.
  QVRTqmSplitMeshRegion(const QVRTqmSplitMeshRegion&) = delete;
  QVRTqmSplitMeshRegion& operator=(const QVRTqmSplitMeshRegion&) = delete;
  virtual ~QVRTqmSplitMeshRegion();

  /// Seed triangle, in input numbering: it selects the component worked on and seeds the first
  /// patch. Without a seed (or with 0) working triangle 1 seeds it.
  void SetCuttingPatch(int triangle);
  /// Smallest piece kept without merging, whether small pieces are merged (and the refinement steps
  /// run), and the angle in degrees of the widening and of the normal split.
  void SetFilterSmallZones(int nbMinOfTriangles, unsigned char mergeSmallZones, double angle);
  /// Non-zero: the seed patch is widened and split by its normals after merging.
  void SetLevelOfSplit(int level);

  /// 0 on success; 0x80004005 on failure (no mesh, seed not in the mesh, a copy or tool that
  /// cannot be made, ...), or the failure code of the vertex iterator request. One Run per object:
  /// a second Run fails. After a failure the patches hold what the last completed step left.
  long Run();

  /// Number of patches; 0 before Run.
  int GetNbPatchesResult() const;
  /// Empties `triangles` and fills it with patch i (1-based) in input numbering, in patch order.
  /// An index outside 1..GetNbPatchesResult() gives an empty list.
  void GetPatch(int i, QVRRawCollint& triangles) const;
  /// The seed triangle and the triangles sharing a vertex with it, in input numbering.
  void debugStartList(QVRRawCollint& triangles) const;

  class Impl;

private:
  std::unique_ptr<Impl> m_impl;
};
