#include "InstantMeshes.h"
#include "QVRFieldRemesher.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "QVRMeshValidity.h"
#include "QVRTestMeshes.h"
#include "QVRTestRemeshMatrices.h"
#include "QVRTestSurfaces.h"

namespace {

struct RemesherDeleter {
  void operator()(InstantMeshes* p) const { p->Delete(1); }
};
using RemesherPtr = std::unique_ptr<InstantMeshes, RemesherDeleter>;

using Matrices = QVRTestRemeshMatrices;

Matrices ToMatrices(const QVRTestMesh& iMesh) { return QVRTestRemeshMatrices::Of(iMesh); }

// Polygons of a 4-row result: quads as they are, fans (a, b, v, v) joined around their centre v.
std::vector<std::vector<uint32_t>> Polygons(const QVRRemeshFaceMatrix& F) {
  std::vector<std::vector<uint32_t>> polygons;
  std::map<uint32_t, std::map<uint32_t, uint32_t>> fans;
  for (Eigen::Index c = 0; c < F.cols(); ++c) {
    if (F.rows() == 3 || F(2, c) != F(3, c)) {
      std::vector<uint32_t> p;
      for (Eigen::Index r = 0; r < F.rows(); ++r) p.push_back(F(r, c));
      polygons.push_back(p);
    } else {
      fans[F(2, c)][F(0, c)] = F(1, c);
    }
  }
  for (auto& [centre, next] : fans) {
    std::vector<uint32_t> p{next.begin()->first};
    while (p.size() <= next.size()) {
      auto it = next.find(p.back());
      if (it == next.end() || it->second == p.front()) break;
      p.push_back(it->second);
    }
    polygons.push_back(p);
  }
  return polygons;
}

struct Topology {
  size_t faces = 0;
  size_t quads = 0;
  size_t borderEdges = 0;
  size_t badEdges = 0;     // used more than twice, or twice in the same direction
  size_t badVertices = 0;  // corners that do not form one fan
};

Topology Analyse(const std::vector<std::vector<uint32_t>>& iPolygons, size_t iNumVertices) {
  Topology t;
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> corners(iNumVertices);
  for (const auto& p : iPolygons) {
    ++t.faces;
    t.quads += p.size() == 4;
    for (size_t k = 0; k < p.size(); ++k) {
      const uint32_t a = p[k], b = p[(k + 1) % p.size()], prev = p[(k + p.size() - 1) % p.size()];
      ++directed[{a, b}];
      corners[a].push_back({prev, b});
    }
  }
  for (const auto& [e, n] : directed) {
    const auto back = directed.find({e.second, e.first});
    if (n > 1) ++t.badEdges;
    if (back == directed.end()) ++t.borderEdges;
  }
  // The corners around a manifold vertex chain into a single fan (a cycle, or one path on a border).
  for (auto& c : corners) {
    if (c.empty()) continue;
    std::map<uint32_t, uint32_t> next;
    for (auto& [in, out] : c) next[out] = in;
    size_t steps = 0;
    uint32_t start = c.front().second, at = start;
    while (next.count(at) && steps <= c.size()) {
      at = next[at];
      ++steps;
      if (at == start) break;
    }
    bool cycle = at == start && steps == c.size();
    bool path = false;
    if (!cycle) {
      std::map<uint32_t, int> inDegree;
      for (auto& [out, in] : next) ++inDegree[in];
      uint32_t head = 0;
      int heads = 0;
      for (auto& [out, in] : next)
        if (!inDegree.count(out)) head = out, ++heads;
      size_t walked = 0;
      for (at = head; heads == 1 && next.count(at) && walked <= c.size(); at = next[at]) ++walked;
      path = heads == 1 && walked == c.size();
    }
    if (!cycle && !path) ++t.badVertices;
  }
  return t;
}


// Distance from p to triangle abc.
double PointTriangleDistance(const Eigen::Vector3d& p, const Eigen::Vector3d& a, const Eigen::Vector3d& b,
                             const Eigen::Vector3d& c) {
  const Eigen::Vector3d n = (b - a).cross(c - a);
  double best = std::numeric_limits<double>::infinity();
  if (n.squaredNorm() > 0.0) {
    const Eigen::Vector3d q = p - n * (n.dot(p - a) / n.squaredNorm());
    const double u = (b - q).cross(c - q).dot(n), v = (c - q).cross(a - q).dot(n),
                 w = (a - q).cross(b - q).dot(n);
    if (u >= 0 && v >= 0 && w >= 0) return (p - q).norm();
  }
  const Eigen::Vector3d corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    const Eigen::Vector3d s = corners[k], e = corners[(k + 1) % 3];
    const double t = std::clamp((p - s).dot(e - s) / std::max((e - s).squaredNorm(), 1e-300), 0.0, 1.0);
    best = std::min(best, (p - (s + t * (e - s))).norm());
  }
  return best;
}

