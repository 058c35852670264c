#pragma once

#include "QVRPWXVirtual.h"

#include <string>

class QVRExtPWXReplay;
class QVRGeoFactory;
class QVRPWXOutput;
class QVRPWXStream;
class QVRSoftwareConfiguration;
class QVRString;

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

protected:
  QVRPWXOperator() = default;
  QVRPWXOperator(const QVRPWXOperator&) = delete;
  QVRPWXOperator& operator=(const QVRPWXOperator&) = delete;

  /// The operator's own run.
  virtual int RunOperator() = 0;
};

/// Operator on the objects of a geometry factory (may be null).
class QVRGeoOperator : public QVRPWXOperator {
public:
  QVRGeoFactory* GetFactory() const { return m_factory; }

protected:
  explicit QVRGeoOperator(QVRGeoFactory* factory) : m_factory(factory) {}

private:
  QVRGeoFactory* m_factory;
};
