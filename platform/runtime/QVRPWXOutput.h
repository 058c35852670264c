#pragma once

#include <iosfwd>
#include <memory>
#include <string>

/// Text output stream of the platform. GetOut() is the process-wide debug stream. Debug text never
/// changes a result.
///
/// Threads: text is gathered per thread and written to the target whole lines at a time (one
/// write per line end), so lines of several threads never mix. The target is per thread: stderr
/// unless the thread redirected it with SetSink, which affects the calling thread only. A file
/// opened with OpenFile is the target of every thread that writes to this object; it is meant for
/// an object of one thread, not for the process-wide stream. SetPrecision is set once, before the
/// threads write.
class QVRPWXOutput {
public:
  QVRPWXOutput();
  ~QVRPWXOutput();
  QVRPWXOutput(const QVRPWXOutput&) = delete;
  QVRPWXOutput& operator=(const QVRPWXOutput&) = delete;

  /// The process-wide debug output stream.
  static QVRPWXOutput& GetOut();

  /// Redirects the calling thread's text to a caller-owned std::ostream (null: back to stderr)
  /// and returns the thread's previous stream (null for stderr), to be set back afterwards. The
  /// text gathered so far goes to the previous target first. The stream must outlive its use.
  std::ostream* SetSink(std::ostream* sink);
  /// Writes to a file (created or truncated); false when it cannot be opened.
  bool OpenFile(const std::string& path);
  void CloseFile();
  /// Number of significant digits written for doubles (default 6).
  void SetPrecision(int digits);
  /// Writes the calling thread's unfinished line, then flushes its target.
  void Flush();

  QVRPWXOutput& operator<<(const char* text);
  QVRPWXOutput& operator<<(const std::string& text);
  QVRPWXOutput& operator<<(char c);
  QVRPWXOutput& operator<<(int value);
  QVRPWXOutput& operator<<(unsigned int value);
  QVRPWXOutput& operator<<(long value);
  QVRPWXOutput& operator<<(unsigned long value);
  QVRPWXOutput& operator<<(long long value);
  QVRPWXOutput& operator<<(unsigned long long value);
  QVRPWXOutput& operator<<(double value);
  QVRPWXOutput& operator<<(float value);
  QVRPWXOutput& operator<<(const void* ptr);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
