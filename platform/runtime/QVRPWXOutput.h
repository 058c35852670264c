#pragma once

#include <iosfwd>
#include <memory>
#include <string>

/// Text output stream of the platform. GetOut() is the process-wide debug stream; it writes to
/// stderr unless redirected with SetSink or OpenFile. Debug text never changes a result.
class QVRPWXOutput {
public:
  QVRPWXOutput();
  ~QVRPWXOutput();
  QVRPWXOutput(const QVRPWXOutput&) = delete;
  QVRPWXOutput& operator=(const QVRPWXOutput&) = delete;

  /// The process-wide debug output stream.
  static QVRPWXOutput& GetOut();

  /// Redirects the stream to a caller-owned std::ostream (null: back to stderr).
  void SetSink(std::ostream* sink);
  /// Writes to a file (created or truncated); false when it cannot be opened.
  bool OpenFile(const std::string& path);
  void CloseFile();
  /// Number of significant digits written for doubles (default 6).
  void SetPrecision(int digits);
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
  std::ostream& Stream();
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