using Triangles = std::vector<std::array<Eigen::Vector3d, 3>>;

// Largest distance from the samples (points, and the centres of the triangles) to the triangles.
double OneSidedDistance(const Triangles& iFrom, const Triangles& iTo) {
  double worst = 0.0;
  for (const auto& t : iFrom)
    for (const Eigen::Vector3d& p : {t[0], t[1], t[2], Eigen::Vector3d((t[0] + t[1] + t[2]) / 3.0)}) {
      double best = std::numeric_limits<double>::infinity();
      for (const auto& u : iTo) best = std::min(best, PointTriangleDistance(p, u[0], u[1], u[2]));
      worst = std::max(worst, best);
    }
  return worst;
}

Triangles InputTriangles(const Matrices& m) {
  Triangles t;
  for (Eigen::Index f = 0; f < m.F.cols(); ++f)
    t.push_back({m.V.col(m.F(0, f)).cast<double>(), m.V.col(m.F(1, f)).cast<double>(),
                 m.V.col(m.F(2, f)).cast<double>()});
  return t;
}

Triangles OutputTriangles(const std::vector<std::vector<uint32_t>>& iPolygons, const QVRRemeshVertexMatrix& V) {
  Triangles t;
  for (const auto& p : iPolygons)
    for (size_t k = 1; k + 1 < p.size(); ++k)
      t.push_back({V.col(p[0]).cast<double>(), V.col(p[k]).cast<double>(), V.col(p[k + 1]).cast<double>()});
  return t;
}

double Diagonal(const QVRRemeshVertexMatrix& V) {
  return (V.rowwise().maxCoeff() - V.rowwise().minCoeff()).cast<double>().norm();
}

struct Result {
  int Code = -1;
  QVRRemeshFaceMatrix F, P;
  QVRRemeshVertexMatrix V;
  double Scale = 0.0;
};

Result Remesh(const Matrices& m, const std::function<void(InstantMeshes&)>& iSetup) {
  Result r;
  QVRRemeshFaceMatrix none;
  RemesherPtr remesher(QVRCreateInstantMeshes(m.F, m.V, none));
  if (!remesher) return r;
  iSetup(*remesher);
  r.Code = remesher->Run();
  remesher->GetResult(r.F, r.V, r.P);
  r.Scale = remesher->GetScale();
  return r;
}

// Uses of each undirected edge and number of faces at each vertex.
struct EdgesAndValences {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  std::map<uint32_t, int> valence;
};

EdgesAndValences Count(const std::vector<std::vector<uint32_t>>& iPolygons) {
  EdgesAndValences c;
  for (const auto& p : iPolygons)
    for (size_t k = 0; k < p.size(); ++k) {
      const uint32_t a = p[k], b = p[(k + 1) % p.size()];
      ++c.edges[{std::min(a, b), std::max(a, b)}];
      ++c.valence[a];
    }
  return c;
}

long EulerCharacteristic(const std::vector<std::vector<uint32_t>>& iPolygons) {
  const EdgesAndValences c = Count(iPolygons);
  return long(c.valence.size()) - long(c.edges.size()) + long(iPolygons.size());
}

size_t IrregularInteriorVertices(const std::vector<std::vector<uint32_t>>& iPolygons) {
  const EdgesAndValences c = Count(iPolygons);
  const auto& edges = c.edges;
  const auto& valence = c.valence;
  std::map<uint32_t, bool> border;
  for (const auto& [e, n] : edges)
    if (n == 1) border[e.first] = border[e.second] = true;
  size_t irregular = 0;
  for (const auto& [v, n] : valence) irregular += !border.count(v) && n != 4;
  return irregular;
}

