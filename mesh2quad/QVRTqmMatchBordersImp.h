#pragma once

#include "QVRTqmExport.h"

#include "QVRListVal.h"

class QVRDylMesh;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;

/// Border matching of a base mesh with the holes of a poly mesh: Run makes a copy of the base
/// mesh whose border vertices lie on the matching hole polylines of the poly mesh. The meshes are
/// borrowed and never changed; the copy is handed out by GetResult and released by the caller.
/// Exported for the library's tests only.
class QVRTQM_API QVRTqmMatchBordersImp {
public:
  QVRTqmMatchBordersImp(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh,
                        QVRIPolyMesh* polyMesh);
  virtual ~QVRTqmMatchBordersImp();
  QVRTqmMatchBordersImp(const QVRTqmMatchBordersImp&) = delete;
  QVRTqmMatchBordersImp& operator=(const QVRTqmMatchBordersImp&) = delete;

  /// Kept with the matcher; they do not steer the matching.
  void SetFixedPoints(QVRListValQVRMathPoint& points);
  /// 0 when the copy was matched, or without copy when the poly mesh is closed; 1 when nothing
  /// could be done (missing factory or mesh, failed copy). Holes that do not pair up (other
  /// counts, no hole found) leave the copy as it is.
  int Run();
  /// The copy made by Run, or null.
  QVRDylMesh* GetResult() const { return m_result; }

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  void SnapBorders();

  QVRGeoFactory* m_factory;
  QVRGeoFactory* m_protectedFactory;
  QVRSoftwareConfiguration* m_configuration;
  QVRDylMesh* m_baseMesh;
  QVRIPolyMesh* m_polyMesh;
  QVRDylMesh* m_result = nullptr;
  QVRListValQVRMathPoint m_fixedPoints;
};
