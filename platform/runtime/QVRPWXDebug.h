#pragma once

/// True when the platform allows debugging: the environment variable "QVRPWX_DEBUG_AVAILABLE"
/// holds a non-zero integer. Read once, at the first call.
bool QVRPWXDebugAvailable();

/// Environment lookup; null when the variable is not set. The text belongs to the environment.
const char* QVRGetEnv(const char* name);

/// The platform's debug getenv.
class QVRMathDebug {
public:
  /// Integer value of the variable; 0 when unset or not a number.
  static int _integerGetEnv(const char* name);
  /// Text of the variable, or null when unset. The text belongs to the environment and may be
  /// invalidated by a later change of it: copy it to keep it.
  static const char* _stringGetEnv(const char* name);
};

class QVRGeoObject;

/// Debug display of the platform. This build has no viewer: every call is a no-op.
class QVRPWXDebug {
public:
  static void NoShow() {}
  static void Show(const void*) {}
  static void PutColor(const void*, int, int, int) {}
};
