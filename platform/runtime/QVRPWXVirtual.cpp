/*
 * Keeps one process-wide atomic byte counter per tag, so bookings made by several threads add up;
 * tags outside 0..255 share counter 0.
 */
#include "QVRPWXVirtual.h"

#include <atomic>

namespace {
constexpr int kTags = 256;
std::atomic<long long>& Book(int tag) {
  static std::atomic<long long> book[kTags];
  return book[(tag >= 0 && tag < kTags) ? tag : 0];
}
}  // namespace

void QVRPWXemBook(int tag, long long bytes) { Book(tag) += bytes; }
void QVRPWXemClear(int tag) { Book(tag) = 0; }
long long QVRPWXemBooked(int tag) { return Book(tag).load(); }
