// The conversion of meshes with borders as `qvrtqm convert` runs it: every border kept, a valid
// base mesh, the face count asked.

#include "qvrtqm_border_convert.h"

#include "open_mesh_polygons.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRRefHolder.h"
#include "QVRTestBorders.h"
#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using QVRTestBorders::BorderSegments;
using QVRTestBorders::DistanceToSegments;
using QVRTestBorders::Segment;

/// The largest distance from a border vertex of the base mesh to the polygon's border.
double BorderDeparture(QVRDylMesh* mesh, const std::vector<Segment>& border) {
  double largest = 0.0;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector())
    if (e && e->IsOnBorder())
      for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()})
        largest = std::max(largest, DistanceToSegments(v->GetPoint(), border));
  return largest;
}

/// The length of the longest edge of the polygon's border.
double LongestEdge(const std::vector<Segment>& border) {
  double longest = 0.0;
  for (const auto& [a, b] : border) longest = std::max(longest, a.DistanceTo(b));
  return longest;
}

/// The largest angle by which a corner of a quad of the base mesh differs from a right angle, in
/// degrees; 90 for a corner on a side of no length.
double LargestCornerSkew(QVRDylMesh* mesh) {
  double largest = 0.0;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  for (QVRDylFace* face : faces->Vector()) {
    if (!face || face->GetNbEdges() != 4) continue;
    for (int k = 0; k < 4; ++k) {
      const QVRMathPoint& p = face->GetVertex(k + 1)->GetPoint();
      const QVRMathVector a = face->GetVertex((k + 3) % 4 + 1)->GetPoint() - p;
      const QVRMathVector b = face->GetVertex((k + 1) % 4 + 1)->GetPoint() - p;
      const double norms = a.Norm() * b.Norm();
      const double angle = norms > 0.0 ? std::acos(std::clamp(a * b / norms, -1.0, 1.0)) * 180.0 / M_PI : 0.0;
      largest = std::max(largest, std::abs(angle - 90.0));
    }
  }
  return largest;
}

using Triangle = std::array<QVRMathPoint, 3>;

/// The triangles of a face as a user reads the written mesh: a quad split on the diagonal whose
/// two triangles face the most alike (the larger product of their area vectors), a triangle as
/// itself, a larger face as a fan round its centre.
void ReadAsTriangles(const QVRDylFace* face, std::vector<Triangle>& triangles) {
  const int n = face->GetNbEdges();
  std::vector<QVRMathPoint> p;
  for (int k = 1; k <= n; ++k) p.push_back(face->GetVertex(k)->GetPoint());
  if (n == 3) {
    triangles.push_back({p[0], p[1], p[2]});
  } else if (n == 4) {
    const double along02 = ((p[1] - p[0]) ^ (p[2] - p[0])) * ((p[2] - p[0]) ^ (p[3] - p[0]));
    const double along13 = ((p[2] - p[1]) ^ (p[3] - p[1])) * ((p[3] - p[1]) ^ (p[0] - p[1]));
    if (along02 > along13) {
      triangles.push_back({p[0], p[1], p[2]});
      triangles.push_back({p[0], p[2], p[3]});
    } else {
      triangles.push_back({p[1], p[2], p[3]});
      triangles.push_back({p[1], p[3], p[0]});
    }
  } else {
    QVRMathPoint c(0.0, 0.0, 0.0);
    for (const QVRMathPoint& q : p) c = QVRMathPoint(c.x() + q.x() / n, c.y() + q.y() / n, c.z() + q.z() / n);
    for (int k = 0; k < n; ++k) triangles.push_back({c, p[k], p[(k + 1) % n]});
  }
}

