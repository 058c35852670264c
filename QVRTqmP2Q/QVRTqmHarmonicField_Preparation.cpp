// Preparation of the field mesh: holes finder, clean-up of broken fans, border listing, edge
// splits between differently valued constraints and hole closing.

#include "QVRTqmHarmonicField.h"

#include "QVRTqmCotangentField.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmFilledHoleFailure.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXDebug.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <string>
#include <vector>


namespace {

// Old number -> new number (0 for a dead one) of the compaction of `bound` numbers.
std::vector<int> CompactionMap(int bound, bool (*alive)(const QVRFyrPolygon*, int), const QVRFyrPolygon* polygon) {
  std::vector<int> map(bound + 1, 0);
  int next = 0;
  for (int k = 1; k <= bound; ++k)
    if (alive(polygon, k)) map[k] = ++next;
  return map;
}

bool PointAlive(const QVRFyrPolygon* polygon, int p) { return polygon->GetVertexOfPoint(p) == p; }
bool TriangleAlive(const QVRFyrPolygon* polygon, int t) { return polygon->IsATriangle(t); }

int Mapped(const std::vector<int>& map, int number) {
  return number > 0 && number < static_cast<int>(map.size()) ? map[number] : number;
}

// Renumbers a list in place; entries whose element is gone are dropped, -1 separators kept.
void RemapList(QVRRawCollint& list, const std::vector<int>& map) {
  QVRRawCollint kept;
  kept.Reserve(list.Size());
  for (int n : list.Vector()) {
    const int m = n == -1 ? -1 : Mapped(map, n);
    if (m != 0) kept.Append(m);
  }
  list.Swap(kept);
}

// Distinct corners other than v of the triangles around v: the neighbours the polygon lists.
// `seenBy[w]` is the last vertex that counted w; no vertex counts twice.
int NeighbourCount(const QVRFyrPolygon* polygon, int v, const QVRRawCollint& triangles, std::vector<int>& seenBy) {
  int count = 0;
  for (int t : triangles.Vector()) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    for (int w : c) {
      if (w == v) continue;
      if (w >= static_cast<int>(seenBy.size())) seenBy.resize(w + 1, 0);
      if (seenBy[w] == v) continue;
      seenBy[w] = v;
      ++count;
    }
  }
  return count;
}

}  // namespace

void QVRTqmHarmonicField::FindHoles() {
  QVRPolyGetHolesOper finder(m_polyMesh.Get());
  if (finder.Run() < 0 || finder.GetNbHoles() < 1) return;
  const int n = finder.GetNbHoles();
  m_holeMap.reset(new QVRMapOfIntToInt(n));
  m_holes.assign(n, QVRRawCollint());
  for (int i = 1; i <= n; ++i) {
    m_holes[i - 1] = finder.GetHole(i);
    for (int v : m_holes[i - 1].Vector()) m_holeMap->Insert(v, i);
  }
}

void QVRTqmHarmonicField::CompactPolygon() {
  const bool gaps = m_polygon->GetNbPoints(false) != m_polygon->GetNbPoints(true) ||
                    m_polygon->GetNbTriangles(false) != m_polygon->GetNbTriangles(true);
  std::vector<int> vertexMap, triangleMap;
  if (gaps) {
    vertexMap = CompactionMap(m_polygon->GetNbPoints(true), PointAlive, m_polygon);
    triangleMap = CompactionMap(m_polygon->GetNbTriangles(true), TriangleAlive, m_polygon);
  }
  m_polygon->Compact();
  if (gaps) Renumber(vertexMap, triangleMap);
}

