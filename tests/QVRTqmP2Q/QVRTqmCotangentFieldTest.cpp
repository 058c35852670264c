/*
 * Checks the cotangent field of a triangle mesh in stages: the weight of a single edge, the sparse
 * linear system assembled from such weights, and the extrema and saddles of a set of vertex
 * values. Small meshes come with expected numbers set by hand, while larger ones are compared with
 * slow reference versions, ScannedMatrix for the matrix and RingExtrema for the critical points.
 * Edge weights are read from a field directly, but the tests that assemble, solve or look for
 * critical points call Number() first. Polygon vertices count from 1 and value arrays from 0, with
 * FieldIndex and GetVertexNumbers leading from one to the other.
 */
#include <gtest/gtest.h>

#include "QVRTqmCotangentField.h"
#include "QVRTqmFieldTestCase.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTestSurfaces.h"

#include "QVRMathConstants.h"

#include <cmath>
#include <map>
#include <unordered_set>

namespace {

// The system matrix of a solve as a dense map (row, column) -> value over the lower triangle,
// built by scanning every earlier column of every row, as the plain description reads.
std::map<std::pair<int, int>, double> ScannedMatrix(QVRTqmCotangentField& field, QVRFyrPolygon* polygon,
                                                    const QVRTqmFieldSystem& system) {
  std::map<std::pair<int, int>, double> entries;
  const int* numbers = field.GetVertexNumbers();
  for (int k = 1; k <= system.m_unknownCount; ++k) {
    // Unknown k leads to its polygon vertex in two steps: m_order holds a field position counted
    // from 1, hence the second - 1 before it indexes the vertex numbers.
    const int v = numbers[system.m_order[k - 1] - 1];
    QVRRawCollint ring;
    int* starts = nullptr;
    polygon->GetNeighbourVertices(v, 1, ring, starts);
    // The neighbour call allocates this array for its caller; only the ring is needed here.
    delete[] starts;
    double sum = 0.0;
    // The first ring entry is v itself, so the sum starts at 2. Held neighbours count too,
    // although they get no column: with two neighbours of weight 1, one of them held, the diagonal
    // is still 0.5 + 0.5 = 1.
    for (int j = 2; j <= ring.Size(); ++j) sum += 0.5 * field.GetWeightOnEdge(v, ring[j], false);
    for (int c = 1; c <= k; ++c) {
      const int x = numbers[system.m_order[c - 1] - 1];
      const int p = ring.Locate(x);
      // Locate gives 0 for a vertex that is not in the ring. A neighbour across an edge of weight
      // 0 is still entered, so the map fixes which entries exist as well as their values.
      if (p == 0) continue;
      entries[{k, c}] = c == k ? sum : -0.5 * field.GetWeightOnEdge(v, ring[p], false);
    }
  }
  return entries;
}

// A 4 x 4 grid whose point (2, 1) lies on the diagonal from (1, 1) to (2, 2), so that triangle
// 7-8-13 is flat, with a triangle 1-2-2 beside the border edge 1-2.
QVRTestMesh FlatAndRepeatedCornerGrid() {
  QVRTestMesh m = QVRTestMeshes::Grid(4);
  // Points count from 0 and vertices from 1, so index 7 is vertex 8; it moves to the midpoint of
  // vertices 7 and 13.
  m.points[7] = QVRMathPoint(1.5, 1.5, 0.0);
  m.triangles.push_back({1, 2, 2});
  return m;
}

}  // namespace

