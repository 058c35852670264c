/*
 * Triangulates the contour points of a body's scan cells in x-y and puts their heights back
 * afterwards. Run centres the coordinates, lays a four-point frame around them and lets
 * ReadContours fill the point array, the heights in _ListeZ and the index pairs in m_segments.
 * MeshContours then takes these through the overlay, the lift to 3D, the edge flips and the
 * removal of the frame. Numbering ties the steps together: point index i, counted from 0, is
 * vertex i + 1 and owns height entry i + 1, and the run fails when a step breaks this match.
 */
#include "QVRTqm2DContourMeshOper.h"

#include "QVRTqmContourPointSet.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint2D.h"
#include "QVRPWXError.h"
#include "QVRPolyBooleanOper2D.h"
#include "QVRPolyNormalizeUtils.h"
#include "QVRPolyPolygon2D.h"
#include "QVRPolyPolygonTools2D.h"
#include "QVRPolyRegularizeOper2D.h"
#include "QVRPolyTriangulateOper2D.h"
#include "QVRResult.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// The frame takes point indices 0 to 3, hence vertices 1 to 4; contour points start at index 4.
constexpr int kNbFramePoints = 4;
constexpr int kFrameTag = 1;
constexpr int kContourTag = 0;

}  // namespace

QVRTqm2DContourMeshOper::QVRTqm2DContourMeshOper(QVRGeoFactory* factory)
    : m_factory(factory), m_protectedFactory(QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory)) {}

QVRTqm2DContourMeshOper::QVRTqm2DContourMeshOper(const QVRTqm2DContourMeshOper& other) = default;

QVRTqm2DContourMeshOper& QVRTqm2DContourMeshOper::operator=(const QVRTqm2DContourMeshOper& other) = default;

// Factory and body are borrowed, so their pointers are dropped without a release.
QVRTqm2DContourMeshOper::~QVRTqm2DContourMeshOper() {
  m_factory = m_protectedFactory = nullptr;
  m_body = nullptr;
  _ListeZ.RemoveAll();
  m_segments.RemoveAll();
}

void QVRTqm2DContourMeshOper::SetScan(QVRFyrBody* body) { m_body = body; }

// Both lists are emptied first, so the same operator can run again on another body. On failure out
// is null.
long QVRTqm2DContourMeshOper::Run(QVRFyrPolygon*& out) {
  out = nullptr;
  _ListeZ.RemoveAll();
  m_segments.RemoveAll();
  if (!m_body || !m_protectedFactory) {
    QVRTqmReportBadInput("QVRTqm2DContourMeshOper::Run", m_body ? "no factory" : "no contour body");
    return QVR_E_FAIL;
  }
  const int n = m_body->GetNbPoints();
  const QVRMathBox box = m_body->GetBoundingBox();
  if (n < 1 || box.IsEmpty()) return QVR_E_FAIL;
  QVRMathPoint low, high;
  box.GetExtremities(low, high);
  // The offsets are added to centre the box on the origin and subtracted again in
  // RunPolygon2DToMesh. With x from 100 to 300 the offset is -200, the contours span -100 to 100
  // and the frame, with its margin of 2, spans -102 to 102. Small coordinates also keep the
  // single-precision keys of ReadContours fine-grained.
  m_xOffset = -(low.x() + high.x()) / 2.0;
  m_yOffset = -(low.y() + high.y()) / 2.0;
  if (m_body->GetCells(QVRFyrScan::kTypeCode).IsEmpty()) return QVR_E_FAIL;
  // A platform error inside the meshing fails the run; what was made is freed by its holders.
  try {
    // Slots that never receive a contour point keep the shifted low corner, so they do not reach
    // beyond the frame when the whole array is normalised.
    std::vector<QVRMathPoint2D> points(n + kNbFramePoints,
                                       QVRMathPoint2D(low.x() + m_xOffset, low.y() + m_yOffset));
    // The frame: the box grown by a hundredth of its x extent, heights 0.
    const double m = (high.x() - low.x()) / 100.0;
    const double corners[kNbFramePoints][2] = {{low.x() - m, low.y() - m},
                                               {high.x() + m, low.y() - m},
                                               {high.x() + m, high.y() + m},
                                               {low.x() - m, high.y() + m}};
    for (int k = 0; k < kNbFramePoints; ++k) {
      points[k] = QVRMathPoint2D(corners[k][0] + m_xOffset, corners[k][1] + m_yOffset);
      _ListeZ.Append(0.0);
    }
    // With n at least 1 the last slot lies past the frame and still holds the filler. It is passed
    // by value, so it survives even if a contour point is written to that slot.
    ReadContours(points.data(), n + kNbFramePoints, points.back());
    for (double z : _ListeZ.Vector())
      if (!std::isfinite(z)) return QVR_E_FAIL;
    return MeshContours(points.data(), n + kNbFramePoints, out);
  } catch (const QVRError&) {
  } catch (const std::bad_alloc&) {
  }
  out = nullptr;
  return QVR_E_FAIL;
}

