/*
 * Projects points onto a tessellated copy of a base mesh and tells whether the result lies on a
 * vertex, an edge or the inside of a base face. The first Run triggers InitRun, which builds the
 * tessellation with its triangle-to-face map and loads it into the projector. Run then takes the
 * triangle hit back to its base face through that map, and Classify compares the projected point
 * with the face's corners and sides. GetPointResult only reads what Run stored, so it has a
 * meaning after a Run that returned 0.
 */
#include "QVRTqmProjectionPointSubdiv.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmMesh2QuadPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathDirection.h"
#include "QVRMathVector.h"
#include "QVRTolerance.h"

#include <algorithm>

QVRTqmProjectionPointSubdiv::QVRTqmProjectionPointSubdiv(QVRGeoFactory* factory,
                                                         QVRSoftwareConfiguration* configuration, QVRDylMesh* mesh)
    : m_factory(factory), m_configuration(configuration), m_mesh(mesh) {}

QVRTqmProjectionPointSubdiv::~QVRTqmProjectionPointSubdiv() {
  // The session is ended only if InitRun opened it, and before the polygon is removed; the
  // projector goes before the poly mesh it was loaded with.
  if (m_sessionOpened && m_tessellation) m_tessellation->EndSession();
  if (m_tessellation && m_factory) m_factory->Remove(m_tessellation, 1);
  delete m_faceMap;
  m_projector.reset();
  if (m_tessellationMesh) m_tessellationMesh->Release();
  m_tessellation = nullptr;
  m_faceMap = nullptr;
  m_tessellationMesh = nullptr;
  m_faces = nullptr;
}

void QVRTqmProjectionPointSubdiv::SetProjectorMode() {
  m_projector->SetProjectionMode(0);
  if (m_projectionMode > 0) m_projector->SetProjectionMode(2);
}

int QVRTqmProjectionPointSubdiv::InitRun() {
  // Set before anything can fail, so a failed start is not tried again: later runs find no
  // projector and return 1.
  m_initialised = true;
  if (!m_factory || !m_mesh) return 1;
  m_resolution = m_factory->GetResolution(0);
  m_squaredResolution = m_resolution * m_resolution;
  const QVRTolerance* tolerance = m_factory->GetToleranceObject();
  if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
  m_scale = 1.0;
  m_faceCount = m_mesh->GetFaces(m_faces);
  if (!m_faces) return m_status = 1;
  m_status = QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(m_factory, m_mesh, m_tessellation, m_faceMap,
                                                             m_conversionLevel);
  if (!m_tessellation || !m_faceMap) return m_status;
  if (!m_tessellation->IsInSession()) {
    m_tessellation->BeginSession();
    m_sessionOpened = true;
  }
  m_projector.reset(QVRTqmDirProjectOper::NewOperator());
  if (!m_projector) return m_status = 1;
  QVRListPtrQVRIPolySurface targets;
  if (m_tessellation->GetPolyMesh(m_tessellationMesh, 0) && m_tessellationMesh) targets.Append(m_tessellationMesh);
  if (targets.Size() == 0 || !m_projector->LoadTargets(targets, false)) {
    // A projector without targets never projects: without it every run fails at once.
    m_projector.reset();
    return m_status = 1;
  }
  SetProjectorMode();
  return m_status;
}

int QVRTqmProjectionPointSubdiv::Run(QVRMathPoint& point, QVRMathDirection* direction) {
  if (!m_initialised) m_status = InitRun();
  if (!m_projector || !m_faceMap) return 1;
  // Applied at each run, so a projection mode changed between two runs takes effect.
  SetProjectorMode();
  if (direction) m_projector->SetProjectionDirection((*direction)[0], (*direction)[1], (*direction)[2]);
  if (!m_projector->Run(point)) {
    QVRTqmMesh2QuadAlwaysOut() << " No projection ! " << "\n";
    return m_status = 1;
  }
  double projected[3];
  if (m_projector->GetResult(projected) == 0) {
    QVRTqmMesh2QuadAlwaysOut() << " Erreur de projection " << "\n";
    return m_status = 1;
  }
  m_point = QVRMathPoint(projected[0], projected[1], projected[2]);
  m_status = 0;
  int triangle = 0;
  QVRIPolyMesh* hit = nullptr;
  m_projector->GetInfos(nullptr, &triangle, hit, nullptr);
  // The map gives a 1-based rank in m_faces; a triangle that leads to no face fails the run.
  const int rank = m_faceMap->Locate(triangle);
  if (rank < 1 || rank > m_faces->Size()) return m_status = 1;
  QVRDylFace* face = (*m_faces)[rank];
  if (!face) return m_status = 1;
  Classify(face);
  return m_status;
}

// The first vertex of the face within the resolution of the projected point, else the first edge
// within it, else the face itself.
void QVRTqmProjectionPointSubdiv::Classify(QVRDylFace* face) {
  // Vertices are tried before edges because a point near a corner is also near the sides that meet
  // there. Only the pointer matching m_type is written, so read m_type first.
  m_face = face;
  m_type = Face;
  const int sides = face->GetNbEdges();
  for (int i = 1; i <= sides; ++i) {
    QVRDylVertex* vertex = face->GetVertex(i);
    if (vertex && vertex->GetPoint().SquareDistanceTo(m_point) < m_squaredResolution) {
      m_type = Vertex;
      m_vertex = vertex;
      return;
    }
  }
  for (int i = 1; i <= sides; ++i) {
    QVRDylEdge* edge = face->GetEdge(i);
    QVRDylVertex* start = edge ? edge->GetStartVertex(nullptr) : nullptr;
    QVRDylVertex* end = edge ? edge->GetEndVertex(nullptr) : nullptr;
    if (!start || !end) continue;
    const QVRMathPoint p = start->GetPoint() * (1.0 / m_scale);
    const QVRMathVector d = end->GetPoint() * (1.0 / m_scale) - p;
    const double length = d.SquareNorm();
    // Also rejects NaN, and keeps a zero-length edge out of the division below.
    if (!(length > 0.0)) continue;
    // The clamp keeps the foot on the segment: for an edge from (0,0,0) to (10,0,0) and a point at
    // (12,0,0), 120 / 100 = 1.2 becomes 1, the end vertex.
    const double t = std::clamp(((m_point * (1.0 / m_scale) - p) * d) / length, 0.0, 1.0);
    const QVRMathPoint foot = (p + d * t) * m_scale;
    if (foot.SquareDistanceTo(m_point) < m_squaredResolution) {
      m_type = Edge;
      m_edge = edge;
      return;
    }
  }
}

void QVRTqmProjectionPointSubdiv::GetPointResult(QVRMathPoint& point, QVRResultType& type) const {
  point = m_point;
  type = m_type;
}