struct ClosedCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  int faces;
  float sharpness;
  long euler;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class InstantMeshesClosedTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(InstantMeshesClosedTest, PureQuadResultIsClosedManifoldOfTargetSizeNearTheInput) {
  const ClosedCase& c = GetParam();
  const Matrices m = ToMatrices(c.mesh());
  const Result r = Remesh(m, [&](InstantMeshes& im) {
    im.SetTargetFaceCount(c.faces);
    im.SetSharpnessAngle(c.sharpness);
  });
  ASSERT_EQ(r.Code, 0);
  ASSERT_EQ(r.F.rows(), 4);
  const auto polygons = Polygons(r.F);
  const Topology t = Analyse(polygons, size_t(r.V.cols()));
  EXPECT_EQ(t.quads, t.faces);
  EXPECT_EQ(t.borderEdges, 0u);
  EXPECT_EQ(t.badEdges, 0u);
  EXPECT_EQ(t.badVertices, 0u);
  EXPECT_EQ(EulerCharacteristic(polygons), c.euler);
  EXPECT_NEAR(double(t.faces), double(c.faces), 0.1 * c.faces);
  const double diagonal = Diagonal(m.V);
  const Triangles in = InputTriangles(m), out = OutputTriangles(polygons, r.V);
  EXPECT_LT(OneSidedDistance(out, in), 0.01 * diagonal);
  EXPECT_LT(OneSidedDistance(in, out), 0.01 * diagonal);
  EXPECT_GT(r.Scale, 0.0);
}

TEST_P(InstantMeshesClosedTest, QuadDominantResultIsClosedWithFansOfThreeCorners) {
  const ClosedCase& c = GetParam();
  const Matrices m = ToMatrices(c.mesh());
  const Result r = Remesh(m, [&](InstantMeshes& im) {
    im.SetTargetFaceCount(c.faces);
    im.SetSharpnessAngle(c.sharpness);
    im.SetPureQuad(false);
  });
  ASSERT_EQ(r.Code, 0);
  ASSERT_EQ(r.F.rows(), 4);
  const auto polygons = Polygons(r.F);
  for (const auto& p : polygons) EXPECT_TRUE(p.size() == 3 || p.size() == 4) << p.size();
  const Topology t = Analyse(polygons, size_t(r.V.cols()));
  EXPECT_EQ(t.borderEdges, 0u);
  EXPECT_EQ(t.badEdges, 0u);
  EXPECT_EQ(t.badVertices, 0u);
  EXPECT_NEAR(double(t.faces), double(c.faces), 0.1 * c.faces);
}

// Edges weighted by their inverse length (adjacency mode 2) sum weights of unequal value on the
// coarse levels: their order must not follow the threads either.
TEST_P(InstantMeshesClosedTest, ResultIsTheSameWhateverTheThreadCount) {
  const ClosedCase& c = GetParam();
  const Matrices m = ToMatrices(c.mesh());
  for (int adjacency : {1, 2}) {
    SCOPED_TRACE("adjacency mode " + std::to_string(adjacency));
    auto setup = [&](InstantMeshes& im) {
      im.SetTargetFaceCount(c.faces);
      im.SetSharpnessAngle(c.sharpness);
      im.SetAdjacencyMatrixMode(adjacency);
      im.SetDeterministic(true);
    };
    const Result a = Remesh(m, setup);
    Result b;
    tbb::task_arena(1).execute([&] { b = Remesh(m, setup); });
    const Result again = Remesh(m, setup);
    ASSERT_EQ(a.Code, 0);
    for (const Result* other : std::initializer_list<const Result*>{&b, &again}) {
      ASSERT_EQ(other->F.cols(), a.F.cols());
      ASSERT_EQ(other->V.cols(), a.V.cols());
      EXPECT_EQ(0, std::memcmp(other->F.data(), a.F.data(), sizeof(uint32_t) * size_t(a.F.size())));
      EXPECT_EQ(0, std::memcmp(other->V.data(), a.V.data(), sizeof(float) * size_t(a.V.size())));
    }
  }
}

