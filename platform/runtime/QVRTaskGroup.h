#pragma once

#include <functional>
#include <memory>

/// Tasks of the platform's concurrency runtime started without waiting: each Run hands a task to
/// the runtime's worker threads and returns at once. Wait blocks until every task has ended; the
/// destructor waits too. A task that throws is the task's own concern: it must not throw. With no
/// worker thread available, the tasks run in Wait.
class QVRTaskGroup {
public:
  QVRTaskGroup();
  ~QVRTaskGroup();
  QVRTaskGroup(const QVRTaskGroup&) = delete;
  QVRTaskGroup& operator=(const QVRTaskGroup&) = delete;

  void Run(std::function<void()> task);
  void Wait();

private:
  struct Tasks;
  std::unique_ptr<Tasks> m_tasks;
};
