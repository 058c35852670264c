/*
 * Queues tasks that each write only their own vector element, so no lock is needed, and reads the
 * results once Wait or the group's destructor has returned.
 */
#include "QVRTaskGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kTasks = 200;

TEST(QVRTaskGroupTest, EveryTaskRunsOnceBeforeTheWaitReturns) {
  std::vector<int> runs(kTasks, 0);
  QVRTaskGroup group;
  // Adding instead of assigning exposes a task run twice: task 3 would leave 8, not 4.
  for (int k = 0; k < kTasks; ++k) group.Run([&runs, k] { runs[static_cast<std::size_t>(k)] += k + 1; });
  group.Wait();
  for (int k = 0; k < kTasks; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)], k + 1) << "task " << k;
  // The group takes further tasks after a wait; a wait with none left returns at once.
  group.Run([&runs] { runs[0] = -1; });
  group.Wait();
  group.Wait();
  EXPECT_EQ(runs[0], -1);
}

TEST(QVRTaskGroupTest, TheDestructorWaitsForTheTasks) {
  std::vector<int> runs(kTasks, 0);
  {
    QVRTaskGroup group;
    for (int k = 0; k < kTasks; ++k) group.Run([&runs, k] { runs[static_cast<std::size_t>(k)] = 1; });
  }
  for (int k = 0; k < kTasks; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)], 1) << "task " << k;
}

}  // namespace
