// The platform's reference holder: adopting takes over a reference, sharing adds one, copies add
// one each, moves hand theirs over, Reset and destruction give it back, Detach hands it out.

#include <gtest/gtest.h>

#include <utility>

#include "QVRPolyRefCounted.h"
#include "QVRRefHolder.h"

namespace {

// Counts the live objects, so that a reference given back too often or not at all shows.
class Counted : public QVRPolyRefCounted {
public:
  Counted() { ++live; }
  ~Counted() override { --live; }
  static int live;
};
int Counted::live = 0;

TEST(QVRRefHolderTest, HoldsExactlyTheReferencesItTakes) {
  {
    auto first = QVRRefHolder<Counted>::Adopt(new Counted);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetRefCount(), 1u);
    auto shared = QVRRefHolder<Counted>::Share(first.Get());
    EXPECT_EQ(first->GetRefCount(), 2u);
    QVRRefHolder<Counted> copy = shared;
    EXPECT_EQ(first->GetRefCount(), 3u);
    QVRRefHolder<Counted> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.Get(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 3u);
    shared.Reset();
    EXPECT_FALSE(shared);
    EXPECT_EQ(first->GetRefCount(), 2u);
    moved = QVRRefHolder<Counted>::Adopt(new Counted);  // gives the first object's reference back
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(Counted::live, 2);
    Counted* out = moved.Detach();
    EXPECT_FALSE(moved);
    EXPECT_EQ(out->GetRefCount(), 1u);
    out->Release();
    EXPECT_EQ(Counted::live, 1);
    EXPECT_FALSE(QVRRefHolder<Counted>::Share(nullptr));
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
