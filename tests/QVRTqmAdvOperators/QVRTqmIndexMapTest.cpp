#include "../../QVRTqmAdvOperators/QVRTqmIndexMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Every key of `model` is found with its value, and a few keys that are not there are not.
void ExpectSame(const QVRTqmIndexMap& map, const std::unordered_map<std::uint64_t, int>& model,
                const std::vector<std::uint64_t>& keys) {
  ASSERT_EQ(map.Size(), model.size());
  for (std::uint64_t key : keys) {
    const auto found = model.find(key);
    EXPECT_EQ(map.Find(key), found == model.end() ? -1 : found->second) << "key " << key;
  }
}

struct Case {
  const char* name;
  int keys;             // drawn from [0, keys)
  std::uint64_t scale;  // keys are multiplied by it: many collide in the low bits
  int operations;
  int reserved;         // entries reserved before the first operation
};

class IndexMapTest : public ::testing::TestWithParam<Case> {};

// Inserts and removals mixed at random behave as a map: a key inserted twice keeps its first
// value, a removed key is gone and the keys probed past it are still found, across growth.
TEST_P(IndexMapTest, BehavesAsAMap) {
  const Case& c = GetParam();
  std::mt19937 draw(17);
  std::uniform_int_distribution<int> key(0, c.keys - 1), what(0, 2);
  QVRTqmIndexMap map;
  if (c.reserved > 0) map.Reserve(static_cast<std::size_t>(c.reserved));
  std::unordered_map<std::uint64_t, int> model;
  std::vector<std::uint64_t> all;
  for (int k = 0; k < c.keys; ++k) all.push_back(static_cast<std::uint64_t>(k) * c.scale);
  for (int op = 0; op < c.operations; ++op) {
    const std::uint64_t k = static_cast<std::uint64_t>(key(draw)) * c.scale;
    if (what(draw) < 2) {
      const bool added = map.Insert(k, op);
      EXPECT_EQ(added, model.emplace(k, op).second);
    } else {
      map.Erase(k);
      model.erase(k);
    }
    if (op % 97 == 0) ExpectSame(map, model, all);
  }
  ExpectSame(map, model, all);
  for (std::uint64_t k : all) {
    map.Erase(k);
    model.erase(k);
  }
  ExpectSame(map, model, all);
  map.Insert(all.front(), 5);
  EXPECT_EQ(map.Find(all.front()), 5);
  map.Clear();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Find(all.front()), -1);
}

INSTANTIATE_TEST_SUITE_P(Keys, IndexMapTest,
                         ::testing::Values(Case{"Few", 20, 1, 400, 0}, Case{"Many", 3000, 1, 20000, 0},
                                           Case{"SpreadHigh", 500, std::uint64_t{1} << 32, 5000, 0},
                                           Case{"Strided", 800, 4096, 8000, 0},
                                           Case{"Reserved", 1000, 7, 6000, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty map finds nothing and removes nothing.
TEST(IndexMapEmptyTest, FindsAndRemovesNothing) {
  QVRTqmIndexMap map;
  EXPECT_EQ(map.Find(3), -1);
  map.Erase(3);
  EXPECT_EQ(map.Size(), 0u);
  map.Reserve(10);
  EXPECT_EQ(map.Find(3), -1);
}

}  // namespace
