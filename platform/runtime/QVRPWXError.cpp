/*
 * Builds the messages of the platform's errors and throws them through a virtual Throw. Each class
 * overrides it because a throw expression copies the static type of *this: the base version alone
 * would slice a derived error down to QVRError.
 */
#include "QVRPWXError.h"

#include <cstdio>
#include <cstdlib>

void QVRFatalErrorSimple(const char* condition) {
  std::fprintf(stderr, "QVR fatal error: %s\n", condition ? condition : "(null)");
  // Flushed first, because abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

QVRError::QVRError(std::string message) : m_message(std::move(message)) {}
QVRError::~QVRError() = default;
const char* QVRError::what() const noexcept { return m_message.c_str(); }
void QVRError::Throw() const { throw *this; }

QVRPWXNullPointerError::QVRPWXNullPointerError() : QVRError("null pointer") {}
void QVRPWXNullPointerError::Throw() const { throw *this; }

QVRPWXIndexOutOfRangeError::QVRPWXIndexOutOfRangeError(long long pos, long long low, long long high)
    : QVRError("index " + std::to_string(pos) + " out of range [" + std::to_string(low) + ", " +
               std::to_string(high) + ")"),
      m_pos(pos) {}
void QVRPWXIndexOutOfRangeError::Throw() const { throw *this; }

QVRPWXMemoryError::QVRPWXMemoryError() : QVRError("out of memory") {}
void QVRPWXMemoryError::Throw() const { throw *this; }
