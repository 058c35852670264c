#pragma once

#include <forward_list>
#include <memory>

#include "QVRTqmDirProjectOper.h"
#include "QVRTqmRefHolder.h"

class QVRCloudProjection;
class QVRTqmDirProjectMeshAdapter;

/// The directional projection operator of QVRTqmDirProjectOper::NewOperator: an adapter over the
/// platform's cloud projection, each target mesh wrapped in a QVRTqmDirProjectMeshAdapter. Not
/// copyable (it owns its projection engine).
class QVRTqmDirProjectOperImp : public QVRTqmDirProjectOper {
public:
  QVRTqmDirProjectOperImp();
  ~QVRTqmDirProjectOperImp() override;
  QVRTqmDirProjectOperImp(const QVRTqmDirProjectOperImp&) = delete;
  QVRTqmDirProjectOperImp& operator=(const QVRTqmDirProjectOperImp&) = delete;

  /// Whether the projection engine could be made.
  bool HasProjection() const { return m_projection != nullptr; }

  void SetProjectionMode(int mode) override;
  void SetProjectionDirection(double x, double y, double z) override;
  void SetProjectionDirection(float x, float y, float z) override;
  bool LoadTargets(QVRListPtrQVRIPolySurface& targets, bool flag) override;
  bool Run(QVRMathPoint const& point) override;
  bool Run(double const point[3]) override;
  int GetResult(QVRMathPoint& out) override;
  int GetResult(double out[3]) override;
  bool GetNormal(QVRMathVector& out) override;
  bool GetNormal(double out[3]) override;
  void GetInfos(int* corner, int* triangle, QVRIPolyMesh*& mesh, int* location) override;

private:
  /// A loaded target: the mesh with a reference of its own, and its adapter (which holds another).
  struct Target {
    QVRTqmRefHolder<QVRIPolyMesh> mesh;
    std::unique_ptr<QVRTqmDirProjectMeshAdapter> adapter;
  };
  void ReleaseTargets();
  bool LoadTargetsOf(QVRListPtrQVRIPolySurface& targets, bool flag);

  bool m_found = false;
  bool m_normalValid = false;
  double m_point[3] = {0.0, 0.0, 0.0};
  double m_resultPoint[3] = {0.0, 0.0, 0.0};
  double m_resultNormal[3] = {0.0, 0.0, 0.0};
  std::unique_ptr<QVRCloudProjection> m_projection;
  /// New targets go to the head.
  std::forward_list<Target> m_targets;
  int m_positionCode = 0;
  int m_projectionMode = 0;
};