// The weight adds the cotangents of the angles facing the edge, one per triangle. An equilateral
// pair gives 1/sqrt(3) twice, 45 degrees gives 1 and a right angle 0. In a flat triangle the
// facing angle is 180 degrees, whose cotangent is not finite, so that side has to count as 0.
TEST(QVRTqmCotangentFieldTest, EdgeWeights) {
  // Triangles (1, 2, 3) and (2, 1, 4) on the edge 1-2; the far corners vary per case.
  struct Case {
    const char* name;
    QVRMathPoint third;
    QVRMathPoint fourth;
    bool withFourth;
    double expected;
  };
  const double s3 = std::sqrt(3.0);
  const Case cases[] = {
      {"equilateral pair", {0.5, s3 / 2, 0}, {0.5, -s3 / 2, 0}, true, 2.0 / s3},
      {"border edge, right angle opposite", {0.5, 0.5, 0}, {}, false, 0.0},
      {"border edge, 45 degrees opposite", {1.0, 1.0, 0}, {}, false, 1.0},
      {"border edge of a flat triangle", {0.5, 0.0, 0}, {}, false, 0.0},
      {"one flat side takes only the other term", {0.5, 0.0, 0}, {0.5, -s3 / 2, 0}, true, 1.0 / s3},
      {"two right angles", {0.5, 0.5, 0}, {0.5, -0.5, 0}, true, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTestMesh mesh{k.name, {{0, 0, 0}, {1, 0, 0}, k.third}, {{1, 2, 3}}};
    if (k.withFourth) {
      mesh.points.push_back(k.fourth);
      mesh.triangles.push_back({2, 1, 4});
    }
    QVRTqmFieldCase c(mesh);
    QVRTqmCotangentField field(c.Polygon(), false);
    const double w = field.GetWeightOnEdge(1, 2, false);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_NEAR(w, k.expected, 1e-12);
    // Compared exactly, without a tolerance: swapping the ends of the edge must not change even
    // the rounding.
    EXPECT_EQ(field.GetWeightOnEdge(1, 2, false), field.GetWeightOnEdge(2, 1, false));
  }
}

TEST(QVRTqmCotangentFieldTest, WeightOfAMissingEdgeIsZero) {
  QVRTqmFieldCase c(QVRTestMeshes::Grid(2));
  QVRTqmCotangentField field(c.Polygon(), false);
  // Vertices 1 and 9 are opposite corners of the nine-vertex grid, so both exist but share no
  // edge; 77 is past the last vertex.
  EXPECT_EQ(field.GetWeightOnEdge(1, 9, false), 0.0);
  EXPECT_EQ(field.GetWeightOnEdge(1, 77, false), 0.0);
  QVRTqmCotangentField none(nullptr, false);
  EXPECT_EQ(none.GetWeightOnEdge(1, 2, false), 0.0);
}

TEST(QVRTqmCotangentFieldTest, AssemblyFromNeighbourListsEqualsTheColumnScan) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    std::vector<int> fixed;
  };
  const Case cases[] = {
      {"sphere, one pole held", QVRTestSurfaces::Sphere(10, 7, 1.0), {1}},
      {"cylinder, both circles held", QVRTestSurfaces::Cylinder(9, 4, 1.0, 2.0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 38, 39}},
      {"torus, scattered vertices held", QVRTestSurfaces::Torus(9, 6, 3.0, 1.0), {3, 17, 40, 41}},
      {"grid with a flat triangle and a repeated corner on a border edge", FlatAndRepeatedCornerGrid(), {5, 21}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(k.mesh);
    QVRTqmCotangentField field(c.Polygon(), false);
    ASSERT_EQ(field.Number(), 0);
    QVRRawCollint fixed;
    for (int v : k.fixed) fixed.Append(v);
    // Both kinds are held to the same matrix, as the scan never looks at the kind. It is repeated
    // for each system because it follows that system's order of unknowns.
    for (QVRTqmCotangentField::Kind kind : {QVRTqmCotangentField::Kind::Dirichlet, QVRTqmCotangentField::Kind::Opening}) {
      QVRTqmFieldSystem system;
      ASSERT_EQ(field.Assemble(kind, fixed, system), 0);
      const std::map<std::pair<int, int>, double> scanned = ScannedMatrix(field, c.Polygon(), system);
      std::map<std::pair<int, int>, double> assembled;
      for (int row = 0; row < system.m_unknownCount; ++row) {
        // Row starts are offsets from 0 with one extra entry that ends the last row, while the
        // stored column numbers count from 1, hence the row + 1 in the keys.
        for (int e = system.m_rowStart[row]; e < system.m_rowStart[row + 1]; ++e) {
          if (e > system.m_rowStart[row]) {
            EXPECT_LT(system.m_columns[e - 1], system.m_columns[e]) << "ascending columns";
          }
          assembled[{row + 1, system.m_columns[e]}] = system.m_values[e];
        }
        EXPECT_EQ(system.m_columns[system.m_rowStart[row + 1] - 1], row + 1) << "diagonal last";
      }
      // The sizes are compared before the values because operator[] below inserts a 0 for a key
      // that the assembly lacks, which would change the count.
      ASSERT_EQ(assembled.size(), scanned.size());
      for (const auto& [key, value] : scanned) EXPECT_NEAR(assembled[key], value, 1e-14);
    }
  }
}

