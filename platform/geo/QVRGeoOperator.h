#pragma once

#include "QVRPWXVirtual.h"
#include "QVRString.h"

#include <memory>
#include <string>

class QVRExtPWXReplay;
class QVRechAttribute;
class QVRechSet;
class QVRGeoFactory;
class QVRPWXOutput;
class QVRPWXStream;
class QVRSoftwareConfiguration;

/// How an operator reports warnings.
enum QVRPWXWarning : int { QVRPWXWarning_Silent = 0, QVRPWXWarning_Report = 1 };

/// Callback through which a caller may interrupt a long run: given a step and a total, non-zero
/// asks the run to stop.
using QVRPWXInterruptCallback = unsigned char (*)(int, int);

/// Extension object of an operator, made on demand.
class QVRExtGeoOperator {
public:
  virtual ~QVRExtGeoOperator() = default;
};

/// CPU timer of an operator's runs, in milliseconds.
class QVRGeoOpTimer {
public:
  void Start();
  void Stop();
  /// CPU time of the last Start-Stop interval (0 before).
  double GetCPU() const { return m_cpu; }

private:
  double m_startCpu = 0.0;
  double m_cpu = 0.0;
};

/// Operator of the platform's operator framework: inputs and options through the derived class's
/// setters, Run, then results through its getters. Run calls RunOperator and returns its result;
/// the checks and dumps write to the given output and change nothing.
class QVRPWXOperator : public QVRPWXVirtual {
public:
  ~QVRPWXOperator() override = default;

  /// Runs the operator: RunOperator's result.
  virtual int Run();
  /// Identifier of the operator's kind; null for an operator without one.
  virtual const QVRString* GetOperatorId() const { return nullptr; }
  /// Configuration the operator was given; null without one.
  virtual QVRSoftwareConfiguration* GetSoftwareConfiguration() const { return nullptr; }
  /// Writes the inputs and options.
  virtual void Dump(QVRPWXOutput&) {}
  /// 0 when the inputs allow a run, else a diagnostic with a message written to the output.
  virtual int CheckInput(QVRPWXOutput&) { return 0; }
  /// Writes the results of the last run.
  virtual void DumpOutput(QVRPWXOutput&) {}
  /// 0 when the last run gave its results, else a diagnostic with a message written to the output.
  virtual int CheckOutput(QVRPWXOutput&) { return 0; }
  /// Whether the results of the last run stand against the record stream.
  virtual unsigned char ValidateOutput(QVRPWXStream&, QVRPWXOutput&, int) { return 1; }
  /// Whether the operator can be recorded: a new replay extension (the caller deletes it) and the
  /// record's two version numbers, or null (the default) for an operator that cannot.
  virtual QVRExtPWXReplay* IsRecordable(short& major, short& minor);
  /// Writes the platform's part of the operator's input record (its identifier); a derived
  /// operator writes its own items after it.
  virtual void WriteInput(QVRPWXStream& stream);
  /// Writes the operator's output record; nothing by default.
  virtual void WriteOutput(QVRPWXStream&) {}
  /// Reads the platform's part of an input record; false (the stream failed) on a mismatch.
  static bool ReadInput(QVRPWXStream& stream, std::string& operatorId);

  /// An identifier given by the caller, kept beside the operator's own.
  void SetOperatorId(QVRString id) { m_givenId = id; }
  const QVRString& GetGivenOperatorId() const { return m_givenId; }
  virtual void EnableInterrupt(QVRPWXInterruptCallback callback) { m_interrupt = callback; }
  QVRPWXInterruptCallback GetInterrupt() const { return m_interrupt; }
  /// The operator that carries the topological part of the work: null (the default) or itself.
  virtual QVRPWXOperator* IsTopological() { return nullptr; }
  /// Identifier of the operator's session, unique in the process.
  unsigned int GetSessionIdentifier() const { return m_session; }
  void SetWarningMode(QVRPWXWarning mode) { m_warning = mode; }
  QVRPWXWarning GetWarningMode() const { return m_warning; }
  void GetResultStatus(short& status, short& detail) const {
    status = m_status;
    detail = m_detail;
  }
  void SetResultStatus(short status, short detail) {
    m_status = status;
    m_detail = detail;
  }
  /// Number of replays of the operator's record: 0 for an operator made directly.
  short GetNumberOfReplay() const { return m_replays; }
  /// The extension object, or null when none was required yet.
  QVRExtGeoOperator* GetExtensible() const { return m_extension.get(); }
  /// The extension object, made when there is none.
  QVRExtGeoOperator* RequireExtensible();
  /// Writes debug objects of the operator into a set; none by default. Returns 0.
  virtual long DumpObjects(unsigned int, QVRechAttribute*, QVRechSet*) { return 0; }
  QVRGeoOpTimer* GetTimer() { return &m_timer; }

protected:
  QVRPWXOperator();
  QVRPWXOperator(const QVRPWXOperator&) = delete;
  QVRPWXOperator& operator=(const QVRPWXOperator&) = delete;

  /// The operator's own run.
  virtual int RunOperator() = 0;

private:
  QVRString m_givenId;
  QVRPWXInterruptCallback m_interrupt = nullptr;
  unsigned int m_session;
  QVRPWXWarning m_warning = QVRPWXWarning_Silent;
  short m_status = 0, m_detail = 0;
  short m_replays = 0;
  std::unique_ptr<QVRExtGeoOperator> m_extension;
  QVRGeoOpTimer m_timer;
};

/// Operator on the objects of a geometry factory (may be null).
class QVRGeoOperator : public QVRPWXOperator {
public:
  QVRGeoFactory* GetFactory() const { return m_factory; }
  /// Gives the operator the factory it works in.
  void DefineFactory(QVRGeoFactory* factory) { m_factory = factory; }

protected:
  explicit QVRGeoOperator(QVRGeoFactory* factory) : m_factory(factory) {}

private:
  QVRGeoFactory* m_factory;
};
