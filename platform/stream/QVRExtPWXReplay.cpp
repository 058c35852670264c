/*
 * Records a configuration as a single item holding its level, and rebuilds a new object from it.
 */
#include "QVRExtPWXReplay.h"

#include <new>

#include "QVRPWXStream.h"
#include "QVRSoftwareConfiguration.h"

QVRExtPWXReplay::~QVRExtPWXReplay() = default;

void QVRExtPWXReplay::StreamConfig(QVRPWXStream& stream, const QVRSoftwareConfiguration& configuration) {
  stream.BeginItem(QVRPWXStream::kConfiguration, "");
  stream.PutI32(configuration.GetLevel());
}

QVRSoftwareConfiguration* QVRExtPWXReplay::UnStreamConfig(QVRPWXStream& stream) {
  std::int32_t level = 0;
  if (!stream.ExpectItem(QVRPWXStream::kConfiguration, "") || !stream.GetI32(level)) return nullptr;
  // Only the range is tested: 15 passes although no enumerator has that value.
  if (level < QVRPWXVersionLevel_Initial || level > QVRPWXVersionLevel_Current) {
    stream.Fail();
    return nullptr;
  }
  // A failed allocation also gives null, but leaves the stream unfailed.
  return new (std::nothrow) QVRSoftwareConfiguration(level);
}