// A large mesh is cleaned up in cells of a grid, in parallel: a valid closed result all the same,
// and the same on one thread as on all.
TEST(InstantMeshesTest, LargeResultIsTheSameWhateverTheThreadCount) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Torus(400, 100, 2.0, 0.7));
  auto setup = [&](InstantMeshes& im) {
    im.SetTargetFaceCount(40000);
    im.SetDeterministic(true);
  };
  const Result a = Remesh(m, setup);
  ASSERT_EQ(a.Code, 0);
  const auto polygons = Polygons(a.F);
  const Topology t = Analyse(polygons, size_t(a.V.cols()));
  EXPECT_EQ(t.quads, t.faces);
  EXPECT_EQ(t.borderEdges, 0u);
  EXPECT_EQ(t.badEdges, 0u);
  EXPECT_EQ(t.badVertices, 0u);
  EXPECT_EQ(EulerCharacteristic(polygons), 0);
  Result b;
  tbb::task_arena(1).execute([&] { b = Remesh(m, setup); });
  ASSERT_EQ(b.F.cols(), a.F.cols());
  ASSERT_EQ(b.V.cols(), a.V.cols());
  EXPECT_EQ(0, std::memcmp(b.F.data(), a.F.data(), sizeof(uint32_t) * size_t(a.F.size())));
  EXPECT_EQ(0, std::memcmp(b.V.data(), a.V.data(), sizeof(float) * size_t(a.V.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, InstantMeshesClosedTest,
    ::testing::Values(ClosedCase{"sphere", [] { return QVRTestSurfaces::Sphere(64, 32, 1.0); }, 600, -1.f, 2},
                      ClosedCase{"torus", [] { return QVRTestSurfaces::Torus(96, 32, 2.0, 0.7); }, 800, -1.f, 0},
                      ClosedCase{"part", [] { return QVRTestSurfaces::Box(16, 1.0); }, 600, 30.f, 2}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

// Vertices that are not in four faces (the shapes are closed).
size_t IrregularVertices(const std::vector<std::vector<uint32_t>>& iPolygons) {
  const EdgesAndValences c = Count(iPolygons);
  return size_t(std::count_if(c.valence.begin(), c.valence.end(), [](const auto& v) { return v.second != 4; }));
}

QVRMeshValidity Validity(const std::vector<std::vector<uint32_t>>& iPolygons, const QVRRemeshVertexMatrix& V) {
  std::vector<QVRMathPoint> points;
  for (Eigen::Index v = 0; v < V.cols(); ++v) points.emplace_back(V(0, v), V(1, v), V(2, v));
  std::vector<std::vector<int>> faces;
  for (const auto& p : iPolygons) faces.emplace_back(p.begin(), p.end());
  return QVRMeshValidity(points, faces);
}

// A ball of radius 0.5 with a tail of radius r and length 1.5 on its north pole, ended by a half ball:
// the sphere of the sectors and stacks with its points moved along the profile, by arc length.
QVRTestMesh ThinTail(int sectors, int stacks, double r) {
  const double R = 0.5, top = std::asin(r / R), base = R * std::cos(top), length = 1.5;
  const double cap = 0.5 * M_PI * r, body = R * (M_PI - top), total = cap + length + body;
  QVRTestMesh mesh = QVRTestSurfaces::Sphere(sectors, stacks, 1.0);
  for (QVRMathPoint& p : mesh.points) {
    const double s = total * std::acos(std::clamp(p.z(), -1.0, 1.0)) / M_PI, around = std::atan2(p.y(), p.x());
    double z = 0.0, rho = 0.0;
    if (s < cap) {
      z = base + length + r * std::cos(s / r);
      rho = r * std::sin(s / r);
    } else if (s < cap + length) {
      z = base + length - (s - cap);
      rho = r;
    } else {
      const double a = top + (s - cap - length) / R;
      z = R * std::cos(a);
      rho = R * std::sin(a);
    }
    p = QVRMathPoint(rho * std::cos(around), rho * std::sin(around), z);
  }
  return mesh;
}

// Irregular vertices and triangles are bounded per shape: dislocations of the position field are
// left as pairs of triangles (quad dominant) or as vertices of three and five faces (pure quad)
// when the extraction fails to merge them, and the bounds sit below what such an extraction gives.
// The pure-quad bounds hold only once the polygons are cleaned up before their split (new cuts of
// two faces and moves of singular pairs): without it each shape has a quarter to a half more.
struct ShapeCase {
  ClosedCase shape;
  size_t maxIrregularPureQuad;
  size_t maxTriangles;  // quad dominant
  double maxDistance;   // Hausdorff distance to the input as a share of its diagonal; 0: not checked
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.shape.name; }

class InstantMeshesShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(InstantMeshesShapeTest, FewIrregularVerticesAndTrianglesInAValidMeshOfTheCountAsked) {
  const ShapeCase& sc = GetParam();
  const ClosedCase& c = sc.shape;
  const Matrices m = ToMatrices(c.mesh());
  for (bool pureQuad : {true, false}) {
    SCOPED_TRACE(pureQuad ? "pure quad" : "quad dominant");
    const Result r = Remesh(m, [&](InstantMeshes& im) {
      im.SetTargetFaceCount(c.faces);
      im.SetSharpnessAngle(c.sharpness);
      im.SetPureQuad(pureQuad);
    });
    ASSERT_EQ(r.Code, 0);
    const auto polygons = Polygons(r.F);
    const QVRMeshValidity report = Validity(polygons, r.V);
    EXPECT_TRUE(report.IsValid()) << report.Failure();
    if (sc.maxDistance > 0.0) {
      const Triangles in = InputTriangles(m), out = OutputTriangles(polygons, r.V);
      const double diagonal = Diagonal(m.V);
      EXPECT_LE(OneSidedDistance(in, out), sc.maxDistance * diagonal) << OneSidedDistance(in, out) / diagonal;
      EXPECT_LE(OneSidedDistance(out, in), sc.maxDistance * diagonal) << OneSidedDistance(out, in) / diagonal;
    }
    EXPECT_EQ(report.GetNbComponents(), 1);
    EXPECT_EQ(report.GetNbBorderLoops(), 0);
    EXPECT_EQ(EulerCharacteristic(polygons), c.euler);
    EXPECT_NEAR(double(polygons.size()), double(c.faces), 0.1 * c.faces);
    if (pureQuad) {
      EXPECT_EQ(report.GetNbQuads(), report.GetNbFaces());
      EXPECT_LE(IrregularVertices(polygons), sc.maxIrregularPureQuad);
    } else {
      EXPECT_EQ(report.GetNbQuads() + report.GetNbTriangles(), report.GetNbFaces());
      EXPECT_LE(size_t(report.GetNbTriangles()), sc.maxTriangles);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, InstantMeshesShapeTest,
    ::testing::Values(
        ShapeCase{{"sphere", [] { return QVRTestSurfaces::Sphere(64, 32, 1.0); }, 600, -1.f, 2}, 30, 36, 0.0},
        ShapeCase{{"torus", [] { return QVRTestSurfaces::Torus(96, 32, 2.0, 0.7); }, 800, -1.f, 0}, 44, 54, 0.0},
        ShapeCase{{"capsules",
                   [] {
                     return QVRTestSurfaces::CapsuleUnion({{QVRMathPoint(1, 0, 0), 1.2, 0.4},
                                                           {QVRMathPoint(0, 1, 0), 0.9, 0.3},
                                                           {QVRMathPoint(0, 0, 1), 0.7, 0.35}},
                                                          96, 48);
                   },
                   800, -1.f, 2},
                  60, 64, 0.0},
        // A ball with a tail of about two lattice steps round at the spacing of the count: without a
        // finer spacing along it, the tail collapses.
        ShapeCase{{"thin_tail", [] { return ThinTail(48, 96, 0.045); }, 600, -1.f, 2}, 40, 44, 0.05},
        // A thicker tail, where the extraction left folded faces at the tip.
        ShapeCase{{"thick_tail", [] { return ThinTail(48, 96, 0.05); }, 600, -1.f, 2}, 38, 44, 0.05},
        ShapeCase{{"filleted_block", [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); },
                   600, 30.f, 2},
                  11, 10, 0.0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.shape.name); });

// A ball of radius 0.5 with a bulb of radius rb on its north pole, held by a neck of radius rn and
// length ln: the sphere of the sectors and stacks with its points moved along the profile, by arc
// length.
QVRTestMesh NeckedBulb(int sectors, int stacks, double rn, double ln, double rb) {
  const double R = 0.5, top = std::asin(rn / R), base = R * std::cos(top), neckTop = base + ln;
  const double bulbEnd = M_PI - std::asin(rn / rb), centre = neckTop + std::sqrt(rb * rb - rn * rn);
  const double cap = rb * bulbEnd, body = R * (M_PI - top), total = cap + ln + body;
  QVRTestMesh mesh = QVRTestSurfaces::Sphere(sectors, stacks, 1.0);
  for (QVRMathPoint& p : mesh.points) {
    const double s = total * std::acos(std::clamp(p.z(), -1.0, 1.0)) / M_PI, around = std::atan2(p.y(), p.x());
    double z = 0.0, rho = 0.0;
    if (s < cap) {
      z = centre + rb * std::cos(s / rb);
      rho = rb * std::sin(s / rb);
    } else if (s < cap + ln) {
      z = neckTop - (s - cap);
      rho = rn;
    } else {
      const double a = top + (s - cap - ln) / R;
      z = R * std::cos(a);
      rho = R * std::sin(a);
    }
    p = QVRMathPoint(rho * std::cos(around), rho * std::sin(around), z);
  }
  return mesh;
}

// A neck far narrower than a lattice step pinches the lattice: the bulb beyond it comes out as a
// closed piece of its own, cut off at the vertices met twice. Joined back by a tube, the result is
// one valid closed piece near the whole input; without joining the bulb stays apart.
TEST(InstantMeshesTest, PieceCutOffAtAThinNeckIsJoinedBack) {
  const int faces = 400;
  const Matrices m = ToMatrices(NeckedBulb(48, 200, 0.01, 0.06, 0.15));
  for (bool join : {true, false}) {
    SCOPED_TRACE(join ? "joined" : "not joined");
    QVRRemeshFaceMatrix none;
    RemesherPtr remesher(QVRCreateInstantMeshes(m.F, m.V, none));
    ASSERT_TRUE(remesher);
    remesher->SetTargetFaceCount(faces);
    if (!join) remesher->SetJoinCutPieces(false);
    ASSERT_EQ(remesher->Run(), 0);
    Result r;
    remesher->GetResult(r.F, r.V, r.P);
    const auto polygons = Polygons(r.F);
    const QVRMeshValidity report = Validity(polygons, r.V);
    EXPECT_EQ(report.GetNbBorderLoops(), 0);
    if (!join) {
      EXPECT_EQ(remesher->GetJoiningExtractions(), 0);
      EXPECT_EQ(report.GetNbComponents(), 2);
      continue;
    }
    EXPECT_GT(remesher->GetJoiningExtractions(), 0);
    EXPECT_TRUE(report.IsValid()) << report.Failure();
    EXPECT_EQ(report.GetNbComponents(), 1);
    EXPECT_EQ(EulerCharacteristic(polygons), 2);
    EXPECT_EQ(report.GetNbQuads(), report.GetNbFaces());
    EXPECT_NEAR(double(polygons.size()), double(faces), 0.1 * faces);
    const Triangles in = InputTriangles(m), out = OutputTriangles(polygons, r.V);
    EXPECT_LT(OneSidedDistance(in, out), 0.02 * Diagonal(m.V)) << OneSidedDistance(in, out) / Diagonal(m.V);
  }
}

TEST(InstantMeshesTest, FlatGridGivesRegularQuadsAndKeepsItsBorder) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Rectangle(40, 20, 2.0, 1.0));
  const Result r = Remesh(m, [](InstantMeshes& im) { im.SetTargetFaceCount(200); });
  ASSERT_EQ(r.Code, 0);
  const auto polygons = Polygons(r.F);
  const Topology t = Analyse(polygons, size_t(r.V.cols()));
  EXPECT_EQ(t.quads, t.faces);
  EXPECT_EQ(t.badVertices, 0u);
  EXPECT_EQ(IrregularInteriorVertices(polygons), 0u);  // a flat rectangle needs no singularity
  EXPECT_EQ(EulerCharacteristic(polygons), 1);
  EXPECT_GT(t.borderEdges, 0u);
  EXPECT_NEAR(double(t.faces), 200.0, 20.0);
}

// Smoothing iterations beyond what the sweep bound allows give the bounded run's result, without
// overflowing the sweep count.
TEST(InstantMeshesTest, HugeSmoothingCountsStopAtTheSweepBound) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Rectangle(8, 4, 2.0, 1.0));
  const unsigned bound = QVRFieldRemesherOptions::kMaxSweeps / 4;
  const Result bounded = Remesh(m, [bound](InstantMeshes& im) {
    im.SetTargetFaceCount(16);
    im.SetSmoothIterations(bound);
  });
  const Result huge = Remesh(m, [](InstantMeshes& im) {
    im.SetTargetFaceCount(16);
    im.SetSmoothIterations(std::numeric_limits<unsigned>::max());
  });
  ASSERT_EQ(bounded.Code, 0);
  ASSERT_EQ(huge.Code, 0);
  EXPECT_EQ(huge.F, bounded.F);
  EXPECT_EQ(huge.V, bounded.V);
}

TEST(InstantMeshesTest, OpenInputKeepsEveryBorder) {
  // An annulus: two borders, Euler characteristic 0.
  const Matrices m = ToMatrices(QVRTestSurfaces::Annulus(64, 12, 0.5, 1.0));
  for (bool pureQuad : {true, false}) {
    SCOPED_TRACE(pureQuad ? "pure quad" : "quad dominant");
    const Result r = Remesh(m, [&](InstantMeshes& im) {
      im.SetTargetFaceCount(400);
      im.SetPureQuad(pureQuad);
    });
    ASSERT_EQ(r.Code, 0);
    const auto polygons = Polygons(r.F);
    const Topology t = Analyse(polygons, size_t(r.V.cols()));
    EXPECT_EQ(t.badVertices, 0u);
    EXPECT_EQ(t.badEdges, 0u);
    EXPECT_EQ(EulerCharacteristic(polygons), 0);
    const Triangles in = InputTriangles(m), out = OutputTriangles(polygons, r.V);
    EXPECT_LT(OneSidedDistance(in, out), 0.02 * Diagonal(m.V));  // the hole is not filled
  }
}

TEST(InstantMeshesTest, TriangleOutputCountsTriangles) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Sphere(48, 24, 1.0));
  const Result r = Remesh(m, [](InstantMeshes& im) {
    im.SetRemeshOnly(true);
    im.SetTargetFaceCount(1000);
  });
  ASSERT_EQ(r.Code, 0);
  ASSERT_EQ(r.F.rows(), 3);
  EXPECT_NEAR(double(r.F.cols()), 1000.0, 100.0);
  const Topology t = Analyse(Polygons(r.F), size_t(r.V.cols()));
  EXPECT_EQ(t.borderEdges, 0u);
  EXPECT_EQ(t.badEdges, 0u);
  EXPECT_EQ(t.badVertices, 0u);
}