/// Points on each triangle no farther apart than `spacing` along its sides.
std::vector<QVRMathPoint> Samples(const std::vector<Triangle>& triangles, double spacing) {
  std::vector<QVRMathPoint> samples;
  for (const Triangle& t : triangles) {
    const double longest = std::max({t[0].DistanceTo(t[1]), t[1].DistanceTo(t[2]), t[2].DistanceTo(t[0])});
    const int steps = std::max(1, static_cast<int>(std::ceil(longest / spacing)));
    for (int i = 0; i <= steps; ++i)
      for (int j = 0; i + j <= steps; ++j) {
        const double u = static_cast<double>(i) / steps, v = static_cast<double>(j) / steps, w = 1.0 - u - v;
        samples.push_back(QVRMathPoint(w * t[0].x() + u * t[1].x() + v * t[2].x(), w * t[0].y() + u * t[1].y() + v * t[2].y(),
                                       w * t[0].z() + u * t[1].z() + v * t[2].z()));
      }
  }
  return samples;
}

/// The largest distance from the samples to the triangles (-1 when one cannot be measured).
double Farthest(const std::vector<QVRMathPoint>& samples, const std::vector<Triangle>& triangles) {
  const auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  for (const Triangle& t : triangles)
    mesh->AddTriangle(mesh->AddVertex(t[0]), mesh->AddVertex(t[1]), mesh->AddVertex(t[2]));
  const auto tree = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      QVRPolyPointMeshDistanceAccelerator::New(mesh.Get(), nullptr));
  if (!tree) return -1.0;
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  double farthest = 0.0;
  for (const QVRMathPoint& p : samples) {
    QVRPolyPointMeshDistanceRecord record;
    if (distance.Run(p, *tree.Get(), record) != 0) return -1.0;
    farthest = std::max(farthest, record.distance);
  }
  return farthest;
}

/// The distance between the base mesh, read as ReadAsTriangles, and the surface, both ways, from
/// samples 1/400 of the diagonal apart on each side, as a share of the diagonal: what a user
/// measures on the written mesh.
double SampledDistance(QVRDylMesh* mesh, const OpenMeshes::Mesh& surface, double diagonal) {
  std::vector<Triangle> read, made;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  for (QVRDylFace* face : faces->Vector())
    if (face) ReadAsTriangles(face, read);
  const auto point = [&](int v) { return QVRMathPoint(surface.points[v].x, surface.points[v].y, surface.points[v].z); };
  for (const auto& t : surface.triangles) made.push_back({point(t[0]), point(t[1]), point(t[2])});
  const double spacing = diagonal / 400.0;
  const double there = Farthest(Samples(read, spacing), made), back = Farthest(Samples(made, spacing), read);
  return there < 0.0 || back < 0.0 ? -1.0 : std::max(there, back) / diagonal;
}

struct OpenMeshCase {
  const char* name;
  OpenMeshes::Mesh (*make)();
  // What the base mesh reaches at every size: its largest distance to the surface, as a share of
  // the bounding-box diagonal, its least share of quads, and its largest share of irregular inner
  // vertices (of a valence other than 4) among the vertices.
  double within = 1.0;
  double quads = 0.0;
  double irregular = 1.0;
  // The largest skew of a quad corner (LargestCornerSkew) at 300, 600 and 2000 faces: where the
  // road's own quads keep their corners within 30 to 150 degrees (the terrain), the mesh pulled
  // onto the surface keeps them so; elsewhere no more than the road's own quads have (a pull that
  // bent corners freely left 84 degrees on the cup and 86 on the face at 300 faces).
  double skew[3] = {90.0, 90.0, 90.0};
};

/// Inner vertices whose valence is not 4, over all vertices.
double IrregularShare(QVRDylMesh* mesh) {
  const QVRMeshValidity report(mesh);
  return report.GetNbVertices() > 0 ? static_cast<double>(report.GetNbIrregularInnerVertices()) / report.GetNbVertices() : 0.0;
}

void PrintTo(const OpenMeshCase& c, std::ostream* out) { *out << c.name; }

class QVRTqmBorderConvertTest : public testing::TestWithParam<OpenMeshCase> {};

