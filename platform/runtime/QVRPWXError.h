#pragma once

#include <exception>
#include <string>

/// Fatal stop of the platform: prints the failed condition on stderr and aborts the process.
/// Reserved for broken invariants and programming errors (bad list index, ...).
[[noreturn]] void QVRFatalErrorSimple(const char* condition);

/// Base of the platform's error objects. Platform operators throw them; callers catch them
/// around their calls and turn them into failure codes.
class QVRError : public std::exception {
public:
  explicit QVRError(std::string message = "QVRError");
  ~QVRError() override;
  const char* what() const noexcept override;
  /// Throws a copy of this error object, keeping its dynamic type.
  [[noreturn]] virtual void Throw() const;

private:
  std::string m_message;
};

/// A pointer that must not be null was null.
class QVRPWXNullPointerError : public QVRError {
public:
  QVRPWXNullPointerError();
  [[noreturn]] void Throw() const override;
};

/// An index was outside [low, high).
class QVRPWXIndexOutOfRangeError : public QVRError {
public:
  QVRPWXIndexOutOfRangeError(long long pos, long long low, long long high);
  [[noreturn]] void Throw() const override;
  long long GetPosition() const { return m_pos; }

private:
  long long m_pos;
};

/// Memory could not be had.
class QVRPWXMemoryError : public QVRError {
public:
  QVRPWXMemoryError();
  [[noreturn]] void Throw() const override;
};

/// Throws a null-pointer error when p is null; otherwise returns p.
template <class T>
T* QVRPWXnull(T* p) {
  if (!p) QVRPWXNullPointerError().Throw();
  return p;
}
