/*
 * Wraps a TBB task group in a private struct, which keeps TBB out of the header.
 */
#include "QVRTaskGroup.h"

#include <utility>

#include <tbb/task_group.h>

struct QVRTaskGroup::Tasks {
  tbb::task_group group;
};

QVRTaskGroup::QVRTaskGroup() : m_tasks(new Tasks) {}

// A TBB task group must be waited for before it is destroyed.
QVRTaskGroup::~QVRTaskGroup() { Wait(); }

void QVRTaskGroup::Run(std::function<void()> task) { m_tasks->group.run(std::move(task)); }

void QVRTaskGroup::Wait() { m_tasks->group.wait(); }
