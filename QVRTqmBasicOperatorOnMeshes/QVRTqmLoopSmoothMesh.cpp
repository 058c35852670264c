#include "QVRTqmLoopSmoothMesh.h"

#include "QVRIPolyFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPWXError.h"
#include "QVRPWXOutput.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyFactoryRetriever.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// A component of this many triangles or fewer is dropped.
constexpr int kSmallComponent = 8;

QVRIPolyMesh* MeshAt(const QVRRawCollPV& list, int i) { return static_cast<QVRIPolyMesh*>(list[i]); }

long long EdgeKey(int a, int b) {
  const long long lo = std::min(a, b), hi = std::max(a, b);
  return (lo << 32) | hi;
}

bool HasNonFiniteVertex(const QVRIPolyMesh& mesh) {
  QVRMathPoint p;
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v)
    if (mesh.GetVertexPosition(v, p) && !p.IsFinite()) return true;
  return false;
}

// Whether `steps` Loop steps keep the triangle numbers of a mesh of `triangles` within int.
bool FitsInInt(long long triangles, int steps) {
  for (int k = 0; k < steps; ++k) {
    triangles *= 4;
    if (triangles > INT_MAX) return false;
  }
  return true;
}

// Vertex numbers of the live vertices of a mesh, in increasing number.
QVRRawCollint VertexList(const QVRIPolyMesh& mesh) {
  QVRRawCollint vertices;
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v)
    if (mesh.IsAVertex(v)) vertices.Append(v);
  return vertices;
}

QVRRawCollint TriangleList(const QVRIPolyMesh& mesh) {
  QVRRawCollint triangles;
  for (int t = 1; t <= mesh.GetMaxTriangleNumber(); ++t)
    if (mesh.IsATriangle(t)) triangles.Append(t);
  return triangles;
}

QVRMathPoint Position(const QVRIPolyMesh& mesh, int v) {
  QVRMathPoint p;
  mesh.GetVertexPosition(v, p);
  return p;
}

// Vertices of the border loops of a mesh.
std::unordered_set<int> HoleVertices(QVRIPolyMesh* mesh) {
  std::unordered_set<int> vertices;
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 1) return vertices;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    const QVRRawCollint& loop = holes.GetHole(h);
    for (int i = 1; i <= loop.Size(); ++i) vertices.insert(loop[i]);
  }
  return vertices;
}

// Appends the vertices and triangles of `source` to `target`; the components stay disjoint.
void AppendMesh(const QVRIPolyMesh& source, QVRIPolyMesh& target) {
  std::unordered_map<int, int> newNumber;
  const QVRRawCollint vertices = VertexList(source);
  for (int i = 1; i <= vertices.Size(); ++i) newNumber[vertices[i]] = target.AddVertex(Position(source, vertices[i]));
  const QVRRawCollint triangles = TriangleList(source);
  for (int i = 1; i <= triangles.Size(); ++i) {
    int c[3];
    source.GetTriangle(triangles[i], c);
    target.AddTriangle(newNumber[c[0]], newNumber[c[1]], newNumber[c[2]]);
  }
}

}  // namespace

QVRTqmLoopSmoothMesh::QVRTqmLoopSmoothMesh(QVRIPolyMesh* mesh) : m_input(mesh) {}

QVRTqmLoopSmoothMesh::QVRTqmLoopSmoothMesh(const QVRTqmLoopSmoothMesh& other)
    : m_input(other.m_input),
      m_result(other.m_result),
      m_polyFactory(other.m_polyFactory),
      m_components(other.m_components),
      m_subdividedComponents(other.m_subdividedComponents),
      m_freezeBoundaries(other.m_freezeBoundaries) {
  ShareComponents();
}

QVRTqmLoopSmoothMesh& QVRTqmLoopSmoothMesh::operator=(const QVRTqmLoopSmoothMesh& other) {
  if (this == &other) return *this;
  ReleaseComponents();
  m_input = other.m_input;
  m_result = other.m_result;
  m_polyFactory = other.m_polyFactory;
  m_components = other.m_components;
  m_subdividedComponents = other.m_subdividedComponents;
  m_freezeBoundaries = other.m_freezeBoundaries;
  ShareComponents();
  return *this;
}

QVRTqmLoopSmoothMesh::~QVRTqmLoopSmoothMesh() {
  ReleaseComponents();
  m_input = nullptr;
  m_result = nullptr;
  m_polyFactory = nullptr;
}

void QVRTqmLoopSmoothMesh::FreezeBoundaries(unsigned char freeze) { m_freezeBoundaries = freeze; }

void QVRTqmLoopSmoothMesh::ReleaseComponents() {
  for (QVRRawCollPV* list : {&m_components, &m_subdividedComponents}) {
    for (int i = 1; i <= list->Size(); ++i)
      if (QVRIPolyMesh* mesh = MeshAt(*list, i)) mesh->Release();
    list->RemoveAll();
  }
}

