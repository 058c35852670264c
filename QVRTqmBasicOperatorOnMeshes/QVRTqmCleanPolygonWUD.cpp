#include "QVRTqmCleanPolygonWUD.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmButtonHoleFixer.h"
#include "QVRTqmPolyMeshCleanerMesh.h"

#include "QVRFyrMeshCleaner.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

/// The mesh cleaner on a poly mesh for one scope, through the cleaner's view of the mesh; with a
/// null mesh every operation does nothing.
class QVRTqmMeshCleanerWrapper {
public:
  explicit QVRTqmMeshCleanerWrapper(QVRIPolyMesh* mesh) : m_mesh(mesh) {
    if (!m_mesh) return;
    m_mesh->AddRef();
    m_adapter = std::make_unique<QVRTqmPolyMeshCleanerMesh>(m_mesh);
    m_cleaner = std::make_unique<QVRFyrMeshCleaner>(m_adapter.get());
  }
  ~QVRTqmMeshCleanerWrapper() {
    m_cleaner.reset();
    m_adapter.reset();
    if (m_mesh) m_mesh->Release();
  }
  QVRTqmMeshCleanerWrapper(const QVRTqmMeshCleanerWrapper&) = delete;
  QVRTqmMeshCleanerWrapper& operator=(const QVRTqmMeshCleanerWrapper&) = delete;

  bool FixAllDefaults() {
    if (!m_cleaner) return false;
    bool answer = MergeConfusedPoints();
    answer = Step(&QVRFyrMeshCleaner::GetCorruptedTriangles, &QVRFyrMeshCleaner::FixCorruptedTriangles) || answer;
    return FixDuplicatedTriangles() || answer;
  }
  bool FixDuplicatedTriangles() {
    if (!m_cleaner) return false;
    return Step(&QVRFyrMeshCleaner::GetDuplicatedTriangles, &QVRFyrMeshCleaner::FixDuplicatedTriangles);
  }
  /// Merges the confused points; then closes the button holes within tol when some are left,
  /// or when the first hole has two consecutive vertices within tol. Returns whether it closed.
  bool FixConfusedPoints(double tol, long& fixerResult);

private:
  using Get = bool (QVRFyrMeshCleaner::*)(bool, int&, int*&);
  using Fix = bool (QVRFyrMeshCleaner::*)(int, const int*);
  /// One find-and-fix step; the fix runs only on a positive count. Its answer, or false.
  bool Step(Get get, Fix fix, int* found = nullptr) {
    int count = 0;
    int* array = nullptr;
    (m_cleaner.get()->*get)(true, count, array);
    bool answer = false;
    if (count > 0) answer = (m_cleaner.get()->*fix)(count, array);
    std::free(array);
    if (found) *found = count;
    return answer;
  }
  bool FirstHoleHasCloseVertices(double tol) const;
  /// Merges each confused point into its partner and removes the merged points no triangle uses
  /// any more. The fix's answer, or false; `found` receives the number of confused points.
  bool MergeConfusedPoints(int* found = nullptr);

  QVRIPolyMesh* m_mesh;
  std::unique_ptr<QVRTqmPolyMeshCleanerMesh> m_adapter;
  std::unique_ptr<QVRFyrMeshCleaner> m_cleaner;
};

bool QVRTqmMeshCleanerWrapper::FirstHoleHasCloseVertices(double tol) const {
  QVRPolyGetHolesOper holes(m_mesh);
  if (holes.Run() < 1) return false;
  const QVRRawCollint& hole = holes.GetHole(1);
  QVRMathPoint kept;
  bool haveKept = false;
  for (int i = 1; i <= hole.Size(); ++i) {
    QVRMathPoint p;
    if (!m_mesh->GetVertexPosition(hole[i], p)) continue;
    if (haveKept && (p - kept).SquareNorm() <= tol * tol) return true;
    kept = p, haveKept = true;
  }
  return false;
}