TEST(QVRTqmCotangentFieldTest, OpeningRightSideVanishesOnAPlanarInterior) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(5, 4, 5.0, 4.0));
  QVRTqmCotangentField field(c.Polygon(), false);
  ASSERT_EQ(field.Number(), 0);
  QVRRawCollint fixed;
  fixed.Append(1);
  QVRTqmFieldSystem system;
  ASSERT_EQ(field.Assemble(QVRTqmCotangentField::Kind::Opening, fixed, system), 0);
  const int* numbers = field.GetVertexNumbers();
  for (int k = 1; k <= system.m_unknownCount; ++k) {
    const QVRMathPoint p = c.Position(numbers[system.m_order[k - 1] - 1]);
    // The sheet is flat, so the contributions cancel round a vertex that its triangles surround
    // completely. Vertices on the four sides have triangles on one side only and keep a clearly
    // positive right side.
    const bool interior = p.x() > 0.0 && p.x() < 5.0 && p.y() > 0.0 && p.y() < 4.0;
    if (interior) {
      EXPECT_NEAR(system.m_rightSide[k - 1], 0.0, 1e-12);
    } else {
      EXPECT_GT(system.m_rightSide[k - 1], 0.1) << "a border fan does not close";
    }
  }
}

// The mesh has four vertices. With 1, 2 and 3 held a single unknown is left and both kinds return
// 1; once RemoveLast frees vertex 3, the unknowns 3 and 4 are enough for a Dirichlet solve.
TEST(QVRTqmCotangentFieldTest, SolvesNeedTwoUnknowns) {
  QVRTqmFieldCase c(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  QVRTqmCotangentField field(c.Polygon(), false);
  ASSERT_EQ(field.Number(), 0);
  QVRRawCollint fixed;
  for (int v : {1, 2, 3}) fixed.Append(v);
  EXPECT_EQ(field.Solve(QVRTqmCotangentField::Kind::Dirichlet, fixed, true), 1);
  EXPECT_EQ(field.Solve(QVRTqmCotangentField::Kind::Opening, fixed, true), 1);
  fixed.RemoveLast();
  EXPECT_EQ(field.Solve(QVRTqmCotangentField::Kind::Dirichlet, fixed, false), 0);
}

// Critical points on hand-set values.

class QVRTqmCotangentFieldExtremaTest : public ::testing::Test {
protected:
  explicit QVRTqmCotangentFieldExtremaTest(int n = 2) : m_case(QVRTestMeshes::Grid(n)), m_field(m_case.Polygon(), false) {}
  // Numbering is done here and not in the constructor because a failing ASSERT returns from its
  // function, which gtest does not allow in a constructor.
  void SetUp() override { ASSERT_EQ(m_field.Number(), 0); }
  // Values by vertex number 1..count into an array by field index.
  std::vector<double> ByFieldIndex(const std::vector<double>& byVertex) {
    // The vector starts at 0, so a vertex without a given value keeps 0.
    std::vector<double> values(m_field.GetVertexCount());
    for (size_t v = 1; v <= byVertex.size(); ++v) values[m_field.FieldIndex(static_cast<int>(v))] = byVertex[v - 1];
    return values;
  }
  // Must stay declared before m_field, which is built on the polygon of this case and has to be
  // destroyed first.
  QVRTqmFieldCase m_case;
  QVRTqmCotangentField m_field;
  // The border of the 2 x 2 grid: every vertex but the centre 5.
  const std::unordered_set<int> m_border = {1, 2, 3, 4, 6, 7, 8, 9};
};

TEST_F(QVRTqmCotangentFieldExtremaTest, ExtremaOfHandSetValues) {
  struct Case {
    const char* name;
    std::vector<double> values;  // per vertex 1..9
    std::vector<int> maxima;
    std::vector<int> minima;
  };
  const Case cases[] = {
      // The centre 5 with some neighbours lower and the others equal is a maximum.
      {"lower and equal neighbours", {0, 1, 1, 0, 1, 1, 1, 1, 1}, {5}, {1, 4}},
      {"all neighbours equal: nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
      {"a peak in the middle", {0, 0, 0, 0, 1, 0, 0, 0, 0}, {5}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<double> values = ByFieldIndex(k.values);
    QVRRawCollint maxima, minima, saddles;
    m_field.ComputeExtrema(values.data(), m_border, maxima, minima, saddles);
    // Only the listed vertices are required, and others may come out as well: in the first case
    // vertex 2 also has a lower neighbour, 1, and none above it.
    for (int m : k.maxima) EXPECT_TRUE(maxima.Locate(m)) << "maximum " << m;
    for (int m : k.minima) EXPECT_TRUE(minima.Locate(m)) << "minimum " << m;
    // An empty list of maxima is checked at the centre alone.
    if (k.maxima.empty()) {
      EXPECT_FALSE(maxima.Locate(5));
    }
    EXPECT_TRUE(saddles.IsEmpty());
  }
}

// All neighbours of the centre 5 lie on the border, so it is taken out of the list in place,
// unless the kept set names it as constrained.
TEST_F(QVRTqmCotangentFieldExtremaTest, ExtremumRingedByTheBorderIsRemovedUnlessKept) {
  struct Case {
    const char* name;
    std::unordered_set<int> kept;
    bool removed;
  };
  const Case cases[] = {{"free", {}, true}, {"constrained", {5}, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRRawCollint extrema;
    extrema.Append(5);
    extrema.Append(1);
    m_field.RemoveExtremaWithBoundaryRing(extrema, m_border, k.kept);
    EXPECT_EQ(extrema.Locate(5) == 0, k.removed);
    EXPECT_TRUE(extrema.Locate(1)) << "a border vertex stays";
  }
}

TEST(QVRTqmCotangentFieldTest, BorderVertexCountsOnlyTheInnerPairsOfItsFan) {
  // A half disc: vertex 1 on the border, its five neighbours 2..6 on a half circle, and an outer
  // half circle 7..12 so that the sides between the neighbours carry two triangles.
  QVRTestMesh mesh{"half disc", {{0, 0, 0}}, {}};
  // The inner circle gets five points 45 degrees apart, vertices 2 to 6, and the outer one six
  // points 36 degrees apart, vertices 7 to 12.
  for (double r : {1.0, 2.0})
    for (int i = 0; i < (r == 1.0 ? 5 : 6); ++i) {
      const double a = QVRPI * i / (r == 1.0 ? 4 : 5);
      mesh.points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
  for (int i = 0; i < 4; ++i) mesh.triangles.push_back({1, 2 + i, 3 + i});
  for (int i = 0; i < 5; ++i) {
    mesh.triangles.push_back({7 + i, 8 + i, 2 + std::min(i, 4)});
    // Gives each side between inner neighbours its second triangle; for i = 0 this is 8-3-2
    // against 1-2-3 of the fan. A change of sign counts only across a side with exactly two
    // triangles.
    if (i < 4) mesh.triangles.push_back({8 + i, 3 + i, 2 + i});
  }
  QVRTqmFieldCase c(mesh);
  QVRTqmCotangentField field(c.Polygon(), false);
  ASSERT_EQ(field.Number(), 0);
  QVRRawCollint ring;
  // A false return means that the walk round vertex 1 does not close. The ring then holds the
  // vertex itself and its five neighbours in fan order, six entries.
  ASSERT_FALSE(GetOneRingVertices_(c.Polygon(), 1, ring));
  ASSERT_EQ(ring.Size(), 6);
  // Around 1 (at 0): -, +, -, +, - along the open fan; the outer circle alternates far off.
  std::vector<double> values(field.GetVertexCount(), 0.0);
  for (int j = 2; j <= 6; ++j) values[field.FieldIndex(ring[j])] = j % 2 ? 1.0 : -1.0;
  for (int w = 7; w <= 12; ++w) values[field.FieldIndex(w)] = w % 2 ? 5.0 : -5.0;
  // A saddle next to an extremum is dropped, so none of the neighbours may be one; otherwise
  // vertex 1 could be missing for that reason. The empty border set passed below rules out the
  // border as a reason in the same way.
  for (int j = 2; j <= 6; ++j) ASSERT_FALSE(field.IsMinimumOrMaximum(ring[j], values.data())) << ring[j];
  QVRRawCollint maxima, minima, saddles;
  field.ComputeExtrema(values.data(), {}, maxima, minima, saddles);
  // Round a closed fan the four inner sides would give the four changes of a saddle.
  EXPECT_FALSE(saddles.Locate(1)) << "the first and the last pair of an open fan are skipped";
}

namespace {

int SignOf(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// The critical points read from the walked one-ring of every vertex, as the field describes them.
void RingExtrema(QVRTqmCotangentField& field, QVRFyrPolygon* polygon, const std::vector<double>& values,
                 const std::unordered_set<int>& border, std::vector<int>& maxima, std::vector<int>& minima,
                 std::vector<int>& saddles) {
  // Ties are exact: equal values give 0 and count neither as above nor as below.
  auto sign = [&](int w, int v) { return SignOf(values[field.FieldIndex(w)] - values[field.FieldIndex(v)]); };
  for (int i = 0; i < field.GetVertexCount(); ++i) {
    const int v = field.GetVertexNumbers()[i];
    QVRRawCollint ring;
    const bool closed = GetOneRingVertices_(polygon, v, ring);
    const int m = ring.Size();
    if (m == 0) continue;
    int above = 0, below = 0, changes = 0;
    for (int j = 2; j <= m; ++j) (sign(ring[j], v) > 0 ? above : below) += sign(ring[j], v) != 0 ? 1 : 0;
    for (int j = 2; j <= m && m >= 3; ++j) {
      // After the last neighbour the walk wraps to entry 2, since entry 1 is the vertex itself.
      const int next = j == m ? 2 : j + 1;
      int t1 = 0, t2 = 0;
      // An open fan skips its first pair and the wrapping one. In the half disc the signs -, +, -,
      // +, - thus leave three changes of four. The product is -1 for strictly opposite signs only,
      // so +, 0, - holds no change.
      if ((closed || (j != 2 && j != m)) && sign(ring[j], v) * sign(ring[next], v) == -1 &&
          polygon->GetTrianglesAroundEdge(ring[j], ring[next], t1, t2) == 2)
        ++changes;
    }
    // Equal neighbours do not prevent an extremum, but at least one must differ, so a constant
    // patch gives nothing.
    if (above == 0 && below > 0) {
      maxima.push_back(v);
    } else if (below == 0 && above > 0 && changes == 0) {
      minima.push_back(v);
    } else if (changes == 4 && !border.count(v)) {
      // Exactly four changes make a saddle, two valleys between two ridges, and only away from the
      // given border and from any neighbouring extremum.
      bool near = false;
      for (int j = 2; j <= m; ++j) near = near || field.IsMinimumOrMaximum(ring[j], values.data());
      if (!near) saddles.push_back(v);
    }
  }
}

}  // namespace

// The critical points of smooth and of rough values agree with those of the walked rings, saddles
// of two valleys found and the three valleys of a monkey saddle not, on a grid with a fan of three
// triangles on an edge beside them.
TEST(QVRTqmCotangentFieldTest, CriticalPointsAreThoseOfTheWalkedRings) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(8);
  mesh.points.emplace_back(0.5, 0.5, 1.0);
  // The added point becomes vertex 82, after the 81 points of the grid.
  mesh.triangles.push_back({1, 2, static_cast<int>(mesh.points.size())});
  QVRTqmFieldCase c(mesh);
  QVRTqmCotangentField field(c.Polygon(), false);
  ASSERT_EQ(field.Number(), 0);
  struct Case {
    const char* name;
    double (*value)(double x, double y, int v);
    bool saddleAtCentre;
  };
  const Case cases[] = {
      {"saddle",
       [](double x, double y, int) {
         // The mixed term keeps the diagonal neighbours off the centre's value. At (5, 5) the
         // result is 1 - 1 + 0.3 = 0.3; without it the tie would break the run of signs and only
         // two of the four changes would be left.
         return (x - 4.0) * (x - 4.0) - (y - 4.0) * (y - 4.0) + 0.3 * (x - 4.0) * (y - 4.0);
       },
       true},
      {"monkey saddle",
       [](double x, double y, int) { return std::pow(x - 4.0, 3) - 3.0 * (x - 4.0) * (y - 4.0) * (y - 4.0); }, false},
      {"rough with ties", [](double, double, int v) { return static_cast<double>((v * 7919) % 5); }, false},
      {"rough", [](double x, double y, int v) { return std::sin(3.1 * x + 1.7 * y + v); }, false},
  };
  // A chosen handful of border vertices, not the whole border: what matters is that both
  // computations receive the same set.
  const std::unordered_set<int> border = {1, 2, 3, 9, 10};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<double> values(field.GetVertexCount());
    for (int i = 0; i < field.GetVertexCount(); ++i) {
      const int v = field.GetVertexNumbers()[i];
      QVRMathPoint p;
      ASSERT_TRUE(c.Polygon()->GetVertexCoordinates(v, p));
      values[i] = k.value(p.x(), p.y(), v);
    }
    QVRRawCollint maxima, minima, saddles;
    field.ComputeExtrema(values.data(), border, maxima, minima, saddles);
    std::vector<int> expectedMaxima, expectedMinima, expectedSaddles;
    RingExtrema(field, c.Polygon(), values, border, expectedMaxima, expectedMinima, expectedSaddles);
    // Whole vectors are compared, so the order must agree too: critical points are expected in
    // ascending field index, as RingExtrema visits them.
    EXPECT_EQ(maxima.Vector(), expectedMaxima);
    EXPECT_EQ(minima.Vector(), expectedMinima);
    EXPECT_EQ(saddles.Vector(), expectedSaddles);
    // Rows hold nine points, so this is vertex 41 at (4, 4). Round it the monkey saddle takes the
    // values 1, -2, 0, -1, 2, 0, which make two changes and not four.
    const int centre = 4 * 9 + 4 + 1;
    EXPECT_EQ(saddles.Locate(centre) != 0, k.saddleAtCentre);
  }
}
