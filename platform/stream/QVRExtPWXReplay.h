#pragma once

class QVRPWXStream;
class QVRSoftwareConfiguration;

/// Replay extension of a recordable operator: what the platform's recorder asks of an operator
/// besides its own records, and the configuration part of a record.
class QVRExtPWXReplay {
public:
  QVRExtPWXReplay() = default;
  QVRExtPWXReplay(const QVRExtPWXReplay&) = delete;
  QVRExtPWXReplay& operator=(const QVRExtPWXReplay&) = delete;
  virtual ~QVRExtPWXReplay();

  /// Writes the configuration's version level as one item.
  static void StreamConfig(QVRPWXStream& stream, const QVRSoftwareConfiguration& configuration);
  /// A new configuration (one reference, the caller's) at the recorded level, or null when the
  /// item is missing or its level is not one of the platform's.
  static QVRSoftwareConfiguration* UnStreamConfig(QVRPWXStream& stream);
};

/// The replay extension of the geometric operators.
class QVRGeoStreamFactory : public QVRExtPWXReplay {};