// Contour points in cell order, each distinct (x, y) once: a point met again is the point already
// made for it, so that contours that share a point meet there and a contour that comes back to
// its start closes. A new point that no segment of its cell uses is given back.
void QVRTqm2DContourMeshOper::ReadContours(QVRMathPoint2D* points, int size, const QVRMathPoint2D unused) {
  const int n = size - kNbFramePoints;
  QVRTqmContourPointSet set((n + 4) / 6, (n + 4) / 5, (n + 4) / 20);
  std::vector<int> pointOfKey;  // by key count: the point index, -1 once given back
  const QVRListPtrQVRFyrCell cells = m_body->GetCells(QVRFyrScan::kTypeCode);
  for (QVRFyrCell* cell : cells.Vector()) {
    if (!cell) continue;
    int count = 0, countXyz = 0;
    int* rawNumbers = nullptr;
    double* rawXyz = nullptr;
    cell->GetPointNumbers(count, rawNumbers);
    std::unique_ptr<int[]> numbers(rawNumbers);
    cell->GetPointCoordinates(countXyz, rawXyz);
    std::unique_ptr<double[]> xyz(rawXyz);
    if (countXyz < 2 || !xyz) continue;
    const int segmentsBefore = m_segments.Size();
    int previous = -1, madeHere = -1, keyMadeHere = -1;
    for (int i = 0; i < countXyz; ++i) {
      const double u = xyz[3 * i] + m_xOffset, v = xyz[3 * i + 1] + m_yOffset;
      // Points whose shifted x and y round to the same floats count as one. The key's count is the
      // number of entries before it, which is also its position in pointOfKey.
      auto key = std::make_unique<QVRTqmContourPointKey>(static_cast<float>(u), static_cast<float>(v),
                                                         set.GetNbEntries());
      const QVRTqmContourPointKey* held = nullptr;
      int keyCount = key->GetCount();
      int index = -1;
      if (set.Insert(key, held)) {
        pointOfKey.push_back(-1);
      } else {
        keyCount = held->GetCount();
        index = pointOfKey[keyCount];
      }
      // The index is negative for a new key and for a known key whose point was given back; both
      // take the next slot. A point met again keeps the height stored first, even if this cell
      // carries another one.
      if (index < 0) {
        index = _ListeZ.Size();
        if (index >= size) continue;
        points[index] = QVRMathPoint2D(u, v);
        _ListeZ.Append(xyz[3 * i + 2]);
        pointOfKey[keyCount] = index;
        madeHere = index, keyMadeHere = keyCount;
      }
      // Repeated neighbours add no segment. A closed contour A, B, C, A with indices 4, 5, 6, 4
      // stores the pairs 4-5, 5-6 and 6-4.
      if (previous >= 0 && previous != index) {
        m_segments.Append(previous);
        m_segments.Append(index);
      }
      previous = index;
    }
    // All the cell's points were one point: a new one is given back.
    if (m_segments.Size() == segmentsBefore && madeHere >= 0 && madeHere == _ListeZ.Size() - 1) {
      // The point is the last one in the list, so dropping it shifts no other index. Its key stays
      // in the set with -1, and a later cell at the same place makes the point anew.
      _ListeZ.RemoveLast();
      points[madeHere] = unused;
      pointOfKey[keyMadeHere] = -1;
    }
  }
}

long QVRTqm2DContourMeshOper::MeshContours(QVRMathPoint2D* points, int size, QVRFyrPolygon*& out) {
  QVRPolyExactArithmetic* rawArithmetic = nullptr;
  const long normalised = QVRPolyNormalizeUtils::NormalizePoints(points, size, rawArithmetic);
  // The arithmetic made by the normalisation is owned here because the overlay, the triangulations
  // and the lift all use it.
  std::unique_ptr<QVRPolyExactArithmetic> arithmetic(rawArithmetic);
  if (QVRFailed(normalised) || !arithmetic) return QVR_E_FAIL;
  QVRPolyPolygon2D polygon;
  if (ComputeOverlayNDO(points, size, _ListeZ.Size(), arithmetic.get(), &polygon) != 0) return QVR_E_FAIL;
  // The guard keeps the polygon through the early returns below; only Release at the end hands it
  // to the caller.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> result(m_protectedFactory, m_protectedFactory->CreateFyrPolygon(nullptr));
  if (!result) return QVR_E_FAIL;
  QVRTqmPolygonSession session(result.Get());
  QVRIPolyMesh* rawView = nullptr;
  if (!result->GetPolyMesh(rawView, 0) || !rawView) return QVR_E_FAIL;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawView);
  const long lifted = RunPolygon2DToMesh(&polygon, arithmetic.get(), view.Get());
  view.Reset();
  if (QVRFailed(lifted)) return QVR_E_FAIL;
  // Only the contour points and the triangles among them stay.
  for (int p = 1; p <= kNbFramePoints; ++p) result->RemovePoint(p);
  // Compacting waits until the loop is over, since the loop addresses the frame points by their
  // original numbers 1 to 4.
  result->Compact();
  result->Refresh();
  result->Update117();
  session.Close();
  out = result.Release();
  return QVR_S_OK;
}

