#pragma once

#include "QVRPWXError.h"

#include <new>
#include <utility>

/// Runs a call into a platform operator. A platform error object or an exhausted memory raised
/// inside is caught and dropped (what the call owns is freed by its RAII holders) and the given
/// failure code is returned instead; otherwise the call's own result.
template <class Call>
int QVRTqmGuardedCall(int failureCode, Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const QVRError&) {
    return failureCode;
  } catch (const std::bad_alloc&) {
    return failureCode;
  }
}