bool QVRTqmMeshCleanerWrapper::MergeConfusedPoints(int* found) {
  int count = 0;
  int* pairs = nullptr;  // (kept, merged) per confused point
  m_cleaner->GetConfusedPoints(true, count, pairs);
  if (found) *found = count;
  bool answer = false;
  if (count > 0) answer = m_cleaner->FixConfusedPoints(count, pairs);
  if (answer) {
    std::set<int> merged;
    for (int i = 0; i < count; ++i) merged.insert(pairs[2 * i + 1]);
    int unused = 0;
    int* list = nullptr;
    m_adapter->GetUnreferencedVertices(unused, list);
    for (int i = 0; i < unused; ++i)
      if (merged.count(list[i])) m_mesh->RemoveVertex(list[i]);
    std::free(list);
  }
  std::free(pairs);
  return answer;
}

bool QVRTqmMeshCleanerWrapper::FixConfusedPoints(double tol, long& fixerResult) {
  fixerResult = QVR_S_OK;
  if (!m_cleaner) return false;
  int before = 0, after = 0;
  MergeConfusedPoints(&before);
  int* array = nullptr;
  m_cleaner->GetConfusedPoints(true, after, array);
  std::free(array);
  if (after == 0 && before >= 0 && !FirstHoleHasCloseVertices(tol)) return false;
  QVRTqmButtonHoleFixer fixer(m_mesh);
  fixer.SetTolerance(tol);
  fixer.SetKeepPositions(true);
  fixerResult = fixer.Run(tol * tol);
  return true;
}

bool BadLength(double d) { return !(d >= 0.0) || !std::isfinite(d); }

/// Runs the cleaning on a poly-mesh copy of the polygon and replaces the polygon by the cleaned
/// copy. 1 for bad input or when no polygon came back (the caller's polygon is then kept).
template <class Clean>
int CleanPolygon(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, Clean&& clean) {
  if (!factory || !polygon || !factory->Owns(polygon)) return 1;
  QVRIPolyMesh* mesh = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(factory, polygon, 1, mesh);
  if (!mesh) return 1;
  const int result = clean(mesh);
  QVRFyrPolygon* cleaned = nullptr;
  QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(factory, mesh, 1, cleaned);
  mesh->Release();
  if (!cleaned) return 1;
  factory->Remove(polygon, 1);
  polygon = cleaned;
  return result;
}

}  // namespace

int QVRTqmCleanPolygonWUD::FixeAllDefaults(QVRIPolyMesh*& mesh) {
  QVRTqmMeshCleanerWrapper(mesh).FixAllDefaults();
  return 0;
}

int QVRTqmCleanPolygonWUD::FixeAllDefaults(QVRGeoFactory* factory, QVRFyrPolygon*& polygon) {
  return CleanPolygon(factory, polygon, [](QVRIPolyMesh*& mesh) { return FixeAllDefaults(mesh); });
}

int QVRTqmCleanPolygonWUD::FixeButtonHoles(double d, QVRIPolyMesh*& mesh) {
  if (!mesh || BadLength(d)) return 1;
  QVRTqmButtonHoleFixer fixer(mesh);
  fixer.SetTolerance(d);
  fixer.SetKeepPositions(true);
  return QVRSucceeded(fixer.Run(d * d)) ? 0 : 1;
}

int QVRTqmCleanPolygonWUD::FixeConfusedPoints(QVRIPolyMesh*& mesh, double tol) {
  if (BadLength(tol)) return 1;
  long fixerResult = QVR_S_OK;
  QVRTqmMeshCleanerWrapper(mesh).FixConfusedPoints(tol, fixerResult);
  return QVRSucceeded(fixerResult) ? 0 : 1;
}

int QVRTqmCleanPolygonWUD::FixeConfusedPoints(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double tol) {
  if (BadLength(tol)) return 1;
  return CleanPolygon(factory, polygon, [tol](QVRIPolyMesh*& mesh) { return FixeConfusedPoints(mesh, tol); });
}

int QVRTqmCleanPolygonWUD::FixeDuplicatedTriangles(QVRIPolyMesh*& mesh) {
  QVRTqmMeshCleanerWrapper(mesh).FixDuplicatedTriangles();
  return 0;
}
