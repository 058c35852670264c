// Operators run on several caller threads at once, each thread with its own factory and meshes:
// every run must give what the same run gives alone.

#include "QVRTestWorkloads.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using QVRTestWorkloads::Outcome;
using QVRTestWorkloads::Workload;

// Standard error sent to a file for the life of the object; Text() once it is over.
class StderrToFile {
public:
  StderrToFile() : m_path(::testing::TempDir() + "qvrtqm_concurrent_stderr.txt") {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    const int fd = open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd >= 0) {
      dup2(fd, STDERR_FILENO);
      close(fd);
    }
  }
  ~StderrToFile() { Restore(); }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;
  std::string Text() {
    Restore();
    std::ifstream in(m_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(m_path.c_str());
    return text;
  }

private:
  void Restore() {
    if (m_saved < 0) return;
    std::cerr.flush();
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  std::string m_path;
  int m_saved = -1;
};

class QVRTqmConcurrentRunsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const Workload& w : QVRTestWorkloads::All()) s_alone.push_back(QVRTestWorkloads::RunQuietly(w));
  }
  static std::vector<Outcome> s_alone;
};
std::vector<Outcome> QVRTqmConcurrentRunsTest::s_alone;

TEST_F(QVRTqmConcurrentRunsTest, RunsAloneSucceed) {
  for (size_t w = 0; w < s_alone.size(); ++w) {
    SCOPED_TRACE(QVRTestWorkloads::All()[w].name);
    EXPECT_EQ(s_alone[w].code, 0);
    EXPECT_FALSE(s_alone[w].counts.empty());
  }
}

// Every thread runs the operators in turn, starting at a different one, so that all four
// run at the same time; each outcome must equal the run alone, and no debug line of a silenced
// thread reaches standard error.
TEST_F(QVRTqmConcurrentRunsTest, EveryThreadGetsTheResultOfTheRunAlone) {
  constexpr int kThreads = 8, kRounds = 2;
  const std::vector<Workload>& workloads = QVRTestWorkloads::All();
  const int kinds = static_cast<int>(workloads.size());
  std::vector<std::vector<Outcome>> got(kThreads);
  StderrToFile stderrFile;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, kinds, &got, &workloads] {
      for (int r = 0; r < kRounds * kinds; ++r) got[t].push_back(QVRTestWorkloads::RunQuietly(workloads[(t + r) % kinds]));
    });
  for (std::thread& th : threads) th.join();
  const std::string escaped = stderrFile.Text();
  EXPECT_EQ(escaped.substr(0, 2000), "");
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < static_cast<int>(got[t].size()); ++r) {
      const int w = (t + r) % kinds;
      EXPECT_TRUE(got[t][r] == s_alone[w]) << workloads[w].name << " on thread " << t << ", run " << r << ": "
                                          << QVRTestWorkloads::Describe(got[t][r]) << " instead of "
                                          << QVRTestWorkloads::Describe(s_alone[w]);
    }
}

}  // namespace
