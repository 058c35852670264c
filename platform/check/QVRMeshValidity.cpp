// Validity report of a mesh: faults and topology from the faces as stored.

#include "QVRMeshValidity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "QVRDisjointSets.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

namespace {

constexpr double kZeroAreaRatio = 1e-10;

// One side of a face on the edge of its two corners.
struct Side {
  std::uint64_t key;
  int face;
};

std::uint64_t EdgeKey(int a, int b) {
  const auto lo = static_cast<std::uint64_t>(std::min(a, b));
  const auto hi = static_cast<std::uint64_t>(std::max(a, b));
  return (lo << 32) | hi;
}
int KeyStart(std::uint64_t key) { return static_cast<int>(key >> 32); }
int KeyEnd(std::uint64_t key) { return static_cast<int>(key & 0xffffffffu); }

struct FaceGeometry {
  double normal[3] = {0.0, 0.0, 0.0};  // unit, or zero for a face without area
  bool zeroArea = true;
};

FaceGeometry Geometry(const std::vector<QVRMathPoint>& points, const std::vector<int>& corners) {
  FaceGeometry g;
  double n[3] = {0.0, 0.0, 0.0};
  double longest = 0.0;
  const std::size_t k = corners.size();
  for (std::size_t i = 0; i < k; ++i) {
    const QVRMathPoint& p = points[corners[i]];
    const QVRMathPoint& q = points[corners[(i + 1) % k]];
    // Newell's vector area: exact for planar faces, the mean plane's normal for others.
    n[0] += (p.y() - q.y()) * (p.z() + q.z());
    n[1] += (p.z() - q.z()) * (p.x() + q.x());
    n[2] += (p.x() - q.x()) * (p.y() + q.y());
    longest = std::max(longest, p.SquareDistanceTo(q));
  }
  const double doubleArea = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(longest > 0.0) || !std::isfinite(doubleArea) || 0.5 * doubleArea <= kZeroAreaRatio * longest) return g;
  g.zeroArea = false;
  for (int c = 0; c < 3; ++c) g.normal[c] = n[c] / doubleArea;
  return g;
}

// A face's distinct corners, or empty when a corner is outside the points.
bool DistinctCorners(const std::vector<int>& corners, int nbPoints, std::vector<int>& distinct) {
  distinct.clear();
  for (int c : corners) {
    if (c < 0 || c >= nbPoints) return false;
    distinct.push_back(c);
  }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  return true;
}

void AppendFault(std::ostringstream& out, int count, const char* one, const char* many) {
  if (count == 0) return;
  if (out.tellp() > 0) out << ", ";
  out << count << ' ' << (count == 1 ? one : many);
}

std::vector<std::pair<int, int>> ComponentTopology(const std::vector<int>& euler, const std::vector<int>& loops) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < euler.size(); ++i) pairs.emplace_back(euler[i], loops[i]);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::string Describe(const std::vector<std::pair<int, int>>& pairs) {
  std::ostringstream out;
  out << pairs.size() << (pairs.size() == 1 ? " component" : " components");
  for (std::size_t i = 0; i < pairs.size(); ++i)
    out << (i == 0 ? " (" : ", ") << "chi " << pairs[i].first << " borders " << pairs[i].second;
  if (!pairs.empty()) out << ')';
  return out.str();
}

}  // namespace

QVRMeshValidity::QVRMeshValidity(const std::vector<QVRMathPoint>& points, const std::vector<std::vector<int>>& faces) {
  Analyse(points, faces);
}

QVRMeshValidity::QVRMeshValidity(const QVRDylMesh* mesh) {
  if (!mesh) return;
  std::vector<QVRMathPoint> points;
  std::unordered_map<const QVRDylVertex*, int> index;
  for (const QVRDylVertex* v : mesh->m_vertices.all) {
    if (v->IsRemoved()) continue;
    index.emplace(v, static_cast<int>(points.size()));
    points.push_back(v->GetPoint());
  }
  std::vector<std::vector<int>> faces;
  faces.reserve(mesh->m_faces.live);
  for (const QVRDylFace* f : mesh->m_faces.all) {
    if (f->IsRemoved()) continue;
    std::vector<int> corners;
    for (int i = 0; i < f->GetNbEdges(); ++i) {
      const auto it = index.find(f->GetVertex(i + 1));
      corners.push_back(it == index.end() ? -1 : it->second);
    }
    faces.push_back(std::move(corners));
  }
  Analyse(points, faces);
}

