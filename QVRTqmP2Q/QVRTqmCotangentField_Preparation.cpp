// Edits that prepare a polygon for a field solve: border listing, edge splits between
// differently valued constraints and centre-vertex fans.

#include "QVRTqmCotangentField.h"

#include "QVRTqmP2QConstraint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"

#include <unordered_map>

namespace {

// Disposes of a border set through the factory that the polygon names.
void DisposeBorders(QVRFyrPolygon* polygon, QVRFyrSetOfScans* borders) {
  if (!borders) return;
  if (QVRGeoFactory* factory = polygon->GetFactory(1, 8)) factory->Remove(borders, 1);
}

// Vertex numbers of a border scan; false when the scan is missing or has no point.
bool ReadScan(QVRFyrPolygon* polygon, QVRFyrScan* scan, QVRRawCollint& vertices) {
  vertices.RemoveAll();
  int count = 0;
  int* points = nullptr;
  // The points array belongs to this function after the call, so it is released on the failing
  // path too, where a count below 1 may still come with an array.
  if (!scan || !scan->GetPoints(count, points) || count < 1) {
    delete[] points;
    return false;
  }
  vertices.Reserve(count);
  for (int i = 0; i < count; ++i) vertices.Append(polygon->GetVertexOfPoint(points[i]));
  delete[] points;
  return true;
}

}  // namespace

// Gives one vertex list per border scan, all or nothing: a single unreadable scan empties the
// result and returns 1. A polygon without a border set is no error and yields no loops.
int QVRTqmCotangentField::ReadBorderLoops(std::vector<QVRRawCollint>& loops) const {
  loops.clear();
  if (!m_polygon) return 1;
  QVRFyrSetOfScans* borders = m_polygon->GetBorders();
  if (!borders) return 0;
  loops.resize(borders->GetNbScans());
  for (int i = 1; i <= borders->GetNbScans(); ++i) {
    if (!ReadScan(m_polygon, borders->GetScan(i), loops[i - 1])) {
      loops.clear();
      DisposeBorders(m_polygon, borders);
      return 1;
    }
  }
  DisposeBorders(m_polygon, borders);
  return 0;
}

// Flattens the loops into one list with -1 between them: 1, 2, 3 and 7, 8 become 1, 2, 3, -1, 7, 8
// with a count of 2. Without borders loopCount is left untouched, so the caller must initialise
// it.
int QVRTqmCotangentField::ListBorders(QVRRawCollint& loops, int& loopCount) const {
  loops.RemoveAll();
  std::vector<QVRRawCollint> read;
  if (ReadBorderLoops(read) != 0) return 1;
  if (read.empty()) return 0;
  loopCount = static_cast<int>(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    if (i > 0) loops.Append(-1);
    loops.Append(read[i]);
  }
  return 0;
}

// Puts a new vertex in the middle of edges whose two ends are fixed by different constraints at
// different values, so that the change of value gets a free vertex to pass through. Two
// constraints that both hold 1.0 leave their common edges whole.
int QVRTqmCotangentField::SplitConstraintEdges(const QVRRawCollint& fixed, const std::unordered_set<int>& fixedSet,
                                               const QVRListPtrQVRTqmP2QConstraint& constraints,
                                               QVRRawCollint& splitTriangles) {
  if (!m_polygon) return 0;
  // Vertex -> position and value of the first non-null constraint holding it.
  std::unordered_map<int, std::pair<int, double>> owner;
  for (int i = 1; i <= constraints.Size(); ++i) {
    const QVRTqmP2QConstraint* c = constraints[i];
    const QVRRawCollint* list = nullptr;
    if (!c || c->GetVerticesNum(list) == 0) continue;
    // Inserting does not overwrite, so a vertex listed by several constraints keeps the first
    // one's position and value.
    for (int v : list->Vector()) owner.emplace(v, std::make_pair(i, c->GetValue()));
  }
  QVRRawCollint ring;
  const QVRRawCollint order = fixed;
  for (int a : order.Vector()) {
    // The ring is read anew for each vertex because earlier splits change it: once a-b is split, b
    // has the midpoint as neighbour instead of a, and the edge is not split again from the other
    // end.
    if (!ReadRing(a, ring)) return 1;
    const auto ownerA = owner.find(a);
    if (ownerA == owner.end()) continue;
    for (int j = 2; j <= ring.Size(); ++j) {
      const int b = ring[j];
      if (!fixedSet.count(b)) continue;
      const auto ownerB = owner.find(b);
      if (ownerB == owner.end() || ownerA->second.first == ownerB->second.first ||
          ownerA->second.second == ownerB->second.second)
        continue;
      SplitEdge(a, b, splitTriangles);
    }
  }
  return 0;
}