// At 300, 600 and 2000 faces: a valid base mesh with the mesh's components, Euler characteristic
// and border loops, each border within one border edge of where it was, and the face count within
// 10 % of the count asked; near the surface, mostly quads and of few irregular vertices as far as
// each mesh allows, its quad corners no more skewed than the road lays them. Before the remesher's
// and the every-border road's results were cleaned up (flat border ears cut off, valences) and each
// road tried settings on for the aims it missed, the noisy patches with one, three and five holes
// came out with 5.3 to 7.1 % irregular vertices at 300 or 600 faces, the one with seven holes with
// 91 % quads at 600; before a result of too many irregular vertices had its triangles moved when
// no road met every aim, the one with seven holes kept 6.3 % at 300, its triangles with a long side
// along a ring of faces round a hole; before a clean-up that missed an aim was tried again with
// deeper pair moves and relaxed corners, the one with four holes kept 6.2 % at 300, most of its
// valence-3 vertices one ring in from a border; before the pull sampled the faces as densely as the
// deciding measure and the split a quad is read as, the one with seven holes came out 1.08 % from
// its surface at 300 as a user samples it, its border edges cutting across the jags of its holes.
TEST_P(QVRTqmBorderConvertTest, KeepsEveryBorderAtTheFaceCountAsked) {
  const OpenMeshes::Mesh made = GetParam().make();
  const int sizes[] = {300, 600, 2000};
  for (int size = 0; size < 3; ++size) {
    const int faces = sizes[size];
    SCOPED_TRACE(std::to_string(faces) + " faces");
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, made);
    const QVRMeshValidity input(polygon);
    const std::vector<Segment> border = BorderSegments(factory, polygon);
    OpenConversion conversion = ConvertOpenPolygon(polygon, faces);
    QVRDylMesh* mesh = conversion.mesh.Get();
    ASSERT_NE(mesh, nullptr) << conversion.failure;
    EXPECT_FALSE(conversion.road.empty());
    const QVRMeshValidity report(mesh);
    EXPECT_TRUE(report.IsValid()) << report.Summary();
    std::string why;
    EXPECT_TRUE(report.SameTopologyAs(input, &why)) << why;
    EXPECT_NEAR(mesh->GetNbFaces(), faces, 0.1 * faces);
    EXPECT_LE(BorderDeparture(mesh, border), LongestEdge(border));
    const double distance = SurfaceDistance(mesh, polygon) / polygon->GetBoundingBox().GetDiagonal();
    EXPECT_GE(distance, 0.0);
    EXPECT_LE(distance, GetParam().within) << conversion.road;
    const double sampled = SampledDistance(mesh, made, polygon->GetBoundingBox().GetDiagonal());
    EXPECT_GE(sampled, 0.0);
    EXPECT_LE(sampled, GetParam().within) << conversion.road;
    EXPECT_GE(static_cast<double>(report.GetNbQuads()) / mesh->GetNbFaces(), GetParam().quads)
        << conversion.road;
    EXPECT_LE(IrregularShare(mesh), GetParam().irregular) << conversion.road;
    EXPECT_LE(LargestCornerSkew(mesh), GetParam().skew[size]) << conversion.road;
    factory.Remove(polygon);
  }
}

OpenMeshes::Mesh NoisyOneHole() { return OpenMeshes::NoisyPatch(1.0, 1, 18u); }
OpenMeshes::Mesh NoisyThreeHoles() { return OpenMeshes::NoisyPatch(1.0, 3, 20u); }
OpenMeshes::Mesh NoisyFourHoles() { return OpenMeshes::NoisyPatch(1.0, 4, 21u); }
OpenMeshes::Mesh NoisyFiveHoles() { return OpenMeshes::NoisyPatch(1.0, 5, 22u); }
OpenMeshes::Mesh NoisySevenHoles() { return OpenMeshes::NoisyPatch(1.0, 7, 24u); }
OpenMeshes::Mesh Cup() { return OpenMeshes::Cup(); }
OpenMeshes::Mesh DiscWithHoles() { return OpenMeshes::DiscWithHoles(); }
OpenMeshes::Mesh TwistedStrip() { return OpenMeshes::TwistedStrip(); }
OpenMeshes::Mesh Face() { return OpenMeshes::Face(); }
OpenMeshes::Mesh PartWithHoles() { return OpenMeshes::PartWithHoles(); }
OpenMeshes::Mesh Terrain() { return OpenMeshes::Terrain(); }

