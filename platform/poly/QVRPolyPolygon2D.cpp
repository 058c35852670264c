/*
 * Checks and edits the three lists of a planar polygon, in which bars and faces name vertices by
 * number. Callers count from 1 and the vectors from 0, hence the k - 1 in the accessors. Taking
 * out a vertex therefore rewrites all three lists: its bars go, the faces round it are fused by
 * dropping the sides that met there, and higher numbers move down by one. Faces are matched while
 * they still carry the old numbers and are renumbered last.
 */
#include "QVRPolyPolygon2D.h"

#include <algorithm>
#include <map>

int QVRPolyPolygon2D::AddBar(int first, int second, int tag) {
  if (first < 1 || second < 1 || first > GetNbVertices() || second > GetNbVertices() || first == second) return 0;
  m_bars.push_back({first, second, tag});
  return GetNbBars();
}

bool QVRPolyPolygon2D::GetBar(int k, int& first, int& second, int& tag) const {
  if (k < 1 || k > GetNbBars()) return false;
  first = m_bars[k - 1].first, second = m_bars[k - 1].second, tag = m_bars[k - 1].tag;
  return true;
}

bool QVRPolyPolygon2D::GetFace(int k, Face& out) const {
  if (k < 1 || k > GetNbFaces()) return false;
  out = m_faces[k - 1];
  return true;
}

namespace {

bool Holds(const QVRPolyPolygon2D::Face& face, int k) {
  for (const auto& s : face.sides)
    if (s.first == k || s.second == k) return true;
  return std::find(face.freeVertices.begin(), face.freeVertices.end(), k) != face.freeVertices.end();
}

// The faces around k as one face, or false when the sides left do not close into loops.
bool MergeAround(const std::vector<QVRPolyPolygon2D::Face>& faces, const std::vector<int>& around, int k,
                 QVRPolyPolygon2D::Face& merged) {
  // Each kept side adds 1 at its start and takes 1 at its end, so closed loops leave 0 everywhere.
  // With triangles (5,1,2), (5,2,3), (5,3,1) round 5 the sides (1,2), (2,3), (3,1) stay and
  // balance; without the last triangle, 1 ends at +1 and 3 at -1.
  std::map<int, int> balance;  // out-degree minus in-degree
  std::vector<int> loose;
  for (int f : around) {
    for (const auto& s : faces[f].sides) {
      if (s.first == k || s.second == k) {
        loose.push_back(s.first == k ? s.second : s.first);
        continue;
      }
      merged.sides.push_back(s);
      ++balance[s.first];
      --balance[s.second];
    }
    for (int v : faces[f].freeVertices)
      if (v != k) merged.freeVertices.push_back(v);
  }
  for (const auto& b : balance)
    if (b.second != 0) return false;
  // Without sides the balance test has nothing to refuse, so this case needs its own test.
  if (merged.sides.empty()) return false;
  // A zero balance still leaves a key in the map, so count tells touched vertices from stranded
  // ones.
  for (int v : loose)
    if (!balance.count(v)) merged.freeVertices.push_back(v);
  std::sort(merged.freeVertices.begin(), merged.freeVertices.end());
  merged.freeVertices.erase(std::unique(merged.freeVertices.begin(), merged.freeVertices.end()),
                            merged.freeVertices.end());
  return true;
}

int Renumbered(int v, int k) { return v > k ? v - 1 : v; }

}  // namespace

bool QVRPolyPolygon2D::RemoveVertex(int k) {
  if (k < 1 || k > GetNbVertices()) return false;
  std::vector<Bar> bars;
  for (const Bar& b : m_bars)
    if (b.first != k && b.second != k) bars.push_back({Renumbered(b.first, k), Renumbered(b.second, k), b.tag});
  m_bars.swap(bars);

  std::vector<int> around;
  for (int f = 0; f < GetNbFaces(); ++f)
    if (Holds(m_faces[f], k)) around.push_back(f);
  std::vector<Face> faces;
  Face merged;
  const bool keepMerged = !around.empty() && MergeAround(m_faces, around, k, merged);
  for (int f = 0; f < GetNbFaces(); ++f) {
    // The fused face takes the place of the first one it replaces.
    if (!around.empty() && f == around.front() && keepMerged) faces.push_back(merged);
    if (!Holds(m_faces[f], k)) faces.push_back(m_faces[f]);
  }
  for (Face& face : faces) {
    for (auto& s : face.sides) s = {Renumbered(s.first, k), Renumbered(s.second, k)};
    for (int& v : face.freeVertices) v = Renumbered(v, k);
  }
  m_faces.swap(faces);
  m_vertices.erase(m_vertices.begin() + (k - 1));
  return true;
}
