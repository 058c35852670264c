#include "QVRPWXOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The lines of a text, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Doubles read as a standard stream writes them at the same precision.
TEST(QVRPWXOutputTest, DoublesAreWrittenAsAStreamWritesThem) {
  const double values[] = {0.0, -0.0, 1.0 / 3.0, -2.5e-300, 123456789.125, 1e21, 7.0,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int digits : {6, 15, 40}) {
    SCOPED_TRACE(digits);
    QVRPWXOutput out;
    out.SetPrecision(digits);
    std::ostringstream got, expected;
    const std::ostream* previous = out.SetSink(&got);
    EXPECT_EQ(previous, nullptr);
    expected.precision(digits);
    for (double v : values) {
      out << v << ' ' << static_cast<float>(0.1f) << '\n';
      expected << v << ' ' << static_cast<double>(0.1f) << '\n';
    }
    out.SetSink(nullptr);
    EXPECT_EQ(got.str(), expected.str());
  }
}

// Text goes out a whole line at a time: an unfinished line waits for its end, for Flush, or
// for a change of target, which takes it to the target it was written for.
TEST(QVRPWXOutputTest, UnfinishedLinesGoToTheirTargetWhole) {
  QVRPWXOutput out;
  std::ostringstream first, second;
  out.SetSink(&first);
  out << "a " << 1;
  EXPECT_EQ(first.str(), "");
  out << " b\nc";
  EXPECT_EQ(first.str(), "a 1 b\n");
  EXPECT_EQ(out.SetSink(&second), &first);
  EXPECT_EQ(first.str(), "a 1 b\nc");
  out << "d";
  out.Flush();
  EXPECT_EQ(second.str(), "d");
  EXPECT_EQ(out.SetSink(nullptr), &second);
}

// A file target receives the unfinished line when it is closed.
TEST(QVRPWXOutputTest, ClosingAFileWritesItsUnfinishedLine) {
  const std::string path = ::testing::TempDir() + "qvrpwx_output_test.txt";
  {
    QVRPWXOutput out;
    ASSERT_TRUE(out.OpenFile(path));
    out << "x = " << 2.5 << "\ny";
    out.CloseFile();
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "x = 2.5\ny");
  std::remove(path.c_str());
}

// Threads writing to the process-wide stream at once, each with its own target, each get their
// own lines, whole and in order; no stream's state is changed on the way.
TEST(QVRPWXOutputTest, EveryThreadGetsItsOwnWholeLines) {
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::ostringstream> sinks(kThreads);
  const std::streamsize cerrPrecision = std::cerr.precision();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &sinks] {
      QVRPWXOutput& out = QVRPWXOutput::GetOut();
      std::ostream* previous = out.SetSink(&sinks[t]);
      for (int k = 0; k < kLines; ++k) out << "thread " << t << " line " << k << " value " << (t + k / 8.0) << "\n";
      out.SetSink(previous);
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(std::cerr.precision(), cerrPrecision);
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<std::string> lines = Lines(sinks[t].str());
    ASSERT_EQ(static_cast<int>(lines.size()), kLines) << "thread " << t;
    for (int k = 0; k < kLines; ++k) {
      std::ostringstream expected;
      expected << "thread " << t << " line " << k << " value " << (t + k / 8.0);
      EXPECT_EQ(lines[k], expected.str());
    }
  }
}

// A thread that redirects its text leaves the target of every other thread as it was.
TEST(QVRPWXOutputTest, RedirectingOneThreadLeavesTheOthersAlone) {
  QVRPWXOutput& out = QVRPWXOutput::GetOut();
  std::ostringstream mine, theirs;
  std::ostream* previous = out.SetSink(&mine);
  std::thread other([&out, &theirs] {
    std::ostream* none = out.SetSink(&theirs);
    out << "other\n";
    out.SetSink(none);
    EXPECT_EQ(none, nullptr);
  });
  other.join();
  out << "main\n";
  out.SetSink(previous);
  EXPECT_EQ(mine.str(), "main\n");
  EXPECT_EQ(theirs.str(), "other\n");
}