QVRMeshValidity::QVRMeshValidity(const QVRFyrPolygon* polygon) {
  if (!polygon) return;
  const int nbPoints = polygon->GetMaxVertexNumber();
  std::vector<QVRMathPoint> points(static_cast<std::size_t>(std::max(nbPoints, 0)));
  for (int v = 1; v <= nbPoints; ++v) polygon->GetVertexCoordinates(v, points[v - 1]);
  std::vector<std::vector<int>> faces;
  const int nbTriangles = polygon->GetNbTriangles(true);
  for (int t = 1; t <= nbTriangles; ++t) {
    int v[3];
    if (polygon->GetTriangle(t, v)) faces.push_back({v[0] - 1, v[1] - 1, v[2] - 1});
  }
  Analyse(points, faces);
  m_nbUnusedVertices = std::max(0, polygon->GetNbPoints(false) - m_nbVertices);
}

QVRMeshValidity::QVRMeshValidity(const QVRIPolyMesh* mesh) {
  if (!mesh) return;
  const int nbPoints = mesh->GetMaxVertexNumber();
  std::vector<QVRMathPoint> points(static_cast<std::size_t>(std::max(nbPoints, 0)));
  for (int v = 1; v <= nbPoints; ++v) mesh->GetVertexPosition(v, points[v - 1]);
  std::vector<std::vector<int>> faces;
  const int nbTriangles = mesh->GetMaxTriangleNumber();
  for (int t = 1; t <= nbTriangles; ++t) {
    int v[3];
    if (mesh->GetTriangle(t, v)) faces.push_back({v[0] - 1, v[1] - 1, v[2] - 1});
  }
  Analyse(points, faces);
  m_nbUnusedVertices = std::max(0, mesh->GetNbVertices() - m_nbVertices);
}

void QVRMeshValidity::Analyse(const std::vector<QVRMathPoint>& points, const std::vector<std::vector<int>>& faces) {
  const int nbPoints = static_cast<int>(points.size());
  m_nbFaces = static_cast<int>(faces.size());

  // Faces with a repeated corner (or one outside the points) keep their distinct corners; the
  // latter take no part in the topology.
  std::vector<std::vector<int>> distinct(faces.size());
  std::vector<bool> inRange(faces.size(), true);
  std::vector<bool> used(points.size(), false);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const std::size_t k = faces[f].size();
    if (k == 3) ++m_nbTriangles;
    if (k == 4) ++m_nbQuads;
    inRange[f] = DistinctCorners(faces[f], nbPoints, distinct[f]);
    if (!inRange[f]) distinct[f].clear();
    if (!inRange[f] || distinct[f].size() < k || k < 3) ++m_nbRepeatedCornerFaces;
    for (int v : distinct[f]) used[v] = true;
  }
  m_nbVertices = static_cast<int>(std::count(used.begin(), used.end(), true));
  m_nbUnusedVertices = nbPoints - m_nbVertices;

  std::vector<Side> sides;
  std::vector<FaceGeometry> geometry(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (!inRange[f]) continue;
    const std::vector<int>& c = faces[f];
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i] != c[(i + 1) % c.size()]) sides.push_back({EdgeKey(c[i], c[(i + 1) % c.size()]), static_cast<int>(f)});
    geometry[f] = Geometry(points, c);
    if (geometry[f].zeroArea) ++m_nbZeroAreaFaces;
  }
  std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
    return a.key != b.key ? a.key < b.key : a.face < b.face;
  });

  // Incidences (vertex, face), sorted, for the fans around each vertex.
  std::vector<std::pair<int, int>> incidences;
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (int v : distinct[f]) incidences.emplace_back(v, static_cast<int>(f));
  std::sort(incidences.begin(), incidences.end());
  const auto incidenceOf = [&incidences](int v, int f) {
    return static_cast<int>(std::lower_bound(incidences.begin(), incidences.end(), std::make_pair(v, f)) -
                            incidences.begin());
  };
  QVRDisjointSets fans(static_cast<int>(incidences.size()));
  QVRDisjointSets pieces(nbPoints);
  QVRDisjointSets borders(nbPoints);
  std::vector<bool> onBorder(points.size(), false);
  std::vector<std::uint64_t> edgeKeys;

  const double foldCos = std::cos(kFoldAngleDegrees * QVRPI / 180.0);
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j].key == sides[i].key) ++j;
    const int a = KeyStart(sides[i].key);
    const int b = KeyEnd(sides[i].key);
    edgeKeys.push_back(sides[i].key);
    pieces.Join(a, b);
    const std::size_t count = j - i;
    if (count > 2) ++m_nbNonManifoldEdges;
    if (count == 1) {
      borders.Join(a, b);
      onBorder[a] = onBorder[b] = true;
    }
    for (std::size_t s = i + 1; s < j; ++s) {
      fans.Join(incidenceOf(a, sides[i].face), incidenceOf(a, sides[s].face));
      fans.Join(incidenceOf(b, sides[i].face), incidenceOf(b, sides[s].face));
    }
    if (count == 2 && sides[i].face != sides[i + 1].face) {
      const FaceGeometry& g1 = geometry[sides[i].face];
      const FaceGeometry& g2 = geometry[sides[i + 1].face];
      const double dot = g1.normal[0] * g2.normal[0] + g1.normal[1] * g2.normal[1] + g1.normal[2] * g2.normal[2];
      if (!g1.zeroArea && !g2.zeroArea && dot < foldCos) ++m_nbFoldedEdges;
    }
    i = j;
  }
  m_nbEdges = static_cast<int>(edgeKeys.size());
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (std::size_t k = 1; k < distinct[f].size(); ++k) pieces.Join(distinct[f][0], distinct[f][k]);

  for (std::size_t i = 0; i < incidences.size();) {
    std::size_t j = i;
    const int root = fans.Find(static_cast<int>(i));
    bool pinched = false;
    while (j < incidences.size() && incidences[j].first == incidences[i].first) {
      pinched = pinched || fans.Find(static_cast<int>(j)) != root;
      ++j;
    }
    if (pinched) ++m_nbPinchedVertices;
    i = j;
  }

  // Components numbered by their lowest face.
  std::vector<int> component(points.size(), -1);
  std::vector<int> componentOfRoot(points.size(), -1);
  std::vector<int> nbV, nbE, nbF;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (distinct[f].empty()) continue;
    const int root = pieces.Find(distinct[f][0]);
    if (componentOfRoot[root] < 0) {
      componentOfRoot[root] = static_cast<int>(nbF.size());
      nbV.push_back(0);
      nbE.push_back(0);
      nbF.push_back(0);
    }
    ++nbF[componentOfRoot[root]];
  }
  for (int v = 0; v < nbPoints; ++v) {
    if (!used[v]) continue;
    component[v] = componentOfRoot[pieces.Find(v)];
    ++nbV[component[v]];
  }
  for (std::uint64_t key : edgeKeys) ++nbE[component[KeyStart(key)]];
  m_euler.resize(nbF.size());
  for (std::size_t c = 0; c < nbF.size(); ++c) m_euler[c] = nbV[c] - nbE[c] + nbF[c];

  m_borderLoops.assign(nbF.size(), 0);
  for (int v = 0; v < nbPoints; ++v) {
    if (!onBorder[v] || borders.Find(v) != v) continue;
    ++m_nbBorderLoops;
    ++m_borderLoops[component[v]];
  }
}

