/*
 * Adds a vertex at a given point to the border of a mesh by splitting the nearest suitable border
 * edge and rebuilding its face with the two halves. Choosing the edge and creating the vertex and
 * halves come before the old face is touched, so a failure up to there leaves it in place. If the
 * new face cannot be created, the additions are withdrawn and a face is made again from the old
 * loop.
 */
#include "QVRTqmBorderEdgeCut.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRDylVertex.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

bool QVRTqmBorderEdgeCut::Run(QVRDylMesh* mesh, const QVRMathPoint& point) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (!mesh || !mesh->GetEdges(edges) || !edges) return false;
  constexpr double kInner = 0.02;  // share of the edge's length kept clear at each end
  QVRDylEdge* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || !e->IsOnBorder() || !e->GetStartVertex() || !e->GetEndVertex()) continue;
    const QVRMathPoint a = e->GetStartVertex()->GetPoint(), b = e->GetEndVertex()->GetPoint();
    const QVRMathVector ab = b - a;
    const double length2 = ab.Dot(ab);
    if (length2 <= 0.0) continue;
    // t is the foot of the point along the edge, 0 at a and 1 at b. For an edge of length 10 the
    // foot must fall between 0.2 and 9.8, and the point may be no farther than 10 from the edge.
    const double t = (point - a).Dot(ab) / length2;
    if (t < kInner || t > 1.0 - kInner) continue;
    const double d = (point - (a + ab * t)).Norm();
    if (d < best && d * d <= length2) best = d, nearest = e;
  }
  if (!nearest) return false;
  QVRDylFace* face = nearest->GetFirstFace() ? nearest->GetFirstFace() : nearest->GetSecondFace();
  QVRListPtrQVRDylEdge* loop = nullptr;
  if (!face || !face->GetEdges(loop) || !loop) return false;
  // A copy, since the old face is removed before its edge order is used to rebuild it.
  const std::vector<QVRDylEdge*> was = loop->Vector();
  const auto at = std::find(was.begin(), was.end(), nearest);
  if (at == was.end()) return false;
  const QVRMathVector normal = NormalFace(face);
  // The corner shared with the edge before the cut one comes first.
  const size_t k = static_cast<size_t>(at - was.begin());
  // With the cut edge at index 0 of 4 this wraps round to index 3.
  QVRDylEdge* before = was[(k + was.size() - 1) % was.size()];
  QVRDylVertex* first = nearest->GetStartVertex();
  QVRDylVertex* second = nearest->GetEndVertex();
  if (before->GetStartVertex() != first && before->GetEndVertex() != first) std::swap(first, second);
  QVRDylVertex* added = mesh->CreateVertex(point);
  if (!added) return false;
  QVRDylEdge* one = mesh->CreateEdge(first, added);
  QVRDylEdge* two = mesh->CreateEdge(added, second);
  auto undo = [&] {
    if (one) mesh->RemoveEdge(one);
    if (two) mesh->RemoveEdge(two);
    mesh->RemoveVertex(added);
  };
  if (!one || !two) {
    undo();
    return false;
  }
  QVRListPtrQVRDylEdge cut;
  for (QVRDylEdge* e : was) {
    if (e != nearest) {
      cut.Append(e);
      continue;
    }
    cut.Append(one);
    cut.Append(two);
  }
  mesh->RemoveFace(face);
  QVRDylFace* made = mesh->CreateFace(cut);
  if (made && NormalFace(made).Dot(normal) <= 0.0) mesh->RemoveFace(made);
  if (!made) {
    undo();
    QVRListPtrQVRDylEdge again;
    for (QVRDylEdge* e : was) again.Append(e);
    mesh->CreateFace(again);
    return false;
  }
  mesh->RemoveEdge(nearest);
  return true;
}