TEST(InstantMeshesTest, SizeComesFromEdgeLengthOrFromTheInput) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Sphere(48, 24, 1.0));
  const Result byLength = Remesh(m, [](InstantMeshes& im) {
    im.SetTargetFaceCount(50);  // the length wins
    im.SetTargetEdgeLength(0.1f);
  });
  ASSERT_EQ(byLength.Code, 0);
  EXPECT_DOUBLE_EQ(byLength.Scale, double(0.1f));
  const double area = 4.0 * M_PI;
  EXPECT_NEAR(double(Polygons(byLength.F).size()), area / 0.01, 0.15 * area / 0.01);
  // No count (or a count below 1) and no length: about one quad per two input triangles.
  for (int count : {-1, 0}) {
    const Result derived = Remesh(m, [&](InstantMeshes& im) { im.SetTargetFaceCount(count); });
    ASSERT_EQ(derived.Code, 0);
    EXPECT_TRUE(std::isfinite(derived.Scale));
    EXPECT_NEAR(double(Polygons(derived.F).size()), m.F.cols() / 2.0, 0.1 * m.F.cols() / 2.0);
  }
}

TEST(InstantMeshesTest, ImposedAlignmentIgnoresEntriesOutsideTheMatrix) {
  const Matrices m = ToMatrices(QVRTestSurfaces::Rectangle(30, 30, 1.0, 1.0));
  // The middle column of the grid as an imposed line, with entries that name no column.
  std::vector<int> imposed{-1, int(m.V.cols()), 1 << 30};
  for (int row = 0; row <= 30; ++row) imposed.push_back(row * 31 + 15);
  const Result r = Remesh(m, [&](InstantMeshes& im) {
    im.SetImposedAlignment(imposed);
    im.SetTargetFaceCount(150);
  });
  ASSERT_EQ(r.Code, 0);
  const auto polygons = Polygons(r.F);
  EXPECT_EQ(Analyse(polygons, size_t(r.V.cols())).badVertices, 0u);
  // The imposed line x = 0.5 is followed by a line of edges of the result.
  size_t onLine = 0;
  for (Eigen::Index v = 0; v < r.V.cols(); ++v) onLine += std::abs(r.V(0, v) - 0.5f) < 1e-4f;
  EXPECT_GE(onLine, 8u);
}