void QVRTqmLoopSmoothMesh::ShareComponents() {
  for (QVRRawCollPV* list : {&m_components, &m_subdividedComponents})
    for (int i = 1; i <= list->Size(); ++i)
      if (QVRIPolyMesh* mesh = MeshAt(*list, i)) mesh->AddRef();
}

long QVRTqmLoopSmoothMesh::Run(int steps) {
  ReleaseComponents();
  m_result = nullptr;
  if (!m_input) {
    QVRPWXOutput::GetOut() << "@@@@ QVRTqmLoopSmoothMesh: no mesh\n";
    return QVR_E_FAIL;
  }
  if (HasNonFiniteVertex(*m_input)) {
    QVRPWXOutput::GetOut() << "@@@@ QVRTqmLoopSmoothMesh: a vertex position is not finite\n";
    return QVR_E_FAIL;
  }
  if (!FitsInInt(m_input->GetNbTriangles(), steps)) {
    QVRPWXOutput::GetOut() << "@@@@ QVRTqmLoopSmoothMesh: " << steps << " steps make too many triangles\n";
    return QVR_E_FAIL;
  }
  try {
    if (!m_polyFactory) m_polyFactory = QVRPolyFactoryRetriever::GetPolyFactory();
    QVRIPolyMesh* input = m_input;
    if (CheckAndCleanComponent(input, m_components) != 0) return QVR_E_FAIL;
    for (int i = 1; i <= m_components.Size(); ++i) {
      QVRIPolyMesh* subdivided = loop_subdivide(MeshAt(m_components, i), steps);
      if (!subdivided) {
        QVRPWXOutput::GetOut() << "@@@@ QVRTqmLoopSmoothMesh: the subdivision of component " << i << " failed\n";
        ReleaseComponents();
        return QVR_E_FAIL;
      }
      m_subdividedComponents.Append(subdivided);
    }
    QVRIPolyMesh* result = nullptr;
    if (QVRFailed(m_polyFactory->CreatePolyMesh(result)) || !result) return QVR_E_FAIL;
    try {
      for (int i = 1; i <= m_subdividedComponents.Size(); ++i) AppendMesh(*MeshAt(m_subdividedComponents, i), *result);
    } catch (...) {
      m_polyFactory->DeletePolyMesh(result);
      throw;
    }
    m_result = result;
    return QVR_S_OK;
  } catch (const std::bad_alloc&) {
  } catch (const QVRError&) {
  }
  QVRPWXOutput::GetOut() << "@@@@ QVRTqmLoopSmoothMesh: no memory\n";
  ReleaseComponents();
  return QVR_E_FAIL;
}

int QVRTqmLoopSmoothMesh::CheckAndCleanComponent(QVRIPolyMesh*& mesh, QVRRawCollPV& components) {
  components.RemoveAll();
  if (!mesh) return 1;
  QVRPolyAttributeDomains* domains = new QVRPolyAttributeDomains();
  if (QVRFailed(QVRPolyMeshComponentOper(mesh, domains).Run())) {
    domains->Release();
    return 1;
  }
  for (int d = 1; d <= domains->GetNbDomains(); ++d) {
    const QVRRawCollint& triangles = domains->GetTrianglesFromDomain(d);
    if (triangles.Size() <= kSmallComponent) continue;
    QVRIPolyMesh* component = QVRPolyMeshImpl::New();
    QVRPolyMeshCopyOper copy;
    copy.ForceComputeVertexRange(1);
    if (copy.Run(mesh, triangles, component))
      components.Append(component);
    else
      component->Release();
  }
  domains->Release();
  return 0;
}

QVRIPolyMesh* QVRTqmLoopSmoothMesh::loop_subdivide(QVRIPolyMesh* mesh, int steps) {
  if (!m_polyFactory) return nullptr;
  if (steps < 1) return clone(mesh);
  QVRIPolyMesh* current = loop_subdivide(mesh);
  for (int k = 2; current && k <= steps; ++k) {
    QVRIPolyMesh* next = loop_subdivide(current);
    m_polyFactory->DeletePolyMesh(current);
    current = next;
  }
  return current;
}

QVRIPolyMesh* QVRTqmLoopSmoothMesh::clone(QVRIPolyMesh* mesh) {
  if (!m_polyFactory || !mesh) return nullptr;
  QVRIPolyMesh* copy = nullptr;
  if (QVRFailed(m_polyFactory->CreatePolyMesh(copy)) || !copy) return nullptr;
  AppendMesh(*mesh, *copy);
  return copy;
}

void QVRTqmLoopSmoothMesh::subdivide_interior_edge(QVRIPolyMesh* mesh, const int tri1[3], const int tri2[3],
                                                   QVRMathPoint& out) {
  auto in = [](const int tri[3], int v) { return tri[0] == v || tri[1] == v || tri[2] == v; };
  int o1 = 0, e1 = 0, e2 = 0, o2 = 0;
  for (int i = 0; i < 3 && !o1; ++i)
    if (!in(tri2, tri1[i])) {
      o1 = tri1[i];
      e1 = tri1[(i + 1) % 3];
      e2 = tri1[(i + 2) % 3];
    }
  for (int i = 0; i < 3 && !o2; ++i)
    if (tri2[i] != e1 && tri2[i] != e2) o2 = tri2[i];
  out = (Position(*mesh, e1) + Position(*mesh, e2)) * (3.0 / 8.0) +
        (Position(*mesh, o1) + Position(*mesh, o2)) * (1.0 / 8.0);
}

