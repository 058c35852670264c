#pragma once

#include "zpnRawMesh.h"

#include <memory>
#include <vector>

class QVRFieldRemesher;

namespace zpn {
namespace geometry {

/// Field-aligned remesher on a raw mesh. init() takes the mesh, Remesh() computes the fields and
/// extracts a quad-dominant mesh whose quads are pairs of triangles sharing a half-edge pair marked
/// RawMesh::kQuadDiagonal; makePureQuadMesh() redoes the extraction as a pure-quad mesh of about the
/// same density; getResult() gives the last result (null before Remesh()).
class InstantMesh {
public:
  InstantMesh();
  virtual void Remesh();
  virtual ~InstantMesh();
  InstantMesh(const InstantMesh&) = delete;
  InstantMesh& operator=(const InstantMesh&) = delete;

  /// Keeps as alignment points the points of iMesh listed in iPointIds (0-based ids; entries below
  /// 0 or without a point are dropped). They are used when the feature-point setting is 1.
  void rememberFeaturePoints(const std::shared_ptr<RawMesh>& iMesh,
                             const std::vector<int>& iPointIds = std::vector<int>());
  void setFeaturePoints(int iSetting) { m_featureSetting = iSetting; }
  void setImposedParams(bool iImposed) { m_imposedParams = iImposed; }
  /// Output edge length and its inverse; a scale that is not finite and positive makes init() fail.
  void setScale(double iScale) { m_scale = iScale; }
  void setInvScale(double iInvScale) { m_invScale = iInvScale; }
  /// 2: a triangle mesh of about one triangle per half square of the scale, no quad marked;
  /// anything else: quads.
  void setMode(int iMode) { m_mode = iMode; }

  /// Takes the mesh (its live triangles, compacted). False on an empty or broken mesh or a bad scale.
  bool init(const std::shared_ptr<RawMesh>& iMesh, bool iAlignBorders);
  void makePureQuadMesh();
  std::shared_ptr<RawMesh> getResult() const { return m_result; }

protected:
  void RemeshWith(bool iExtrinsic);

  std::unique_ptr<QVRFieldRemesher> m_remesher;
  std::shared_ptr<RawMesh> m_result;
  std::vector<int> m_featurePoints;
  int m_featureSetting = 0;
  bool m_imposedParams = false;
  bool m_alignBorders = true;
  double m_scale = 0.0;
  double m_invScale = 0.0;
  int m_mode = 0;
};

/// Second back end: intrinsic smoothing of both fields.
class InstantMeshNew : public InstantMesh {
public:
  void Remesh() override;
};

}  // namespace geometry
}  // namespace zpn
