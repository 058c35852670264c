#pragma once

#include <sstream>
#include <string>

#include "QVRPWXOutput.h"

/// Captures the platform's debug stream for the life of the object.
class QVRTestDebugCapture {
public:
  QVRTestDebugCapture() { QVRPWXOutput::GetOut().SetSink(&m_text); }
  ~QVRTestDebugCapture() { QVRPWXOutput::GetOut().SetSink(nullptr); }
  QVRTestDebugCapture(const QVRTestDebugCapture&) = delete;
  QVRTestDebugCapture& operator=(const QVRTestDebugCapture&) = delete;
  std::string Text() const { return m_text.str(); }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
  std::ostringstream m_text;
};