void QVRTqmHarmonicField::Renumber(const std::vector<int>& vertexMap, const std::vector<int>& triangleMap) {
  // Constrained vertices are never removed, but stay in step with their values.
  QVRRawCollint vertices;
  QVRRawColldouble values;
  for (int i = 1; i <= m_constrainedVertices.Size(); ++i) {
    const int m = Mapped(vertexMap, m_constrainedVertices[i]);
    if (m == 0) continue;
    vertices.Append(m);
    if (i <= m_constrainedValues.Size()) values.Append(m_constrainedValues[i]);
  }
  m_constrainedVertices.Swap(vertices);
  m_constrainedValues.Swap(values);
  m_constrainedSet = std::unordered_set<int>(m_constrainedVertices.Vector().begin(), m_constrainedVertices.Vector().end());
  if (m_constraints) {
    for (int i = 1; i <= m_constraints->Size(); ++i) {
      QVRTqmP2QConstraint* c = (*m_constraints)[i];
      const QVRRawCollint* list = nullptr;
      const int count = c ? c->GetVerticesNum(list) : 0;
      for (int k = 1; k <= count; ++k) {
        const int m = Mapped(vertexMap, (*list)[k]);
        if (m != 0) c->ReplaceVertexNum(k, m);
      }
    }
  }
  if (m_holeMap) {
    m_holeMap->RemoveAll();
    for (size_t h = 0; h < m_holes.size(); ++h) {
      RemapList(m_holes[h], vertexMap);
      for (int v : m_holes[h].Vector()) m_holeMap->Insert(v, static_cast<int>(h) + 1);
    }
  }
  RemapList(m_initialLoops, vertexMap);
  RemapList(m_fillVertices, vertexMap);
  for (QVRRawCollint& border : m_closedBorders) RemapList(border, vertexMap);
  RemapList(m_fillTriangles, triangleMap);
  RemapList(m_densificationTriangles, triangleMap);
}

void QVRTqmHarmonicField::FindBrokenFans(QVRRawCollint& removedVertices, QVRRawCollint& removedTriangles) const {
  // Vertices of the constraint records are kept like the constrained ones; numbers that are no
  // polygon vertex keep nothing.
  std::vector<unsigned char> kept(m_polygon->GetMaxVertexNumber() + 1, 0);
  auto keep = [&kept](int v) {
    if (v >= 0 && v < static_cast<int>(kept.size())) kept[v] = 1;
  };
  for (int v : m_constrainedSet) keep(v);
  if (m_constraints) {
    for (int i = 1; i <= m_constraints->Size(); ++i) {
      const QVRTqmP2QConstraint* c = (*m_constraints)[i];
      const QVRRawCollint* list = nullptr;
      if (c && c->GetVerticesNum(list) > 0)
        for (int v : list->Vector()) keep(v);
    }
  }
  int count = 0;
  int* vertices = nullptr;
  m_polygon->GetVertices(count, vertices);
  QVRRawCollint triangles;
  std::vector<int> seenBy(m_polygon->GetMaxVertexNumber() + 1, 0);
  for (int i = 0; i < count; ++i) {
    const int v = vertices[i];
    if (kept[v]) continue;
    m_polygon->GetTrianglesAroundVertex(v, triangles);
    // Fewer triangles than neighbours minus one: the fan is broken in at least two places.
    if (triangles.Size() < NeighbourCount(m_polygon, v, triangles, seenBy) - 1) {
      removedVertices.Append(v);
      removedTriangles.Append(triangles);
    }
  }
  delete[] vertices;
}

void QVRTqmHarmonicField::RemoveNonManifoldVertices() {
  QVRTqmPolygonSession session(m_polygon);
  QVRRawCollint removedVertices, removedTriangles;
  // On a manifold polygon every fan is one: its triangles join all its neighbours.
  if (!m_knownManifold) FindBrokenFans(removedVertices, removedTriangles);
  removedVertices.RemoveDuplicates();
  removedTriangles.RemoveDuplicates();
  for (int v : removedVertices.Vector()) m_polygon->RemoveVertex(v);
  for (int t : removedTriangles.Vector()) m_polygon->RemoveTriangle(t);
  m_polygon->Refresh();
  CompactPolygon();
  QVRPWXDebug::NoShow();
  m_polygon->SetShowMode(8);
  QVRPWXDebug::Show(m_polygon);
  m_polygon->Complete();
}