void QVRTqmCotangentField::SplitEdge(int a, int b, QVRRawCollint& splitTriangles) {
  int t[2] = {0, 0};
  // Both triangle numbers are fetched before anything is removed, since the edge loses its
  // triangles during the loop. Each triangle a, b, c becomes a, m, c and m, c, b, so an inner edge
  // adds four triangles and a border edge two.
  m_polygon->GetTrianglesAroundEdge(a, b, t[0], t[1]);
  if (t[0] == 0 && t[1] == 0) return;
  float pa[3] = {0.0f, 0.0f, 0.0f}, pb[3] = {0.0f, 0.0f, 0.0f};
  m_polygon->GetVertexCoordinatesFloat(a, pa);
  m_polygon->GetVertexCoordinatesFloat(b, pb);
  const float mid[3] = {(pa[0] + pb[0]) / 2.0f, (pa[1] + pb[1]) / 2.0f, (pa[2] + pb[2]) / 2.0f};
  const int m = m_polygon->GetVertexOfPoint(m_polygon->AddFloatPoint(mid));
  for (int side = 0; side < 2; ++side) {
    if (t[side] == 0) continue;
    int corners[3];
    if (!m_polygon->GetTriangle(t[side], corners)) return;
    int c = 0, found = 0;
    for (int k = 0; k < 3; ++k) {
      if (corners[k] == a || corners[k] == b)
        ++found;
      else
        c = corners[k];
    }
    if (found != 2 || c == 0) return;
    // The two halves do not share the orientation of their common side; the field vectors
    // correct the iso direction of split triangles with the polygon's triangle flag.
    m_polygon->RemoveTriangle(t[side]);
    splitTriangles.Append(m_polygon->AddTriangle(a, m, c));
    m_polygon->Refresh();
    splitTriangles.Append(m_polygon->AddTriangle(m, c, b));
    m_polygon->Refresh();
  }
}

// Closes a loop with triangles around a new vertex at the mean of the given points, whose
// coordinates are packed as x, y, z triples. New vertices and triangles are appended, so earlier
// entries in both lists survive.
int QVRTqmCotangentField::FanFill(QVRRawCollint& loop, int pointCount, const float* coordinates,
                                  QVRRawCollint& fillVertices, QVRRawCollint& fillTriangles) {
  if (!m_polygon || pointCount < 1 || !coordinates) return 1;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < pointCount; ++i)
    for (int k = 0; k < 3; ++k) centre[k] += coordinates[3 * i + k];
  for (int k = 0; k < 3; ++k) centre[k] /= static_cast<float>(pointCount);
  const int c = m_polygon->GetVertexOfPoint(m_polygon->AddFloatPoint(centre));
  fillVertices.Append(c);
  // A loop that repeats its first vertex at the end would give a triangle with two equal corners.
  // Here 4, 5, 6, 4 shrinks to 4, 5, 6, and the wrap to loop[1] supplies the closing side 6-4. The
  // caller's list is changed by this.
  loop.RemoveDuplicates();
  for (int i = 1; i <= loop.Size(); ++i) {
    const int next = i == loop.Size() ? loop[1] : loop[i + 1];
    const int t = m_polygon->AddTriangle(c, loop[i], next);
    if (t != 0) fillTriangles.Append(t);
  }
  m_polygon->Finalize();
  return 0;
}
