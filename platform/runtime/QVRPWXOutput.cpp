#include "QVRPWXOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

std::atomic<unsigned long> g_nextId{1};

// What one thread has of one output object: its target and the text gathered since its last
// line end.
struct ThreadPart {
  unsigned long id = 0;
  std::ostream* sink = nullptr;
  std::string line;
};

void Write(std::ostream& target, const std::string& text, std::size_t size) {
  target.write(text.data(), static_cast<std::streamsize>(size));
}

// The parts of the calling thread. At thread end an unfinished line bound for stderr is written
// there; a caller's stream may be gone by then, so its text is dropped.
struct ThreadParts {
  std::vector<ThreadPart*> parts;
  ThreadParts() = default;
  ThreadParts(const ThreadParts&) = delete;
  ThreadParts& operator=(const ThreadParts&) = delete;
  ~ThreadParts();
};

thread_local ThreadParts t_parts;
// Set once the thread's parts are destroyed: objects of static storage still write at process
// exit, straight to their target then.
thread_local bool t_partsGone = false;

ThreadParts::~ThreadParts() {
  for (ThreadPart* part : parts) {
    if (!part->sink && !part->line.empty()) Write(std::cerr, part->line, part->line.size());
    delete part;
  }
  parts.clear();
  t_partsGone = true;
}

}  // namespace

struct QVRPWXOutput::Impl {
  // Objects are told apart by a number never reused, so that a thread's part of an object gone
  // is never taken for the part of a new object at the same address.
  const unsigned long id = g_nextId.fetch_add(1);
  std::ofstream file;
  std::atomic<int> precision{6};

  // The calling thread's part, or null once the thread's parts are gone.
  ThreadPart* Part() {
    if (t_partsGone) return nullptr;
    for (ThreadPart* part : t_parts.parts)
      if (part->id == id) return part;
    t_parts.parts.push_back(new ThreadPart);
    t_parts.parts.back()->id = id;
    return t_parts.parts.back();
  }
  std::ostream& Target(const ThreadPart& part) {
    if (file.is_open()) return file;
    if (part.sink) return *part.sink;
    return std::cerr;
  }
  void WriteAll(ThreadPart& part) {
    if (part.line.empty()) return;
    Write(Target(part), part.line, part.line.size());
    part.line.clear();
  }
  // Whole lines go to the target in one write each; the rest waits for its line end.
  void Append(const char* text, std::size_t size) {
    ThreadPart* found = Part();
    if (!found) {
      (file.is_open() ? static_cast<std::ostream&>(file) : std::cerr).write(text, static_cast<std::streamsize>(size));
      return;
    }
    ThreadPart& part = *found;
    part.line.append(text, size);
    const std::size_t end = part.line.rfind('\n');
    if (end == std::string::npos) return;
    Write(Target(part), part.line, end + 1);
    part.line.erase(0, end + 1);
  }
};

QVRPWXOutput::QVRPWXOutput() : m_impl(new Impl) {}

QVRPWXOutput::~QVRPWXOutput() {
  if (t_partsGone) return;
  std::vector<ThreadPart*>& parts = t_parts.parts;
  auto it = std::find_if(parts.begin(), parts.end(), [this](const ThreadPart* p) { return p->id == m_impl->id; });
  if (it == parts.end()) return;
  m_impl->WriteAll(**it);
  delete *it;
  parts.erase(it);
}

QVRPWXOutput& QVRPWXOutput::GetOut() {
  static QVRPWXOutput out;
  return out;
}

std::ostream* QVRPWXOutput::SetSink(std::ostream* sink) {
  ThreadPart* part = m_impl->Part();
  if (!part) return nullptr;
  m_impl->WriteAll(*part);
  std::ostream* previous = part->sink;
  part->sink = sink;
  return previous;
}

bool QVRPWXOutput::OpenFile(const std::string& path) {
  CloseFile();
  m_impl->file.open(path, std::ios::out | std::ios::trunc);
  return m_impl->file.is_open();
}

void QVRPWXOutput::CloseFile() {
  if (!m_impl->file.is_open()) return;
  Flush();
  m_impl->file.close();
}

void QVRPWXOutput::SetPrecision(int digits) { m_impl->precision = digits > 0 ? digits : 6; }

void QVRPWXOutput::Flush() {
  ThreadPart* part = m_impl->Part();
  if (!part) return;
  m_impl->WriteAll(*part);
  m_impl->Target(*part).flush();
}

QVRPWXOutput& QVRPWXOutput::operator<<(const char* text) {
  const char* shown = text ? text : "(null)";
  m_impl->Append(shown, std::char_traits<char>::length(shown));
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(const std::string& text) {
  m_impl->Append(text.data(), text.size());
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(char c) {
  m_impl->Append(&c, 1);
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(int value) { return *this << std::to_string(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned int value) { return *this << std::to_string(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(long value) { return *this << std::to_string(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned long value) { return *this << std::to_string(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(long long value) { return *this << std::to_string(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned long long value) { return *this << std::to_string(value); }
// A stream's general format at the object's precision, formatted here: no stream's state is
// touched.
QVRPWXOutput& QVRPWXOutput::operator<<(double value) {
  const int digits = m_impl->precision.load();
  std::string text(32, '\0');
  int size = std::snprintf(&text[0], text.size(), "%.*g", digits, value);
  if (size >= static_cast<int>(text.size())) {
    text.resize(static_cast<std::size_t>(size) + 1);
    size = std::snprintf(&text[0], text.size(), "%.*g", digits, value);
  }
  text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return *this << text;
}
QVRPWXOutput& QVRPWXOutput::operator<<(float value) { return *this << static_cast<double>(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(const void* ptr) {
  std::ostringstream text;
  text << ptr;
  return *this << text.str();
}
