#include "QVRPWXOutput.h"

#include <fstream>
#include <iomanip>
#include <iostream>

struct QVRPWXOutput::Impl {
  std::ostream* sink = nullptr;
  std::ofstream file;
  int precision = 6;
};

QVRPWXOutput::QVRPWXOutput() : m_impl(new Impl) {}
QVRPWXOutput::~QVRPWXOutput() = default;

QVRPWXOutput& QVRPWXOutput::GetOut() {
  static QVRPWXOutput out;
  return out;
}

void QVRPWXOutput::SetSink(std::ostream* sink) { m_impl->sink = sink; }

bool QVRPWXOutput::OpenFile(const std::string& path) {
  CloseFile();
  m_impl->file.open(path, std::ios::out | std::ios::trunc);
  return m_impl->file.is_open();
}

void QVRPWXOutput::CloseFile() {
  if (m_impl->file.is_open()) m_impl->file.close();
}

void QVRPWXOutput::SetPrecision(int digits) { m_impl->precision = digits > 0 ? digits : 6; }

void QVRPWXOutput::Flush() { Stream().flush(); }

std::ostream& QVRPWXOutput::Stream() {
  if (m_impl->file.is_open()) return m_impl->file;
  if (m_impl->sink) return *m_impl->sink;
  return std::cerr;
}

QVRPWXOutput& QVRPWXOutput::operator<<(const char* text) {
  Stream() << (text ? text : "(null)");
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(const std::string& text) {
  Stream() << text;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(char c) {
  Stream() << c;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(int value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned int value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(long value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned long value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(long long value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(unsigned long long value) {
  Stream() << value;
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(double value) {
  std::ostream& s = Stream();
  std::streamsize old = s.precision(m_impl->precision);
  s << value;
  s.precision(old);
  return *this;
}
QVRPWXOutput& QVRPWXOutput::operator<<(float value) { return *this << static_cast<double>(value); }
QVRPWXOutput& QVRPWXOutput::operator<<(const void* ptr) {
  Stream() << ptr;
  return *this;
}