INSTANTIATE_TEST_SUITE_P(OpenMeshes, QVRTqmBorderConvertTest,
                         testing::Values(OpenMeshCase{"Cup", Cup, 0.01, 0.95, 0.05, {80.0, 85.0, 90.0}},
                                         OpenMeshCase{"DiscWithHoles", DiscWithHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"TwistedStrip", TwistedStrip, 0.01, 0.95, 0.05, {1.0, 1.0, 1.0}},
                                         OpenMeshCase{"Face", Face, 0.01, 0.95, 0.05, {78.0, 83.0, 88.0}},
                                         OpenMeshCase{"PartWithHoles", PartWithHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"NoisyOneHole", NoisyOneHole, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"NoisyThreeHoles", NoisyThreeHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"NoisyFourHoles", NoisyFourHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"NoisyFiveHoles", NoisyFiveHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"NoisySevenHoles", NoisySevenHoles, 0.01, 0.95, 0.05},
                                         OpenMeshCase{"Terrain", Terrain, 0.01, 0.95, 0.05, {20.0, 20.0, 20.0}}),
                         [](const testing::TestParamInfo<OpenMeshCase>& info) { return info.param.name; });

/// The bounding-box diagonal of a base mesh's vertices.
double MeshDiagonal(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  QVRMathBox box;
  for (const QVRDylVertex* v : vertices->Vector())
    if (v) box.AddInside(v->GetPoint());
  return box.GetDiagonal();
}

// Without a size, the base mesh keeps within 1 % of the diagonal of the surface as a user measures
// it: sampled both ways, over the smaller of the two boxes' diagonals. Before the size was searched
// by that measure, the coarse one let the noisy patches with three and five holes out at 1.01 and
// 1.31 %.
class QVRTqmBorderConvertDefaultSizeTest : public testing::TestWithParam<OpenMeshCase> {};

TEST_P(QVRTqmBorderConvertDefaultSizeTest, DefaultSizeFollowsTheSurface) {
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  const OpenMeshes::Mesh made = GetParam().make();
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, made);
  OpenConversion conversion = ConvertOpenPolygon(polygon, 0);
  ASSERT_NE(conversion.mesh.Get(), nullptr) << conversion.failure;
  const double diagonal = std::min(polygon->GetBoundingBox().GetDiagonal(), MeshDiagonal(conversion.mesh.Get()));
  const double sampled = SampledDistance(conversion.mesh.Get(), made, diagonal);
  EXPECT_GE(sampled, 0.0);
  EXPECT_LE(sampled, 0.01) << conversion.road;
  factory.Remove(polygon);
}

INSTANTIATE_TEST_SUITE_P(OpenMeshes, QVRTqmBorderConvertDefaultSizeTest,
                         testing::Values(OpenMeshCase{"Cup", Cup}, OpenMeshCase{"NoisyThreeHoles", NoisyThreeHoles},
                                         OpenMeshCase{"NoisyFiveHoles", NoisyFiveHoles}),
                         [](const testing::TestParamInfo<OpenMeshCase>& info) { return info.param.name; });

// The holes of the noisy patches: their centres in the plane of the patch, and their radius.
constexpr double kHoleCentres[7][2] = {{0.4, 0.1}, {-0.35, -0.3}, {-0.2, 0.5}, {0.1, -0.55},
                                       {0.6, -0.3}, {-0.6, 0.1}, {0.0, 0.05}};
constexpr double kHoleRadius = 0.13;

