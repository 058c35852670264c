#include "QVRGeoOperator.h"

#include "QVRPWXStream.h"
#include "QVRString.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<unsigned int> g_sessions{0};
}  // namespace

QVRPWXOperator::QVRPWXOperator() : m_session(++g_sessions) {}

int QVRPWXOperator::Run() {
  m_timer.Start();
  const int result = RunOperator();
  m_timer.Stop();
  return result;
}

QVRExtGeoOperator* QVRPWXOperator::RequireExtensible() {
  if (!m_extension) m_extension = std::make_unique<QVRExtGeoOperator>();
  return m_extension.get();
}

void QVRGeoOpTimer::Start() { m_startCpu = 1000.0 * std::clock() / CLOCKS_PER_SEC; }

void QVRGeoOpTimer::Stop() { m_cpu = 1000.0 * std::clock() / CLOCKS_PER_SEC - m_startCpu; }

QVRExtPWXReplay* QVRPWXOperator::IsRecordable(short& major, short& minor) {
  major = minor = 0;
  return nullptr;
}

void QVRPWXOperator::WriteInput(QVRPWXStream& stream) {
  const QVRString* id = GetOperatorId();
  stream.BeginItem(QVRPWXStream::kOperator, "");
  stream.WriteString("OperatorId", id ? id->Str() : std::string());
}

bool QVRPWXOperator::ReadInput(QVRPWXStream& stream, std::string& operatorId) {
  return stream.ExpectItem(QVRPWXStream::kOperator, "") && stream.ReadString("OperatorId", operatorId, 256);
}
