/*
 * Attaches counted attributes to the cells of a one-triangle mesh and checks how they are found,
 * refused, detached and freed. A cell looks an attribute up by the text of its id together with an
 * integer key. A successful AddAttribute takes over the reference that came with new, while a
 * refused attribute stays with the caller. TearDown compares the count of attributes and of meshes
 * with the start, so a test must give back its own references before its body ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QVRDylAttributes.h"
#include "QVRDylAttributesId.h"
#include "QVRDylAttributesIdStatic.h"
#include "QVRDylMesh.h"

namespace {

// Counts the attributes alive, so that tests see each one freed exactly once.
class CountedAttribute : public QVRDylAttributes {
public:
  CountedAttribute(const QVRDylAttributesId& id, int key, int value) : QVRDylAttributes(id, key), m_value(value) {
    ++s_alive;
  }
  int Value() const { return m_value; }
  static int s_alive;

protected:
  // Protected, so that outside code cannot delete an attribute directly and has to go through
  // Release.
  ~CountedAttribute() override { --s_alive; }

private:
  int m_value;
};

int CountedAttribute::s_alive = 0;

const char* const kFaceText = "QVRTqmP2QSubdivisionMappingFaceAttribute";
const char* const kVertexText = "QVRTqmP2QSubdivisionMappingVertexAttribute";

// Held at namespace scope as the library's units hold theirs.
const QVRDylAttributesIdStatic g_unitFaceId(kFaceText);

struct Releaser {
  // The mesh is reference counted, so the unique_ptr gives back its one reference instead of
  // deleting.
  void operator()(QVRDylMesh* m) const { m->Release(); }
};

// One triangle: three vertices, three edges, one face.
struct Triangle {
  std::unique_ptr<QVRDylMesh, Releaser> mesh{QVRDylCreateMesh()};
  QVRDylVertex* v[3];
  QVRDylFace* face;
  Triangle() {
    QVRListPtrQVRDylEdge loop;
    // The comparisons become coordinates: (0, 0), (1, 0) and (0, 1) for k = 0, 1, 2.
    for (int k = 0; k < 3; ++k) v[k] = mesh->CreateVertex(QVRMathPoint(k == 1, k == 2, 0));
    for (int k = 0; k < 3; ++k) loop.Append(mesh->CreateEdge(v[k], v[(k + 1) % 3]));
    face = mesh->CreateFace(loop);
  }
};

class QVRDylAttributesTest : public ::testing::Test {
protected:
  void TearDown() override {
    // Runs after the locals of the test body are destroyed. A count above zero is a leak, one
    // below zero a double free.
    EXPECT_EQ(CountedAttribute::s_alive, 0) << "attributes leaked or freed twice";
    EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_liveMeshes);
  }
  // Read while the fixture is constructed, before the test body makes a mesh.
  int m_liveMeshes = QVRDylMeshBase::GetNbLiveMeshes();
};

TEST_F(QVRDylAttributesTest, IdsOfOneTextAreOneKind) {
  const QVRDylAttributesId a(kFaceText);
  // Joining two pieces puts the same text at another address, so equality cannot come from
  // comparing pointers.
  const QVRDylAttributesId b(std::string("QVRTqmP2QSubdivisionMapping") + "FaceAttribute");
  const QVRDylAttributesId c(kVertexText);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, g_unitFaceId.Get());
  EXPECT_NE(a, c);
  EXPECT_STREQ(b.GetText(), kFaceText);
  EXPECT_EQ(QVRDylAttributesId(nullptr), QVRDylAttributesId(""));
}

TEST_F(QVRDylAttributesTest, AttributeIsFoundUnderAnotherIdOfTheSameText) {
  Triangle t;
  ASSERT_NE(t.face, nullptr);
  EXPECT_EQ(t.face->AddAttribute(new CountedAttribute(g_unitFaceId, 0, 11)), QVRDylDiag_OK);
  const QVRDylAttributesIdStatic otherUnitFaceId(kFaceText);
  auto* found = static_cast<CountedAttribute*>(t.face->GetAttribute(otherUnitFaceId, 0));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Value(), 11);
  // The three lookups that follow change one thing at a time: the text, then the key, then the
  // cell.
  EXPECT_EQ(t.face->GetAttribute(QVRDylAttributesId(kVertexText), 0), nullptr);
  EXPECT_EQ(t.face->GetAttribute(otherUnitFaceId, 1), nullptr);
  EXPECT_EQ(t.v[0]->GetAttribute(otherUnitFaceId, 0), nullptr);
}

TEST_F(QVRDylAttributesTest, KindAndKeyTogetherNameOneAttributePerCell) {
  Triangle t;
  const QVRDylAttributesId face(kFaceText), vertex(kVertexText);
  auto* first = new CountedAttribute(face, 0, 1);
  ASSERT_EQ(t.face->AddAttribute(first), QVRDylDiag_OK);
  ASSERT_EQ(t.face->AddAttribute(new CountedAttribute(face, 2, 2)), QVRDylDiag_OK);
  ASSERT_EQ(t.face->AddAttribute(new CountedAttribute(vertex, 0, 3)), QVRDylDiag_OK);
  // A second attribute of one kind and key is refused and stays the caller's.
  auto* twin = new CountedAttribute(face, 0, 4);
  EXPECT_EQ(t.face->AddAttribute(twin), QVRDylDiag_AttributeExists);
  EXPECT_EQ(twin->GetRefCount(), 1);
  twin->Release();
  EXPECT_EQ(t.face->AddAttribute(nullptr), QVRDylDiag_MissingArgument);
  // Held are (face, 0), (face, 2) and (vertex, 0); the twin and the null added nothing.
  EXPECT_EQ(t.face->GetNbAttributes(), 3);
  EXPECT_EQ(static_cast<CountedAttribute*>(t.face->GetAttribute(face, 2))->Value(), 2);
  EXPECT_EQ(t.face->GetAttribute(face, 0), first);
}

TEST_F(QVRDylAttributesTest, ReleaseAttrDetachesAndReleasesOnlyWhatTheCellHolds) {
  Triangle t;
  const QVRDylAttributesId vertex(kVertexText);
  auto* mine = new CountedAttribute(vertex, 0, 5);
  ASSERT_EQ(t.v[1]->AddAttribute(mine), QVRDylDiag_OK);
  mine->AddRef();  // a second holder
  // This vertex does not hold the attribute, so the call must not drop a reference: the count
  // stays at 2.
  EXPECT_EQ(t.v[2]->ReleaseAttr(mine), QVRDylDiag_AttributeNotFound);
  EXPECT_EQ(mine->GetRefCount(), 2);
  EXPECT_EQ(t.v[1]->ReleaseAttr(mine), QVRDylDiag_OK);
  EXPECT_EQ(t.v[1]->GetAttribute(vertex, 0), nullptr);
  // The cell gave back its reference and the one added above is left, 2 - 1 = 1, so the attribute
  // can still be read.
  EXPECT_EQ(mine->GetRefCount(), 1);
  EXPECT_EQ(t.v[1]->ReleaseAttr(mine), QVRDylDiag_AttributeNotFound);
  EXPECT_EQ(t.v[1]->ReleaseAttr(nullptr), QVRDylDiag_MissingArgument);
  EXPECT_EQ(CountedAttribute::s_alive, 1);
  // Drops the last reference; without it TearDown would count one attribute alive.
  mine->Release();
}

TEST_F(QVRDylAttributesTest, AttributesAreReleasedWhenTheirCellIsFreed) {
  const QVRDylAttributesId face(kFaceText), vertex(kVertexText);
  {
    Triangle t;
    t.face->AddAttribute(new CountedAttribute(face, 0, 1));
    for (QVRDylVertex* v : t.v) v->AddAttribute(new CountedAttribute(vertex, 0, 2));
    // A removed face keeps its attribute while its address may still be in use...
    QVRDylFace* f = t.face;
    // RemoveFace sets the pointer it is given to null, so a copy is passed and t.face keeps the
    // address for the lookups below.
    ASSERT_EQ(t.mesh->RemoveFace(f), QVRDylDiag_OK);
    // One attribute on the face and one on each of three vertices.
    EXPECT_EQ(CountedAttribute::s_alive, 4);
    EXPECT_NE(t.face->GetAttribute(face, 0), nullptr);
    // ...and loses it when the mesh frees removed cells.
    t.mesh->PurgeRemovedCells();
    EXPECT_EQ(CountedAttribute::s_alive, 3);
  }
  // The mesh's destruction frees the vertices with theirs.
  EXPECT_EQ(CountedAttribute::s_alive, 0);
}

TEST_F(QVRDylAttributesTest, CellRanksAreKeptPerKey) {
  Triangle t;
  QVRListPtrQVRDylVertex* list = nullptr;
  ASSERT_EQ(t.mesh->GetVertices(list), 3);
  for (int k = 1; k <= list->Size(); ++k) {
    (*list)[k]->SetCellRank(list, k);
    (*list)[k]->SetCellRank(0, 10 * k);
  }
  // Replaces the 30 stored under key 0; the rank 3 stored under the list must stay.
  t.v[2]->SetCellRank(0, 99);
  EXPECT_EQ(t.v[0]->GetCellRank(list), 1);
  EXPECT_EQ(t.v[2]->GetCellRank(list), 3);
  EXPECT_EQ(t.v[1]->GetCellRank(0), 20);
  EXPECT_EQ(t.v[2]->GetCellRank(0), 99);
  // A cell that was given no rank under a key reads as 0.
  EXPECT_EQ(t.face->GetCellRank(0), 0);
  // Identifiers count from 1 separately for each kind of cell: the face is number 1 although
  // vertices and edges were made before it.
  EXPECT_EQ(t.face->GetIdentifier(), 1);
  EXPECT_EQ(t.v[2]->GetIdentifier(), 3);
}

}  // namespace