TEST(InstantMeshesTest, BadInputFailsWithoutResult) {
  const Matrices good = ToMatrices(QVRTestSurfaces::Sphere(8, 6, 1.0));
  struct Case {
    const char* name;
    std::function<void(Matrices&)> spoil;
  };
  const Case cases[] = {
      {"no face", [](Matrices& m) { m.F.resize(3, 0); }},
      {"index beyond the vertices", [](Matrices& m) { m.F(1, 2) = uint32_t(m.V.cols()); }},
      {"NaN coordinate", [](Matrices& m) { m.V(2, 3) = std::nanf(""); }},
      {"infinite coordinate", [](Matrices& m) { m.V(0, 0) = std::numeric_limits<float>::infinity(); }},
      {"all points equal", [](Matrices& m) { m.V.setZero(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrices m = good;
    c.spoil(m);
    const Result r = Remesh(m, [](InstantMeshes& im) { im.SetTargetFaceCount(100); });
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.F.cols(), 0);
    EXPECT_EQ(r.V.cols(), 0);
  }
}

TEST(InstantMeshesTest, DegenerateInputsGiveAValidMeshOrAFailure) {
  // Two components side by side, one of them a sphere, and a mesh with a vertex used by no face.
  QVRTestMesh twoComponents = QVRTestSurfaces::Sphere(24, 12, 1.0);
  QVRTestMesh torus = QVRTestSurfaces::Torus(48, 16, 2.0, 0.7);
  const int offset = int(twoComponents.points.size());
  for (auto p : torus.points) twoComponents.points.push_back(QVRMathPoint(p[0] + 5.0, p[1], p[2]));
  for (auto t : torus.triangles) twoComponents.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  twoComponents.name = "sphere and torus";
  QVRTestMesh unusedVertex = QVRTestSurfaces::Sphere(24, 12, 1.0);
  unusedVertex.points.push_back(QVRMathPoint(9.0, 9.0, 9.0));
  unusedVertex.name = "sphere and an unused vertex";
  const QVRTestMesh cases[] = {QVRTestMeshes::Triangle(),       QVRTestMeshes::Tetrahedron(),
                               QVRTestMeshes::PinchedVertex(),  QVRTestMeshes::ZeroAreaFace(),
                               QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVRTestMeshes::OpenCube(),
                               twoComponents,                   unusedVertex};
  for (const QVRTestMesh& mesh : cases) {
    SCOPED_TRACE(mesh.name);
    for (bool pureQuad : {true, false}) {
      SCOPED_TRACE(pureQuad ? "pure quad" : "quad dominant");
      const Result r = Remesh(ToMatrices(mesh), [&](InstantMeshes& im) {
        im.SetTargetFaceCount(int(mesh.triangles.size()));
        im.SetPureQuad(pureQuad);
      });
      ASSERT_TRUE(r.Code == 0 || r.Code == 2) << r.Code;
      if (r.Code != 0) {
        EXPECT_EQ(r.F.cols(), 0);
        continue;
      }
      for (Eigen::Index i = 0; i < r.V.size(); ++i) ASSERT_TRUE(std::isfinite(r.V.data()[i]));
      for (Eigen::Index i = 0; i < r.F.size(); ++i) ASSERT_LT(r.F.data()[i], uint32_t(r.V.cols()));
      const Topology t = Analyse(Polygons(r.F), size_t(r.V.cols()));
      EXPECT_EQ(t.badEdges, 0u);
      EXPECT_EQ(t.badVertices, 0u);
    }
  }
}

TEST(InstantMeshesTest, FactoryRefusesMatricesOfWrongShape) {
  Matrices m = ToMatrices(QVRTestSurfaces::Sphere(8, 6, 1.0));
  QVRRemeshFaceMatrix empty;
  QVRRemeshFaceMatrix quads(4, 2);
  quads.setZero();
  EXPECT_EQ(QVRCreateInstantMeshes(quads, m.V, empty), nullptr);
  QVRRemeshVertexMatrix flat(2, m.V.cols());
  EXPECT_EQ(QVRCreateInstantMeshes(m.F, flat, empty), nullptr);
}

}  // namespace
