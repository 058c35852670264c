/*
 * Holds a body as one poly mesh with chosen vertices and lines of edges on it, and writes it to a
 * stream or rebuilds it from one. MakeFace has to come first, since the other two Make calls check
 * their numbers against its mesh. Writing replaces vertex numbers by ranks without gaps; reading
 * adds the points to a new mesh in the same order, so the ranks become its numbers. The converter
 * copies the live elements into an empty mesh.
 */
#include "QVRPolyBody.h"

#include <new>

#include "QVRIPolyMesh.h"
#include "QVRPWXStream.h"
#include "QVRPolyMeshImpl.h"
#include "QVRRefHolder.h"

namespace {

/// The live points of a mesh in number order, and each number's rank from 1 (0 when dead).
void Ranks(const QVRIPolyMesh& mesh, std::vector<int>& numbers, std::vector<int>& rank) {
  // One entry more than the highest number lets rank be indexed by vertex number: with 2 and 5
  // live, rank[2] is 1, rank[5] is 2 and the other entries are 0.
  rank.assign(mesh.GetMaxVertexNumber() + 1, 0);
  numbers.clear();
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v) {
    if (!mesh.IsAVertex(v)) continue;
    numbers.push_back(v);
    rank[v] = static_cast<int>(numbers.size());
  }
}

}  // namespace

// Indexed by mesh vertex number, this gives the rank Stream writes for that vertex.
std::vector<int> QVRPolyBody::StreamNumbers(const QVRIPolyMesh& mesh) {
  std::vector<int> numbers, rank;
  Ranks(mesh, numbers, rank);
  return rank;
}

QVRPolyBody* QVRPolyBody::NewNative(bool) { return new (std::nothrow) QVRPolyBody; }

QVRPolyBody::~QVRPolyBody() = default;

int QVRPolyBody::Release() {
  const int left = --m_refCount;
  if (left == 0) delete this;
  return left;
}

bool QVRPolyBody::MakeFace(QVRIPolyMesh* mesh) {
  // The mesh is set once; a second call fails, as the stored vertices and lines are numbers of the
  // first mesh.
  if (!mesh || m_mesh) return false;
  m_mesh = QVRRefHolder<QVRIPolyMesh>::Share(mesh);
  return true;
}

int QVRPolyBody::MakeFaceVertex(int vertex) {
  if (!m_mesh || !m_mesh->IsAVertex(vertex)) return 0;
  m_faceVertices.push_back(vertex);
  return static_cast<int>(m_faceVertices.size());
}

int QVRPolyBody::MakeFaceEdge(const std::vector<int>& line) {
  if (!m_mesh || line.size() < 2) return 0;
  // Every step of the line has to be a side of a triangle, and nothing is stored until all have
  // passed: 4, 7, 9 needs the edges 4-7 and 7-9, but not 9-4.
  for (size_t k = 0; k + 1 < line.size(); ++k) {
    int t1 = 0, t2 = 0;
    if (!m_mesh->GetTrianglesAroundEdge(line[k], line[k + 1], t1, t2) || (t1 == 0 && t2 == 0)) return 0;
  }
  m_faceEdges.push_back(line);
  return static_cast<int>(m_faceEdges.size());
}

int QVRPolyBody::Stream(QVRPWXStream& stream, const QVRPolyBody& body) {
  if (!body.m_mesh) return -1;
  const QVRIPolyMesh& mesh = *body.m_mesh.Get();
  std::vector<int> numbers, rank;
  Ranks(mesh, numbers, rank);
  // Points, triangles, face vertices and face edges go out in the order Unstream reads them, so
  // the two have to change together.
  stream.BeginItem(QVRPWXStream::kPolyBody, "");
  stream.PutU32(static_cast<std::uint32_t>(numbers.size()));
  for (int v : numbers) {
    QVRMathPoint p;
    mesh.GetVertexPosition(v, p);
    stream.PutF64(p.x());
    stream.PutF64(p.y());
    stream.PutF64(p.z());
  }
  // Corners are gathered before writing because the triangle count goes ahead of them.
  std::vector<int> corners;
  for (int t = 1; t <= mesh.GetMaxTriangleNumber(); ++t) {
    int c[3] = {0, 0, 0};
    if (!mesh.IsATriangle(t) || !mesh.GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) corners.push_back(rank[c[k]]);
  }
  stream.PutU32(static_cast<std::uint32_t>(corners.size() / 3));
  for (int c : corners) stream.PutI32(c);
  stream.PutU32(static_cast<std::uint32_t>(body.m_faceVertices.size()));
  for (int v : body.m_faceVertices) stream.PutI32(rank[v]);
  stream.PutU32(static_cast<std::uint32_t>(body.m_faceEdges.size()));
  for (const std::vector<int>& line : body.m_faceEdges) {
    stream.PutU32(static_cast<std::uint32_t>(line.size()));
    for (int v : line) stream.PutI32(rank[v]);
  }
  return 0;
}