bool QVRMeshValidity::IsValid() const {
  return m_nbFaces > 0 && m_nbNonManifoldEdges == 0 && m_nbPinchedVertices == 0 && m_nbRepeatedCornerFaces == 0 &&
         m_nbZeroAreaFaces == 0 && m_nbFoldedEdges == 0;
}

std::string QVRMeshValidity::Summary() const {
  std::ostringstream out;
  out << "components " << GetNbComponents() << ", borders " << m_nbBorderLoops << ", pinched " << m_nbPinchedVertices
      << ", non-manifold " << m_nbNonManifoldEdges << ", repeated corners " << m_nbRepeatedCornerFaces << ", zero-area "
      << m_nbZeroAreaFaces << ", folds " << m_nbFoldedEdges;
  return out.str();
}

std::string QVRMeshValidity::Failure() const {
  if (m_nbFaces == 0) return "no face";
  std::ostringstream out;
  AppendFault(out, m_nbNonManifoldEdges, "non-manifold edge", "non-manifold edges");
  AppendFault(out, m_nbPinchedVertices, "pinched vertex", "pinched vertices");
  AppendFault(out, m_nbRepeatedCornerFaces, "face with a repeated corner", "faces with a repeated corner");
  AppendFault(out, m_nbZeroAreaFaces, "face without area", "faces without area");
  AppendFault(out, m_nbFoldedEdges, "folded edge", "folded edges");
  return out.str();
}

bool QVRMeshValidity::SameTopologyAs(const QVRMeshValidity& other, std::string* why) const {
  const auto mine = ComponentTopology(m_euler, m_borderLoops);
  const auto theirs = ComponentTopology(other.m_euler, other.m_borderLoops);
  if (mine == theirs) return true;
  if (why) *why = Describe(mine) + " against " + Describe(theirs);
  return false;
}
