#pragma once

#include <vector>

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;

/// Remeshing of a tessellated poly mesh (pieces of triangles, one per tessellated surface) into
/// quads, one connected component at a time through the protected remesher interface: each
/// component gets an element size and face count from its borders, edges, area and share of the
/// whole; components under 0.1 % of the whole's diagonal stay as they are; all results are joined
/// into one poly mesh. A component whose remeshing fails is kept as it is. Progress lines go to the
/// debug stream.
///   QVRTqmRemeshTessellatedMesh remesh(factory, nullptr, mesh);
///   if (remesh.Run() == 0) { QVRIPolyMesh* all = nullptr; remesh.GetGlobalPolymesh(all); ... all->Release(); }
///
/// The factory (resolution, tolerance, working polygons) and the mesh are borrowed and must
/// outlive the object; the mesh is only read. The object cannot be copied.
class QVRTQM_API QVRTqmRemeshTessellatedMesh {
public:
  QVRTqmRemeshTessellatedMesh(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh);
  QVRTqmRemeshTessellatedMesh(const QVRTqmRemeshTessellatedMesh&) = delete;
  QVRTqmRemeshTessellatedMesh& operator=(const QVRTqmRemeshTessellatedMesh&) = delete;
  virtual ~QVRTqmRemeshTessellatedMesh();

  /// Shares n faces among the components by their shares of the diagonal (then no size is
  /// imposed on the remesher); n < 1 changes nothing.
  void SetNbMaxfacets(int n);
  /// 0 on success; 1 without mesh, without component, or when memory runs out.
  int Run();
  int GetNbComponents() const { return m_nbComponents; }
  /// The result of component i (1-based), or null. From the first call on, every result is the
  /// caller's to release.
  void GetPolymesh(int i, QVRIPolyMesh*& out);
  /// All results joined, or null without component; the caller then releases it.
  void GetGlobalPolymesh(QVRIPolyMesh*& out);

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  void EstimateSizeParam(QVRIPolyMesh* mesh, double& step, int& faces) const;
  double EstimateStepOnBorders(QVRIPolyMesh* mesh) const;
  QVRIPolyMesh* RemeshComponent(QVRIPolyMesh* mesh, double size, int faces) const;
  void AssembleAllComponents();
  /// Forgets what a run made: releases the components and whatever results are still owned.
  void ReleaseRunResults();

  QVRGeoFactory* m_factory;
  QVRSoftwareConfiguration* m_configuration;
  QVRIPolyMesh* m_input;
  QVRRawCollPV m_components;  // QVRIPolyMesh*, one reference each
  int m_nbComponents = 0;
  std::vector<double> m_ratios;
  int m_faceCap = 500000;
  QVRRawCollPV m_results;  // QVRIPolyMesh*, one reference each, null where none
  QVRIPolyMesh* m_global = nullptr;
  bool m_ownsGlobal = true;
  bool m_ownsResults = true;
  bool m_faceCountImposed = false;
  int m_imposedFaceCount = -1;
};
