#include "QVRGeoOperator.h"

#include "QVRPWXStream.h"
#include "QVRString.h"

int QVRPWXOperator::Run() { return RunOperator(); }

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