// The angles round each hole's centre of the base mesh's border vertices on that hole's border.
std::vector<std::vector<double>> AnglesRoundHoles(QVRDylMesh* mesh, int holes) {
  std::vector<std::vector<double>> angles(holes);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector()) {
    if (!v || !v->IsOnBorder()) continue;
    const QVRMathPoint& p = v->GetPoint();
    for (int h = 0; h < holes; ++h) {
      const double dx = p.x() - kHoleCentres[h][0], dy = p.y() - kHoleCentres[h][1];
      if (std::hypot(dx, dy) < 1.5 * kHoleRadius) angles[h].push_back(std::atan2(dy, dx) * 180.0 / M_PI);
    }
  }
  return angles;
}

// The widest angle between consecutive angles round a circle (360 for fewer than two).
double WidestGap(std::vector<double> angles) {
  if (angles.size() < 2) return 360.0;
  std::sort(angles.begin(), angles.end());
  double widest = angles.front() + 360.0 - angles.back();
  for (std::size_t k = 1; k < angles.size(); ++k) widest = std::max(widest, angles[k] - angles[k - 1]);
  return widest;
}

// With every border a constraint, the noisy patches with five and seven holes at 300 faces: the
// count runs keep gradient flows only where a hole faces the outer border, and a base-mesh face
// spanned the rest of the hole. Every hole's border is now split by at least four base-mesh
// vertices, no arc between two of them is wider than 150 degrees, and the base mesh keeps within
// 3 % of the diagonal of the surface (a face across a hole strays by its radius, 4.5 %).
TEST(QVRTqmBorderConvertEveryBorderTest, SplitsEveryHoleBorderAlongItsLength) {
  for (const int holes : {5, 7}) {
    SCOPED_TRACE(std::to_string(holes) + " holes");
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, OpenMeshes::NoisyPatch(1.0, holes, 17u + holes));
    const QVRMeshValidity input(polygon);
    OpenConversion conversion = ConvertOpenPolygonEveryBorder(polygon, 300);
    QVRDylMesh* mesh = conversion.mesh.Get();
    ASSERT_NE(mesh, nullptr) << conversion.failure;
    EXPECT_EQ(conversion.road, "every border a constraint");
    const QVRMeshValidity report(mesh);
    EXPECT_TRUE(report.IsValid()) << report.Summary();
    EXPECT_TRUE(report.SameTopologyAs(input));
    const std::vector<std::vector<double>> angles = AnglesRoundHoles(mesh, holes);
    for (int h = 0; h < holes; ++h) {
      SCOPED_TRACE("hole " + std::to_string(h + 1));
      EXPECT_GE(angles[h].size(), 4u);
      EXPECT_LE(WidestGap(angles[h]), 150.0);
    }
    EXPECT_LE(SurfaceDistance(mesh, polygon), 0.03 * polygon->GetBoundingBox().GetDiagonal());
    factory.Remove(polygon);
  }
}

// A mesh that is not valid itself is refused with the reason, and nothing is converted.
TEST(QVRTqmBorderConvertDefaultTest, RefusesAnInvalidMesh) {
  OpenMeshes::Mesh pinched = OpenMeshes::Cup(0.2);
  // A second fan glued at the cup's centre vertex: the centre becomes a pinched vertex.
  const int centre = 0, base = static_cast<int>(pinched.points.size());
  pinched.points.push_back({0.0, 0.0, -1.0});
  pinched.points.push_back({0.5, 0.0, -1.0});
  pinched.points.push_back({0.0, 0.5, -1.0});
  pinched.triangles.push_back({centre, base + 1, base + 2});
  pinched.triangles.push_back({base, base + 1, base + 2});
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, pinched);
  const OpenConversion conversion = ConvertOpenPolygon(polygon, 100);
  EXPECT_EQ(conversion.mesh.Get(), nullptr);
  EXPECT_NE(conversion.failure.find("not valid"), std::string::npos) << conversion.failure;
  factory.Remove(polygon);
}

}  // namespace
