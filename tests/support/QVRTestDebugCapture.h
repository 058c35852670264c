#pragma once

#include <sstream>
#include <string>

#include "QVRPWXOutput.h"

/// Captures the platform's debug stream on the calling thread for the life of the object.
class QVRTestDebugCapture {
public:
  QVRTestDebugCapture() : m_previous(QVRPWXOutput::GetOut().SetSink(&m_text)) {}
  ~QVRTestDebugCapture() { QVRPWXOutput::GetOut().SetSink(m_previous); }
  QVRTestDebugCapture(const QVRTestDebugCapture&) = delete;
  QVRTestDebugCapture& operator=(const QVRTestDebugCapture&) = delete;
  /// The text so far, an unfinished last line included.
  std::string Text() const {
    QVRPWXOutput::GetOut().Flush();
    return m_text.str();
  }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
  std::ostringstream m_text;
  std::ostream* m_previous;
};
