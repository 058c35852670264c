/*
 * Exercises factory-made bodies, polygons, scans and scan sets, along with a bit array and an
 * attribute base class. Cells go into a body and scans into a set; removing the container through
 * the factory also deletes its members, while removing a member first takes it off its container's
 * list. Refused calls report through the return value, and several tests also look for the debug
 * message, which a capture object has to be alive to collect. Tests on the shared fixture must
 * leave its factory empty, so their closing Remove calls are part of what is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QVRFyrAttribute.h"
#include "QVRFyrBitsArray.h"
#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

class QVRFyrBodyTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  // The returned scan belongs to m_factory: a test either removes it or hands it to a body or set
  // that is removed later.
  QVRFyrScan* Contour(std::vector<QVRMathPoint> points) {
    QVRFyrScan* s = m_factory.CreateFyrScan();
    for (const QVRMathPoint& p : points) s->AddPoint(p);
    s->Finalize();
    return s;
  }
  QVRGeoFactory m_factory;
};

}  // namespace

TEST_F(QVRFyrBodyTest, BodyListsAndRemovesItsCells) {
  QVRFyrBody* body = m_factory.CreateFyrBody(0);
  QVRFyrPolygon* polygon = m_factory.CreateFyrPolygon(body);
  polygon->AddPoint(QVRMathPoint(-1, 0, 0));
  QVRFyrScan* a = Contour({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
  QVRFyrScan* b = Contour({{5, 5, 5}});
  EXPECT_TRUE(body->AddCell(a));
  EXPECT_TRUE(body->AddCell(b));
  EXPECT_TRUE(body->AddCell(polygon));  // already listed: still one entry
  body->Finalize();
  EXPECT_EQ(body->GetNbCells(), 3);
  EXPECT_EQ(polygon->GetBody(), body);
  // One polygon point, three points of a and one of b make 5; the box takes its low corner from
  // the polygon and its high corner from b.
  EXPECT_EQ(body->GetNbPoints(), 5);
  EXPECT_EQ(body->GetBoundingBox().GetLowLimit(), QVRMathPoint(-1, 0, 0));
  EXPECT_EQ(body->GetBoundingBox().GetHighLimit(), QVRMathPoint(5, 5, 5));

  struct Filter {
    int type;
    std::vector<QVRFyrCell*> cells;
  };
  // Expected lists are in listing order: the polygon comes first because creating it with the body
  // already listed it, before a and b were added. Type 0 filters nothing out, and a code that
  // matches none of the cells gives an empty list.
  const Filter filters[] = {{QVRFyrPolygon::kTypeCode, {polygon}},
                            {QVRFyrScan::kTypeCode, {a, b}},
                            {QVRFyrCell::kAnyCellType, {polygon, a, b}},
                            {QVRFyrCell::kPointCellType, {polygon, a, b}},
                            {0x0D214006, {}},
                            {0, {polygon, a, b}}};
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.type);
    EXPECT_EQ(body->GetCells(f.type, 0).Vector(), f.cells);
  }

  EXPECT_TRUE(m_factory.Remove(a));  // a cell removed first leaves its body
  EXPECT_EQ(body->GetCells(0).Vector(), (std::vector<QVRFyrCell*>{polygon, b}));
  // The body, the polygon and b remain; removing the body then takes the other two with it.
  EXPECT_EQ(m_factory.GetLiveCount(), 3);
  EXPECT_TRUE(m_factory.Remove(body));
  EXPECT_FALSE(m_factory.Owns(polygon));
  EXPECT_FALSE(m_factory.Owns(b));
}

TEST_F(QVRFyrBodyTest, CellWalkSurvivesRemovalOfTheCurrentCell) {
  QVRFyrBody* body = m_factory.CreateFyrBody();
  // The scans have no other holder, so removing them inside the walk destroys the very cell the
  // iterator stands on. NextCell must still reach the following one; a skipped cell would make the
  // count less than 3.
  for (int k = 0; k < 3; ++k) body->AddCell(Contour({{double(k), 0, 0}}));
  body->AddCell(m_factory.CreateFyrPolygon());
  int removed = 0;
  // Both spellings of the walk, removing every cell as it goes.
  for (body->InitCellIterator(QVRFyrScan::kTypeCode); body->HasMoreCells(); body->NextCell()) {
    QVRFyrCell* c = body->CurrentCell();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(m_factory.Remove(c));
    ++removed;
  }
  EXPECT_EQ(removed, 3);
  int left = 0;
  for (body->InitCellIterator(QVRFyrCell::kAnyCellType); body->MoreCells(); body->NextCell()) {
    EXPECT_EQ(body->GetCurrentCell()->GetTypeCode(), QVRFyrPolygon::kTypeCode);
    ++left;
  }
  EXPECT_EQ(left, 1);
  m_factory.Remove(body);
}

TEST_F(QVRFyrBodyTest, RefusesForeignCells) {
  QVRGeoFactory other;
  QVRFyrBody* body = m_factory.CreateFyrBody();
  QVRFyrBody* second = m_factory.CreateFyrBody();
  QVRFyrScan* foreign = other.CreateFyrScan();
  QVRFyrScan* taken = Contour({{0, 0, 0}});
  ASSERT_TRUE(second->AddCell(taken));
  QVRTestDebugCapture debug;
  EXPECT_FALSE(body->AddCell(nullptr));
  EXPECT_FALSE(body->AddCell(foreign));
  EXPECT_FALSE(body->AddCell(taken));
  EXPECT_EQ(body->GetNbCells(), 0);
  EXPECT_TRUE(debug.Contains("QVRFyrBody::AddCell"));
  // A refused cell stays with its owner: foreign has to go through the factory that made it, while
  // taken is deleted along with second.
  other.Remove(foreign);
  m_factory.Remove(body);
  m_factory.Remove(second);
}

TEST_F(QVRFyrBodyTest, SetOfScansOwnsItsScans) {
  QVRFyrSetOfScans* set = m_factory.CreateFyrSetOfScans();
  QVRFyrScan* a = Contour({{0, 0, 0}, {1, 0, 0}});
  QVRFyrScan* b = Contour({{0, 1, 0}});
  EXPECT_TRUE(set->AddScan(a));
  EXPECT_TRUE(set->AddScan(b));
  EXPECT_TRUE(set->AddScan(a));
  EXPECT_EQ(set->GetNbScans(), 2);
  // Scans are numbered from one, so 1 is the first added. Adding a again succeeded without a
  // second entry, hence the count of 2.
  EXPECT_EQ(set->GetScan(1), a);
  EXPECT_EQ(a->GetSet(), set);
  QVRFyrSetOfScans* other = m_factory.CreateFyrSetOfScans();
  {
    QVRTestDebugCapture debug;
    EXPECT_FALSE(other->AddScan(a));
    EXPECT_FALSE(other->AddScan(nullptr));
    EXPECT_TRUE(debug.Contains("QVRFyrSetOfScans::AddScan"));
  }
  m_factory.Remove(b);  // leaves the set
  EXPECT_EQ(set->GetNbScans(), 1);
  m_factory.Remove(set);
  EXPECT_FALSE(m_factory.Owns(a));
  m_factory.Remove(other);
}

TEST_F(QVRFyrBodyTest, FactoryDestructionFreesNestedObjects) {
  // Left alive on purpose: the factory deletes bodies, sets and their members in any order.
  auto factory = std::make_unique<QVRGeoFactory>();
  // This scan is created before its body, the polygon after it, so creation order does not match
  // ownership order. With the set and its scan that makes five live objects.
  QVRFyrScan* early = factory->CreateFyrScan();
  QVRFyrBody* body = factory->CreateFyrBody();
  body->AddCell(early);
  factory->CreateFyrPolygon(body);
  QVRFyrSetOfScans* set = factory->CreateFyrSetOfScans();
  set->AddScan(factory->CreateFyrScan());
  EXPECT_EQ(factory->GetLiveCount(), 5);
  // The capture must exist before the reset, since the messages of interest would come from the
  // factory's destructor.
  QVRTestDebugCapture debug;
  factory.reset();
  EXPECT_FALSE(debug.Contains("not owned"));
}

TEST_F(QVRFyrBodyTest, ScanHoldsOwnPointsOrPolygonNumbersNotBoth) {
  QVRFyrScan* own = Contour({{1, 2, 3}, {4, 5, 6}});
  QVRTestDebugCapture debug;
  // 0 means refused: a scan that has its own points takes no polygon numbers. Its points then
  // count as their own numbers, so position 2 gives 2 and position 3, past the end, gives 0.
  EXPECT_EQ(own->AddPointNumber(3), 0);
  EXPECT_EQ(own->GetNbPoints(true), 2);
  EXPECT_EQ(own->GetPointNumber(2), 2);
  EXPECT_EQ(own->GetPointNumber(3), 0);
  int count = 0;
  double* xyz = nullptr;
  ASSERT_TRUE(own->GetPointCoordinates(count, xyz));
  // The caller owns the returned array and must free it with delete[]; it holds x, y, z in turn
  // for each point.
  std::unique_ptr<double[]> ownXyz(xyz);
  EXPECT_EQ(std::vector<double>(xyz, xyz + 3 * count), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Triangle());
  QVRFyrScan* numbers = m_factory.CreateFyrScan(polygon);
  // Polygon points are numbered from one, so 0 is refused. Accepted numbers return the new count,
  // 1 and then 2, and keep the order in which they were added: 3, 2.
  EXPECT_EQ(numbers->AddPointNumber(0), 0);
  EXPECT_EQ(numbers->AddPointNumber(3), 1);
  EXPECT_EQ(numbers->AddPointNumber(2), 2);
  EXPECT_EQ(numbers->AddPoint(QVRMathPoint()), 0);
  EXPECT_TRUE(debug.Contains("QVRFyrScan::AddPoint"));
  int* points = nullptr;
  ASSERT_TRUE(numbers->GetPoints(count, points));
  std::unique_ptr<int[]> ownPoints(points);
  EXPECT_EQ(std::vector<int>(points, points + count), (std::vector<int>{3, 2}));
  QVRMathPoint q;
  // Position 1 holds number 3, so the coordinates are those of the polygon's third point.
  ASSERT_TRUE(numbers->GetPointCoordinates(1, q));
  EXPECT_EQ(q, QVRMathPoint(0, 1, 0));
  numbers->SetClosed(true);
  EXPECT_TRUE(numbers->IsClosed());

  QVRFyrScan* unlinked = m_factory.CreateFyrScan();
  // Without a polygon there is nothing to look the number up in, so asking for coordinates fails.
  unlinked->AddPointNumber(1);
  EXPECT_FALSE(unlinked->GetPointCoordinates(1, q));
  QVRFyrScan* empty = m_factory.CreateFyrScan();
  // A non-null start value shows that the failing call itself resets the pointer.
  points = reinterpret_cast<int*>(1);
  EXPECT_FALSE(empty->GetPoints(count, points));
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(count, 0);
  for (QVRGeoObject* o : std::vector<QVRGeoObject*>{own, polygon, numbers, unlinked, empty}) m_factory.Remove(o);
}

TEST(QVRFyrBitsArrayTest, BitsAreNumberedFromOne) {
  QVRFyrBitsArray bits;
  EXPECT_FALSE(bits.SetSize(-1));
  ASSERT_TRUE(bits.SetSize(10));
  EXPECT_EQ(bits.GetSize(), 10);
  EXPECT_TRUE(bits.Set(1));
  EXPECT_TRUE(bits.Set(10));
  // With size 10 the valid bits are 1 to 10; setting 0 or 11 fails, and reading 11 gives false.
  EXPECT_FALSE(bits.Set(0));
  EXPECT_FALSE(bits.Set(11));
  EXPECT_TRUE(bits.Get(1));
  EXPECT_TRUE(bits.Get(10));
  EXPECT_FALSE(bits.Get(5));
  EXPECT_FALSE(bits.Get(11));
  EXPECT_TRUE(bits.Set(10, false));
  EXPECT_FALSE(bits.Get(10));
  bits.ClearAll();
  EXPECT_FALSE(bits.Get(1));
  ASSERT_TRUE(bits.SetSize(3));
  EXPECT_FALSE(bits.Get(1));
}

TEST(QVRFyrAttributeTest, CopiesAndReportsItsClass) {
  struct Tagged : QVRFyrAttribute {
    int value = 0;
  };
  Tagged a;
  a.value = 4;
  Tagged b(a);
  Tagged c;
  c = b;
  EXPECT_EQ(c.value, 4);
  // Tagged is held and deleted through a base pointer. It does not override GetMetaClass, so the
  // name reported is that of QVRFyrAttribute.
  std::unique_ptr<QVRPWXVirtual> owned(new Tagged(a));
  EXPECT_STREQ(owned->GetMetaClass(), "QVRFyrAttribute");
}
