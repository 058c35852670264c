#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

struct PrintSwitch {
  int saved = Print_For_Tqm_services;
  PrintSwitch() { Print_For_Tqm_services = 1; }
  ~PrintSwitch() { Print_For_Tqm_services = saved; }
};

std::vector<QVRMathPoint> Pentagon(double z) {
  std::vector<QVRMathPoint> p;
  for (int k = 0; k < 5; ++k) p.push_back({2 * std::cos(2 * M_PI * k / 5), 2 * std::sin(2 * M_PI * k / 5), z});
  return p;
}

// The L of three unit squares, counter-clockwise; its concave corner is point 4.
std::vector<QVRMathPoint> LShape(double z) { return {{0, 0, z}, {2, 0, z}, {2, 1, z}, {1, 1, z}, {1, 2, z}, {0, 2, z}}; }

double Area(const std::vector<QVRMathPoint>& outline) {
  double a = 0.0;
  for (size_t k = 0; k < outline.size(); ++k) {
    const QVRMathPoint &p = outline[k], &q = outline[(k + 1) % outline.size()];
    a += p.x() * q.y() - q.x() * p.y();
  }
  return a / 2.0;
}

struct OutlineCase {
  const char* name;
  std::vector<QVRMathPoint> outline;
};

// The triangles refer to outline positions, cover the outline's area and hold each outline side
// once.
TEST(QVRTqmBaseMeshServicesRegularisationTest, RegularizeFace1TriangulatesTheOutline) {
  const OutlineCase cases[] = {
      {"convex pentagon", Pentagon(0.0)},
      {"convex pentagon above the plane", Pentagon(4.0)},
      {"concave L", LShape(0.0)},
      {"concave L above the plane", LShape(5.0)},
      {"clockwise L", [] {
         auto l = LShape(0.0);
         std::reverse(l.begin(), l.end());
         return l;
       }()},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    std::vector<QVRMathPoint> outline = c.outline;
    const int n = static_cast<int>(outline.size());
    QVRRawCollint table, triangles;
    triangles.Append(77);
    int count = 10;
    ASSERT_EQ(QVRTqmBaseMeshServices::RegularizeFace1(&factory, n, outline.data(), table, count, triangles),
              QVRDylDiag_OK);
    EXPECT_EQ(count, 10 + n - 2);
    ASSERT_EQ(triangles.Size(), 1 + 4 * (n - 2));
    EXPECT_EQ(triangles[1], 77) << "appended to";
    ASSERT_EQ(table.Size(), n);
    std::set<int> positions(table.Vector().begin(), table.Vector().end());
    EXPECT_EQ(static_cast<int>(positions.size()), n);
    double area = 0.0;
    std::set<std::pair<int, int>> sides;
    for (int t = 0; t < n - 2; ++t) {
      int p[3];
      for (int i = 0; i < 3; ++i) {
        p[i] = triangles[2 + 4 * t + i];
        ASSERT_GE(p[i], 1);
        ASSERT_LE(p[i], n);
      }
      EXPECT_EQ(triangles[2 + 4 * t + 3], -1);
      area += Area({outline[p[0] - 1], outline[p[1] - 1], outline[p[2] - 1]});
      for (int i = 0; i < 3; ++i) sides.insert({std::min(p[i], p[(i + 1) % 3]), std::max(p[i], p[(i + 1) % 3])});
    }
    EXPECT_NEAR(std::fabs(area), std::fabs(Area(outline)), 1e-9);
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(sides.count({std::min(k, k % n + 1), std::max(k, k % n + 1)})) << k;
  }
}

TEST(QVRTqmBaseMeshServicesRegularisationTest, RegularizeFace1RefusesWhatItCannotMesh) {
  QVRGeoFactory factory;
  std::vector<QVRMathPoint> twice = Pentagon(0.0);
  twice.insert(twice.begin() + 2, QVRMathPoint(twice[2].x(), twice[2].y(), 3.0));
  std::vector<QVRMathPoint> pentagon = Pentagon(0.0);
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    int n;
    QVRMathPoint* outline;
    QVRDylDiag expected;
    const char* message;
  };
  const Case cases[] = {
      {"two points at one x and y", &factory, 6, twice.data(), QVRDylDiag_MissingArgument,
       " ============ On doit avoir le meme bord de la face ============= 6"},
      {"no outline", &factory, 5, nullptr, QVRDylDiag_NullFaceArgument, "no outline"},
      {"no factory", nullptr, 5, pentagon.data(), QVRDylDiag_MissingArgument, "no factory"},
      {"two points", &factory, 2, pentagon.data(), QVRDylDiag_MissingArgument, "fewer than three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintSwitch on;
    QVRTestDebugCapture capture;
    const int live = factory.GetLiveCount();
    QVRRawCollint table, triangles;
    table.Append(5);
    int count = 3;
    EXPECT_EQ(QVRTqmBaseMeshServices::RegularizeFace1(c.factory, c.n, c.outline, table, count, triangles), c.expected);
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(triangles.IsEmpty());
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(factory.GetLiveCount(), live) << "the working objects are removed";
  }
}

