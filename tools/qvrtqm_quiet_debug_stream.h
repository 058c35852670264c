#pragma once

// --quiet of every driver subcommand: the library's debug lines dropped.

#include <ostream>

#include "QVRPWXOutput.h"

/// The library's debug stream silenced on this thread for the lifetime of the object; the
/// thread's earlier target is set back at the end, and no other thread's target is touched.
class QuietDebugStream {
public:
  QuietDebugStream() : m_sink(nullptr), m_previous(QVRPWXOutput::GetOut().SetSink(&m_sink)) {}
  ~QuietDebugStream() { QVRPWXOutput::GetOut().SetSink(m_previous); }
  QuietDebugStream(const QuietDebugStream&) = delete;
  QuietDebugStream& operator=(const QuietDebugStream&) = delete;

private:
  std::ostream m_sink;  // no buffer: every write is dropped
  std::ostream* m_previous;  // the thread's target before, set back at the end
};
