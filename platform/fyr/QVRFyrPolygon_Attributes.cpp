/*
 * Keeps one attribute pointer per point and per triangle in tables beside the mesh store, and
 * reads free edges and sub-polygons out of that store. Set and get calls ask the store whether the
 * number exists before they touch a table, since the tables may be shorter than the mesh. The drop
 * methods clear entries without asking the store. CreateSubPolygon builds a new polygon through
 * the factory and does not copy attributes to it.
 */
#include "QVRFyrPolygon.h"

#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"
#include "QVRPolyMeshStore.h"

#include <unordered_set>
#include <vector>

namespace {

// Slot number - 1 holds the attribute, and the table grows just as far as needed: number 5 on a
// table of 2 resizes it to 5 with slots 3 and 4 null. Clearing beyond the end succeeds without
// growing. There is no lower bound check, so callers must have validated the number.
bool Store(std::vector<QVRFyrAttribute*>& table, int number, QVRFyrAttribute* attribute) {
  if (static_cast<int>(table.size()) < number) {
    if (!attribute) return true;
    table.resize(number, nullptr);
  }
  table[number - 1] = attribute;
  return true;
}

// A number past the end of the table means that no attribute was ever stored there, hence null.
QVRFyrAttribute* Read(const std::vector<QVRFyrAttribute*>& table, int number) {
  return number <= static_cast<int>(table.size()) ? table[number - 1] : nullptr;
}

// Clearing the attribute of a missing element returns false without a debug line; the line is for
// a real attribute that would be lost.
bool Refuse(const char* operation, const char* kind, int number, const QVRFyrAttribute* attribute) {
  if (attribute)
    QVRPWXOutput::GetOut() << "QVRFyrPolygon::" << operation << ": no " << kind << " number " << number << "\n";
  return false;
}

}  // namespace

bool QVRFyrPolygon::SetVertexAttribute(int v, QVRFyrAttribute* attribute) {
  if (!m_store->IsPoint(v)) return Refuse("SetVertexAttribute", "point", v, attribute);
  return Store(m_vertexAttributes, v, attribute);
}

QVRFyrAttribute* QVRFyrPolygon::GetVertexAttribute(int v) const {
  return m_store->IsPoint(v) ? Read(m_vertexAttributes, v) : nullptr;
}

bool QVRFyrPolygon::SetTriangleAttribute(int t, QVRFyrAttribute* attribute) {
  if (!m_store->IsTriangle(t)) return Refuse("SetTriangleAttribute", "triangle", t, attribute);
  return Store(m_triangleAttributes, t, attribute);
}

QVRFyrAttribute* QVRFyrPolygon::GetTriangleAttribute(int t) const {
  return m_store->IsTriangle(t) ? Read(m_triangleAttributes, t) : nullptr;
}

void QVRFyrPolygon::DropTriangleAttribute(int t) {
  if (t >= 1 && t <= static_cast<int>(m_triangleAttributes.size())) m_triangleAttributes[t - 1] = nullptr;
}

// The triangles come from the store's fan, so call this while the store still lists them at the
// point.
void QVRFyrPolygon::DropVertexAttributes(int p) {
  // The point's triangles go with it.
  for (int t : m_store->Fan(p)) DropTriangleAttribute(t);
  if (p >= 1 && p <= static_cast<int>(m_vertexAttributes.size())) m_vertexAttributes[p - 1] = nullptr;
}

// The caller frees the array with delete[]; it holds 2 * count numbers, or is null when there is
// no free edge. Pairs follow the corner order: a lone triangle 1, 2, 3 gives 1 2 2 3 3 1 and count
// 3.
bool QVRFyrPolygon::GetFreeEdges(int& count, int*& vertices) const {
  std::vector<int> pairs;
  for (int t = 1; t <= m_store->TriangleBound(); ++t) {
    if (!m_store->IsTriangle(t)) continue;
    const std::array<int, 3>& c = m_store->Corners(t);
    for (int s = 0; s < 3; ++s) {
      if (!m_store->IsFreeSide(t, s)) continue;
      pairs.push_back(c[s]);
      pairs.push_back(c[(s + 1) % 3]);
    }
  }
  count = static_cast<int>(pairs.size() / 2);
  vertices = nullptr;
  if (!pairs.empty()) {
    vertices = new int[pairs.size()];
    std::copy(pairs.begin(), pairs.end(), vertices);
  }
  return true;
}

QVRFyrPolygon* QVRFyrPolygon::CreateSubPolygon(int n, const int* triangles) const {
  QVRGeoFactory* factory = GetFactory();
  if (!factory || n < 1 || !triangles) return nullptr;
  std::vector<int> kept;
  std::unordered_set<int> seen;
  int highest = 0;
  for (int k = 0; k < n; ++k) {
    const int t = triangles[k];
    if (!m_store->IsTriangle(t)) return nullptr;
    // A repeated number is dropped: 4, 4, 7 keeps 4 and 7.
    if (!seen.insert(t).second) continue;
    kept.push_back(t);
    for (int corner : m_store->Corners(t)) highest = std::max(highest, corner);
  }
  // Points 1..highest keep their numbers; those no kept triangle uses are removed afterwards.
  std::vector<double> xyz(3 * static_cast<size_t>(highest), 0.0);
  std::vector<unsigned char> used(highest, 0);
  std::vector<int> indices;
  indices.reserve(3 * kept.size());
  for (int t : kept)
    for (int corner : m_store->Corners(t)) {
      // Point numbers start at 1, the index array at 0.
      indices.push_back(corner - 1);
      used[corner - 1] = 1;
    }
  for (int p = 1; p <= highest; ++p)
    if (used[p - 1]) m_store->Position(p).GetCoord(&xyz[3 * (p - 1)]);
  // The input is fully checked by now, so a refused call leaves no half-built polygon in the
  // factory.
  QVRFyrPolygon* sub = factory->CreateFyrPolygon();
  sub->SetVertexAndTriangleArrays(highest, xyz.data(), static_cast<int>(kept.size()), indices.data());
  for (int p = 1; p <= highest; ++p)
    if (!used[p - 1]) sub->m_store->RemovePoint(p);
  return sub;
}