// A face of six corners, inside a ring of quads that holds it.
QVRTestFaceMesh Ringed(const std::vector<QVRMathPoint>& outline) {
  QVRTestFaceMesh mesh = QVRTestBaseMeshes::HoleRing(outline, 2.0);
  std::vector<int> face;
  for (int k = 1; k <= static_cast<int>(outline.size()); ++k) face.push_back(k);
  mesh.faces.push_back(face);
  return mesh;
}

QVRDylFace* LargestFace(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  QVRDylFace* largest = nullptr;
  for (QVRDylFace* f : faces->Vector())
    if (!largest || f->GetNbEdges() > largest->GetNbEdges()) largest = f;
  return largest;
}

TEST(QVRTqmBaseMeshServicesRegularisationTest, RegularizeFaceReplacesTheFaceByTriangles) {
  std::vector<QVRMathPoint> hexagon;
  for (int k = 0; k < 6; ++k) hexagon.push_back({std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0.5 * (k % 2)});
  const OutlineCase cases[] = {{"hexagon out of its plane", hexagon}, {"concave L", LShape(0.0)}};
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(Ringed(c.outline), 5);
    const int faces = mesh->GetNbFaces(), live = factory.GetLiveCount();
    QVRDylFace* face = LargestFace(mesh);
    ASSERT_EQ(QVRTqmBaseMeshServices::RegularizeFace(&factory, mesh, face), QVRDylDiag_OK);
    EXPECT_EQ(mesh->GetNbFaces(), faces - 1 + static_cast<int>(c.outline.size()) - 2);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK) << "the triangles run as their neighbours do";
    EXPECT_EQ(LargestFace(mesh)->GetNbEdges(), 4);
    EXPECT_EQ(factory.GetLiveCount(), live);
    mesh->Release();
  }
}

TEST(QVRTqmBaseMeshServicesRegularisationTest, RegularizeFaceBadInputLeavesTheMesh) {
  QVRGeoFactory factory;
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(Ringed(LShape(0.0)));
  QVRDylMesh* other = QVRTestBaseMeshes::ToBaseMesh(Ringed(LShape(0.0)));
  std::vector<QVRMathPoint> crossed = LShape(0.0);
  std::swap(crossed[1], crossed[4]);
  QVRDylMesh* bowTie = QVRTestBaseMeshes::ToBaseMesh(Ringed(crossed));
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRDylMesh* mesh;
    QVRDylFace* face;
    QVRDylDiag expected;
  };
  const Case cases[] = {
      {"no mesh", &factory, nullptr, LargestFace(mesh), QVRDylDiag_MissingMesh},
      {"no face", &factory, mesh, nullptr, QVRDylDiag_NullFaceArgument},
      {"no factory", nullptr, mesh, LargestFace(mesh), QVRDylDiag_NullFaceArgument},
      {"a face of another mesh", &factory, mesh, LargestFace(other), QVRDylDiag_NullFaceArgument},
      {"an outline crossing itself", &factory, bowTie, LargestFace(bowTie), QVRDylDiag_MissingArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture capture;
    const int faces = c.mesh ? c.mesh->GetNbFaces() : 0;
    EXPECT_EQ(QVRTqmBaseMeshServices::RegularizeFace(c.factory, c.mesh, c.face), c.expected);
    if (c.mesh) {
      EXPECT_EQ(c.mesh->GetNbFaces(), faces);
      EXPECT_FALSE(c.face && c.face->IsRemoved());
    }
  }
  for (QVRDylMesh* m : {mesh, other, bowTie}) m->Release();
}

}  // namespace
