#pragma once

#include "QVRTqmExport.h"

#include "QVRDylLists.h"
#include "QVRHTable.h"
#include "QVRMathPoint.h"

#include <memory>

class QVRDylEdge;
class QVRDylFace;
class QVRDylMesh;
class QVRDylVertex;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRMathDirection;
class QVRSoftwareConfiguration;
class QVRTqmDirProjectOper;

/// Projects points onto a base mesh and tells the cell each lands on: a vertex or an edge of the
/// hit face when within the factory's resolution of it, else the face. The first Run builds a
/// triangulation of the base mesh (kept, never rebuilt; a failed build makes every Run fail) on
/// which the points are projected. The base mesh is borrowed, unchanged, and must outlive the
/// object; the triangulation belongs to it and goes through the factory. One caller at a time.
class QVRTQM_API QVRTqmProjectionPointSubdiv {
public:
  enum QVRResultType { Vertex = 0, Edge = 1, Face = 2 };

  QVRTqmProjectionPointSubdiv(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRDylMesh* mesh);
  virtual ~QVRTqmProjectionPointSubdiv();
  QVRTqmProjectionPointSubdiv(const QVRTqmProjectionPointSubdiv&) = delete;
  QVRTqmProjectionPointSubdiv& operator=(const QVRTqmProjectionPointSubdiv&) = delete;

  /// Level of the positions the triangulation takes (0: the vertices' own); before the first Run.
  void SetConversionLevel(int level) { m_conversionLevel = level; }
  /// Above 0: the projector's mode 2 for the later runs; otherwise its mode 0.
  void SetProjectionMode(int mode) { m_projectionMode = mode; }
  /// Projects the point, along the direction when one is given (it stays set for later runs that
  /// give none). 0 on success, non-zero on failure.
  int Run(QVRMathPoint& point, QVRMathDirection* direction);
  /// The projected point and the kind of cell of the latest run (not checked against the status).
  void GetPointResult(QVRMathPoint& point, QVRResultType& type) const;
  /// The cell stored by the runs; null while the latest run failed. Only the one of the latest
  /// result type belongs to the latest run.
  QVRDylVertex* GetVertex() const { return m_status == 0 ? m_vertex : nullptr; }
  QVRDylEdge* GetEdge() const { return m_status == 0 ? m_edge : nullptr; }
  QVRDylFace* GetFace() const { return m_status == 0 ? m_face : nullptr; }

private:
  int InitRun();
  void SetProjectorMode();
  void Classify(QVRDylFace* face);

  QVRGeoFactory* m_factory;
  QVRSoftwareConfiguration* m_configuration;
  QVRDylMesh* m_mesh;
  int m_status = 0;
  int m_projectionMode = 0;
  double m_resolution = 0.001;
  double m_squaredResolution = 1e-6;
  double m_scale = 1.0;
  bool m_initialised = false;
  QVRResultType m_type = Face;
  QVRMathPoint m_point{0.0, 0.0, 0.0};
  QVRDylVertex* m_vertex = nullptr;
  QVRDylEdge* m_edge = nullptr;
  QVRDylFace* m_face = nullptr;
  QVRFyrPolygon* m_tessellation = nullptr;
  QVRMapOfIntToInt* m_faceMap = nullptr;
  bool m_sessionOpened = false;
  std::unique_ptr<QVRTqmDirProjectOper> m_projector;
  QVRIPolyMesh* m_tessellationMesh = nullptr;
  QVRListPtrQVRDylFace* m_faces = nullptr;
  int m_faceCount = 0;
  int m_conversionLevel = 0;
};