int QVRTqmHarmonicField::ComputeVertexOnBoundary(QVRRawCollint& loops) {
  return m_field->ListBorders(loops, m_openLoopCount);
}

int QVRTqmHarmonicField::DensificationOfMesh() {
  if (!m_polygon || !m_constraints) return 0;
  if (m_field->SplitConstraintEdges(m_constrainedVertices, m_constrainedSet, *m_constraints,
                                    m_densificationTriangles) != 0)
    return 1;
  m_polygon->Refresh();
  CompactPolygon();
  return 0;
}

void QVRTqmHarmonicField::ClosedPolygone() {
  if (!m_polygon || !m_polyMesh) return;
  // Every loop must give its points before any is closed. They are all read first, so that the
  // fills, which add elements, cannot leave a later loop's numbers stale.
  std::vector<QVRRawCollint> loops;
  if (m_field->ReadBorderLoops(loops) != 0 || loops.empty()) return;
  const int n = static_cast<int>(loops.size());
  m_borderCount = n;
  // A single border is the polygon's outline: nothing is closed.
  if (n < 2) return;
  m_closedBorderCount = 0;
  m_closedBorders.assign(n, QVRRawCollint());
  m_closedBorderCoordinates.RemoveAll();
  for (const QVRRawCollint& points : loops) CloseLoop(points);
  CompactPolygon();
  if (m_discardHoleFill) {
    m_closedBorderCount = 0;
    m_closedBorders.clear();
  }
}

void QVRTqmHarmonicField::CloseLoop(const QVRRawCollint& points) {
  QVRRawCollint loop;
  std::vector<float> coordinates;
  for (int v : points.Vector()) {
    // A loop through a constrained vertex stays open.
    if (IsConstrained(v)) return;
    float p[3] = {0.0f, 0.0f, 0.0f};
    m_polygon->GetVertexCoordinatesFloat(v, p);
    loop.Append(v);
    coordinates.insert(coordinates.end(), p, p + 3);
  }
  m_closedBorders[m_closedBorderCount++] = loop;
  const int pointCount = points.Size();
  int result = 0;
  // A border loop repeats its first vertex at its end: the size that counts is without it.
  QVRRawCollint distinct = loop;
  distinct.RemoveDuplicates();
  if (m_holeFillingMode == 1 || distinct.Size() < 9)
    result = FillHole(loop, pointCount, coordinates.data());
  else if (m_holeFillingMode == 2)
    result = FillHoleWithFillHoleOper(loop, pointCount, coordinates.data());
  else if ((result = FillHoleWithOneHoleFiller(loop)) != 0)
    result = FillHoleWithFillHoleOper(loop, pointCount, coordinates.data());
  if (result != 0) return;
  for (int v : loop.Vector()) {
    double xyz[3] = {0.0, 0.0, 0.0};
    m_polygon->GetVertexCoordinates(v, xyz);
    m_closedBorderCoordinates.Append(xyz[0]);
    m_closedBorderCoordinates.Append(xyz[1]);
    m_closedBorderCoordinates.Append(xyz[2]);
  }
  m_closedBorderCoordinates.Append(m_separator);
}

int QVRTqmHarmonicField::FillHole(QVRRawCollint& loop, int pointCount, float* coordinates) {
  if (!m_polygon) return 1;
  if (m_field->FanFill(loop, pointCount, coordinates, m_fillVertices, m_fillTriangles) != 0) return 1;
  CompactPolygon();
  m_polygon->Refresh();
  return 0;
}

