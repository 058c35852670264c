/*
 * Reads environment variables as text or as int, where 0 also stands for text that does not
 * convert.
 */
#include "QVRPWXDebug.h"

#include <cerrno>
#include <cstdlib>

bool QVRPWXDebugAvailable() {
  static const bool available = QVRMathDebug::_integerGetEnv("QVRPWX_DEBUG_AVAILABLE") != 0;
  return available;
}

const char* QVRGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

int QVRMathDebug::_integerGetEnv(const char* name) {
  const char* text = QVRGetEnv(name);
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // ERANGE covers overflow of long, the bounds cover a long wider than int. Trailing text is
  // accepted: "12abc" gives 12.
  if (end == text || errno == ERANGE || value > 2147483647L || value < -2147483647L - 1) return 0;
  return static_cast<int>(value);
}

const char* QVRMathDebug::_stringGetEnv(const char* name) { return QVRGetEnv(name); }