void QVRTqmLoopSmoothMesh::subdivide_boundary_edge(QVRIPolyMesh* mesh, int vertex1, int vertex2, QVRMathPoint& out) {
  out = (Position(*mesh, vertex1) + Position(*mesh, vertex2)) * 0.5;
}

namespace {

// Number of corners the two sorted triples share.
int SharedCorners(const int a[3], const int b[3]) {
  int shared = 0;
  for (int i = 0; i < 3; ++i)
    if (a[i] == b[0] || a[i] == b[1] || a[i] == b[2]) ++shared;
  return shared;
}

}  // namespace

QVRIPolyMesh* QVRTqmLoopSmoothMesh::loop_subdivide(QVRIPolyMesh* mesh) {
  if (!m_polyFactory || !mesh) return nullptr;
  const QVRRawCollint vertices = VertexList(*mesh);
  const QVRRawCollint triangles = TriangleList(*mesh);
  std::unordered_set<int> frozen;
  if (m_freezeBoundaries) frozen = HoleVertices(mesh);

  QVRIPolyMesh* next = nullptr;
  if (QVRFailed(m_polyFactory->CreatePolyMesh(next)) || !next) return nullptr;
  std::unordered_map<int, int> newNumber;  // old vertex -> its vertex in the new mesh
  for (int i = 1; i <= vertices.Size(); ++i) newNumber[vertices[i]] = next->AddVertex(Position(*mesh, vertices[i]));

  // Edge points, each made once and shared by the two triangles of its edge.
  std::unordered_map<long long, int> edgePoint;
  auto edgePointOf = [&](int e1, int e2, int opposite) {
    auto [it, added] = edgePoint.emplace(EdgeKey(e1, e2), 0);
    if (!added) return it->second;
    QVRMathPoint p;
    int t1 = 0, t2 = 0;
    int tri1[3] = {0, 0, 0}, tri2[3] = {0, 0, 0};
    // A side with no triangle (a border edge) or an edge joining a corner to itself: the midpoint.
    if (e1 == e2 || !mesh->GetTrianglesAroundEdge(e1, e2, t1, t2) || t1 == 0 || t2 == 0 ||
        !mesh->GetTriangle(t1, tri1) || !mesh->GetTriangle(t2, tri2)) {
      subdivide_boundary_edge(mesh, e1, e2, p);
    } else {
      std::sort(tri1, tri1 + 3);
      std::sort(tri2, tri2 + 3);
      const int shared = SharedCorners(tri1, tri2);
      if (shared == 3)
        p = (Position(*mesh, e1) + Position(*mesh, e2)) * (3.0 / 8.0) + Position(*mesh, opposite) * 0.25;
      else if (shared == 2)
        subdivide_interior_edge(mesh, tri1, tri2, p);
      else
        subdivide_boundary_edge(mesh, e1, e2, p);
    }
    it->second = next->AddVertex(p);
    return it->second;
  };
  for (int i = 1; i <= triangles.Size(); ++i) {
    int c[3];
    mesh->GetTriangle(triangles[i], c);
    const int mab = edgePointOf(c[0], c[1], c[2]);
    const int mbc = edgePointOf(c[1], c[2], c[0]);
    const int mca = edgePointOf(c[2], c[0], c[1]);
    const int a = newNumber[c[0]], b = newNumber[c[1]], cc = newNumber[c[2]];
    next->AddTriangle(mab, mbc, mca);
    next->AddTriangle(a, mab, mca);
    next->AddTriangle(b, mbc, mab);
    next->AddTriangle(cc, mca, mbc);
  }

  // Old vertices: the interior mask, also at the border (frozen border vertices stay).
  QVRRawCollint neighbours;
  for (int i = 1; i <= vertices.Size(); ++i) {
    const int v = vertices[i];
    if (frozen.count(v)) continue;
    mesh->GetVertexNeighbours(v, neighbours);
    QVRMathPoint sum;
    int n = 0;
    for (int j = 1; j <= neighbours.Size(); ++j) {
      if (!newNumber.count(neighbours[j])) {
        QVRPWXOutput::GetOut() << "   v_idx[j] = " << neighbours[j] << "\n";
        continue;
      }
      sum += Position(*mesh, neighbours[j]);
      ++n;
    }
    if (n == 0) continue;  // an isolated vertex has no mask
    const double beta = n == 3 ? 3.0 / 16.0 : 3.0 / (8.0 * n);
    next->SetVertexPosition(newNumber[v], Position(*mesh, v) * (1.0 - n * beta) + sum * beta);
  }
  return next;
}