QVRPolyBody* QVRPolyBody::Unstream(QVRPWXStream& stream) {
  std::uint32_t nPoints = 0, nTriangles = 0, nVertices = 0, nEdges = 0;
  if (!stream.ExpectItem(QVRPWXStream::kPolyBody, "") || !stream.GetCount(nPoints, 24)) return nullptr;
  const auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  if (!mesh) return nullptr;
  QVRRefHolder<QVRPolyBody> body;
  const auto fail = [&]() -> QVRPolyBody* {
    stream.Fail();
    return nullptr;
  };
  for (std::uint32_t i = 0; i < nPoints; ++i) {
    double c[3];
    if (!stream.GetF64(c[0]) || !stream.GetF64(c[1]) || !stream.GetF64(c[2])) return fail();
    mesh->AddVertex(QVRMathPoint(c[0], c[1], c[2]));
  }
  // Numbers in the stream are ranks from 1 to nPoints; testing r >= 1 first means the unsigned
  // cast only sees positive values.
  const auto point = [&](std::int32_t r) { return r >= 1 && static_cast<std::uint32_t>(r) <= nPoints; };
  if (!stream.GetCount(nTriangles, 12)) return fail();
  for (std::uint32_t t = 0; t < nTriangles; ++t) {
    std::int32_t c[3];
    if (!stream.GetI32(c[0]) || !stream.GetI32(c[1]) || !stream.GetI32(c[2])) return fail();
    if (!point(c[0]) || !point(c[1]) || !point(c[2]) || mesh->AddTriangle(c[0], c[1], c[2]) <= 0) return fail();
  }
  // The mesh has its points and triangles by now, which MakeFaceVertex and MakeFaceEdge need for
  // their checks.
  body = QVRRefHolder<QVRPolyBody>::Adopt(NewNative());
  if (!body || !body->MakeFace(mesh.Get())) return fail();
  if (!stream.GetCount(nVertices, 4)) return fail();
  for (std::uint32_t k = 0; k < nVertices; ++k) {
    std::int32_t v = 0;
    if (!stream.GetI32(v) || !point(v) || !body->MakeFaceVertex(v)) return fail();
  }
  if (!stream.GetCount(nEdges, 4)) return fail();
  for (std::uint32_t e = 0; e < nEdges; ++e) {
    std::uint32_t n = 0;
    if (!stream.GetCount(n, 4)) return fail();
    std::vector<int> line(n);
    for (int& v : line)
      if (!stream.GetI32(v) || !point(v)) return fail();
    // A line of fewer than two vertices, or with a step that is no triangle side, is refused here.
    if (!body->MakeFaceEdge(line)) return fail();
  }
  return body.Detach();
}

int QVRPolyBodyToPolyMeshConverter::Run(const QVRPolyBody* body, QVRIPolyMesh* mesh) {
  if (!body || !body->GetFaceMesh() || !mesh || mesh->GetNbVertices() > 0 || mesh->GetNbTriangles() > 0) return -1;
  const QVRIPolyMesh& face = *body->GetFaceMesh();
  std::vector<int> numbers, rank;
  Ranks(face, numbers, rank);
  // Maps each face vertex to the number AddVertex returned, since an emptied target may go on
  // numbering above 1 and ranks would then miss.
  std::vector<int> added(rank.size(), 0);
  for (int v : numbers) {
    QVRMathPoint p;
    face.GetVertexPosition(v, p);
    added[v] = mesh->AddVertex(p);
  }
  for (int t = 1; t <= face.GetMaxTriangleNumber(); ++t) {
    int c[3] = {0, 0, 0};
    if (!face.IsATriangle(t) || !face.GetTriangle(t, c)) continue;
    mesh->AddTriangle(added[c[0]], added[c[1]], added[c[2]]);
  }
  return 0;
}