int QVRTqmHarmonicField::FillHoleWithFillHoleOper(QVRRawCollint& loop, int pointCount, float* coordinates) {
  if (!m_polyMesh) return 1;
  const int oldVertexBound = m_polyMesh->GetMaxVertexNumber();
  const int oldTriangleBound = m_polyMesh->GetMaxTriangleNumber();
  const int result = QVRTqmGuardedCall(-1, [&] {
    QVRPolyFillHoleOper filler;
    filler.SetMesh(m_polyMesh.Get());
    return filler.Run(loop);
  });
  const int newVertexBound = m_polyMesh->GetMaxVertexNumber();
  const int newTriangleBound = m_polyMesh->GetMaxTriangleNumber();
  if (result >= 0 && newTriangleBound > oldTriangleBound) {
    for (int v = oldVertexBound + 1; v <= newVertexBound; ++v)
      if (m_polyMesh->IsAVertex(v)) m_fillVertices.Append(v);
    for (int t = oldTriangleBound + 1; t <= newTriangleBound; ++t)
      if (m_polyMesh->IsATriangle(t)) m_fillTriangles.Append(t);
    return 0;
  }
  // Whatever a failed fill left behind goes before the fan replaces it.
  for (int t = oldTriangleBound + 1; t <= newTriangleBound; ++t) m_polyMesh->RemoveTriangle(t, 0);
  for (int v = oldVertexBound + 1; v <= newVertexBound; ++v) m_polygon->RemoveVertex(v);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Echec de QVRPolyFillHoleOper ==================== " << "\n";
  FillHole(loop, pointCount, coordinates);
  return 0;
}

// The hole through a band of two rings and the polygon hole filler; the patch is welded into the
// polygon along the loop and its new elements become fill elements. A fill that leaves the hole
// open or broken is taken back and fails, so that the imported operator gets the hole.
int QVRTqmHarmonicField::FillHoleWithOneHoleFiller(QVRRawCollint& loop) {
  QVRGeoFactory* factory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!m_polygon || !factory) return 1;
  QVRFyrPolygon* patch = nullptr;
  QVRMathPoint centre;
  double factor = 1.0;
  {
    QVRTqmExtractNRingFromBorder extractor(factory, m_polygon, loop);
    extractor.SetNRing(2);
    if (extractor.Run() != 0) return 1;
    QVRTqmFactoryObjectGuard<QVRFyrPolygon> band(factory, extractor.GetPolygon(), 0);
    if (!band) return 1;
    RemoveNonManifoldVertices_(factory, band.Get());
    // The band is filled at the scale its tolerances are made for, and the patch brought back.
    factor = QVRTqmUnitScaleOf(band.Get(), factory->GetResolution(0), centre);
    QVRTqmScalePolygon(band.Get(), centre, factor);
    QVRTqmFillOneHole filler(factory, band.Get(), m_configuration);
    if (filler.Run() != 0 || !filler.GetHolePolygon()) return 1;
    if (QVRFyrPolygon* filled = filler.GetPolygon()) factory->Remove(filled, 0);
    patch = filler.GetHolePolygon();
  }
  QVRTqmScalePolygon(patch, centre, 1.0 / factor);
  const int firstVertex = m_fillVertices.Size(), firstTriangle = m_fillTriangles.Size();
  MergePolygonAlongBorder_(m_polygon, loop, patch, m_fillVertices, m_fillTriangles);
  factory->Remove(patch, 0);
  std::vector<int> triangles, vertices;
  for (int k = firstTriangle + 1; k <= m_fillTriangles.Size(); ++k) triangles.push_back(m_fillTriangles[k]);
  for (int k = firstVertex + 1; k <= m_fillVertices.Size(); ++k) vertices.push_back(m_fillVertices[k]);
  const std::string why = QVRTqmFilledHoleFailure(m_polygon, loop, triangles, vertices);
  if (why.empty()) return 0;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Fill of the hole taken back: " << why << "\n";
  // The merge added its elements after every older number: removing them keeps the others.
  for (int t : triangles) m_polygon->RemoveTriangle(t);
  for (int v : vertices) m_polygon->RemoveVertex(v);
  m_fillTriangles.SetSize(firstTriangle);
  m_fillVertices.SetSize(firstVertex);
  CompactPolygon();
  m_polygon->Refresh();
  return 1;
}