// Returns 0 on success and a non-zero code otherwise, which the caller compares with 0.
long QVRTqm2DContourMeshOper::ComputeOverlayNDO(QVRMathPoint2D* points, int size, int count,
                                                QVRPolyExactArithmetic* arithmetic, QVRPolyPolygon2D* polygon) {
  if (!polygon || !arithmetic || !points) return QVR_E_FAIL;
  QVRPolyBooleanOper2D overlay(*arithmetic);
  overlay.SetOperand(polygon);
  if (count > size) return 1;
  // Bars, heights and the frame removal all rely on vertex i + 1 being point i, so any other
  // number returned ends the step.
  for (int i = 0; i < count; ++i)
    if (overlay.AddVertex(points[i]) != i + 1) return 1;
  // The modulo closes the frame: the bars are 1-2, 2-3, 3-4 and 4-1.
  for (int k = 1; k <= kNbFramePoints; ++k)
    if (overlay.AddBar(k, k % kNbFramePoints + 1, kFrameTag) == 0) return 1;
  // The list is read from entry 1 but holds indices counted from 0, so the stored pair 4, 5
  // becomes the bar 5-6.
  for (int s = 1; s + 1 <= m_segments.Size(); s += 2) {
    const int a = m_segments[s] + 1, b = m_segments[s + 1] + 1;
    if (a != b && overlay.AddBar(a, b, kContourTag) == 0) return 1;
  }
  if (QVRFailed(overlay.Run())) return 1;
  // Vertices above count come from crossings. With count 12 and two crossings this is 14, and the
  // loop below removes 14 before 13, so a removal leaves the lower numbers still to be visited
  // unchanged.
  const int largest = polygon->GetNbVertices();
  QVRPolyRegularizeOper2D regularizer;
  QVRPolyTriangulateOper2D triangulate(*arithmetic);
  triangulate.SetRegularizer(&regularizer);
  if (QVRFailed(triangulate.Run(*polygon))) return 1;
  // The points the overlay made where bars cross have no height: they go, and the faces around
  // each of them are triangulated again without it.
  for (int v = largest; v > count; --v) polygon->RemoveVertex(v);
  return 0;
}

// Removing the crossing vertices may leave larger faces, so the polygon is triangulated again when
// needed. Free vertices are ignored in that pass.
long QVRTqm2DContourMeshOper::CheckPolygonIsTriangular(QVRPolyPolygon2D* polygon, QVRPolyExactArithmetic* arithmetic) {
  if (QVRPolyPolygonTools2D::IsTriangular(*polygon)) return 0;
  QVRPolyTriangulateOper2D triangulate(*arithmetic);
  triangulate.SetIgnoreFreeVertices(true);
  return triangulate.Run(*polygon);
}

long QVRTqm2DContourMeshOper::RunPolygon2DToMesh(QVRPolyPolygon2D* polygon, QVRPolyExactArithmetic* arithmetic,
                                                 QVRIPolyMesh* view) {
  if (!polygon || !view || !arithmetic) return QVR_E_FAIL;
  const long triangular = CheckPolygonIsTriangular(polygon, arithmetic);
  if (QVRFailed(triangular)) return triangular;
  const int nbVertices = polygon->GetNbVertices();
  // A vertex too many or too few would pair points with the heights of others, so the lift stops
  // before anything is added.
  if (nbVertices != _ListeZ.Size()) {
    QVRTqmServicesAlwaysOut() << "Debrancher par QHN : nbVertices != _ListeZ.Size() " << "\n";
    return QVR_E_FAIL;
  }
  for (int i = 1; i <= nbVertices; ++i) {
    QVRMathPoint2D p;
    polygon->GetVertex(i, p);
    if (view->AddVertex(QVRMathPoint(p.x() - m_xOffset, p.y() - m_yOffset, _ListeZ[i])) != i) return QVR_E_FAIL;
  }
  const long added = AddTriangles(polygon, view);
  if (QVRFailed(added)) return added;
  // The flips look up contour segments by vertex number, so they run while the mesh still has the
  // numbering of the point list and before the frame is removed. Their result does not decide the
  // success of the lift.
  FlipEdges(view);
  return QVR_S_OK;
}

long QVRTqm2DContourMeshOper::AddTriangles(QVRPolyPolygon2D* polygon, QVRIPolyMesh* view) {
  for (int f = 1; f <= polygon->GetNbFaces(); ++f) {
    int corners[3];
    // Faces for which no three corners are obtained are left out; only a triangle the mesh refuses
    // is a failure.
    if (!QVRPolyPolygonTools2D::GetTriangularFace(*polygon, f, corners)) continue;
    if (view->AddTriangle(corners[0], corners[1], corners[2]) == 0) return QVR_E_FAIL;
  }
  return QVR_S_OK;
}
