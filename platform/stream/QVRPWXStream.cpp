/*
 * Encodes typed items into a growing byte vector and decodes them from it through a read cursor.
 * Writers open an item with BeginItem and append its value; readers mirror them with ExpectItem
 * and the matching Get calls, so both sides must keep the same order. All bytes pass through Put
 * and Get, and the failed flag, once set, makes Get refuse further data. Readers decode into
 * locals and assign the caller's output last, which keeps it unchanged on failure.
 */
#include "QVRPWXStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

void QVRPWXStream::Put(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

bool QVRPWXStream::Get(void* data, std::size_t size) {
  // The cursor never passes the end, so Remaining cannot wrap around. A refused request consumes
  // nothing.
  if (m_failed || Remaining() < size) {
    m_failed = true;
    return false;
  }
  std::memcpy(data, m_bytes.data() + m_read, size);
  m_read += size;
  return true;
}

void QVRPWXStream::PutU32(std::uint32_t value) {
  // Shifting fixes the byte order whatever the host's is: 0x01020304 is stored as 04 03 02 01.
  const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  Put(b, 4);
}

void QVRPWXStream::PutF64(double value) {
  std::uint64_t bits = 0;
  // Copying the bit pattern brings back the exact value, including negative zero and infinities;
  // the low half goes first, as GetF64 expects.
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(static_cast<std::uint32_t>(bits));
  PutU32(static_cast<std::uint32_t>(bits >> 32));
}

bool QVRPWXStream::GetU32(std::uint32_t& value) {
  unsigned char b[4];
  if (!Get(b, 4)) return false;
  // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool QVRPWXStream::GetI32(std::int32_t& value) {
  std::uint32_t u = 0;
  if (!GetU32(u)) return false;
  value = static_cast<std::int32_t>(u);
  return true;
}

bool QVRPWXStream::GetF64(double& value) {
  std::uint32_t low = 0, high = 0;
  if (!GetU32(low) || !GetU32(high)) return false;
  const std::uint64_t bits = static_cast<std::uint64_t>(high) << 32 | low;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

bool QVRPWXStream::GetCount(std::uint32_t& count, std::size_t entryBytes, std::uint32_t maximum) {
  std::uint32_t n = 0;
  if (!GetU32(n)) return false;
  // Dividing avoids the overflow that n * entryBytes could have. With 100 bytes left and 24-byte
  // entries, a count of 4 passes and 5 fails, so callers can size their arrays from the count
  // without a corrupt one causing a huge allocation. An entryBytes of 0 leaves only the maximum as
  // bound.
  if (n > maximum || (entryBytes > 0 && n > Remaining() / entryBytes)) {
    m_failed = true;
    return false;
  }
  count = n;
  return true;
}

// The item's prefix takes 5 bytes plus the key: a two-character key puts the value 7 bytes after
// the item's start.
void QVRPWXStream::BeginItem(unsigned char type, const std::string& key) {
  Put(&type, 1);
  PutU32(static_cast<std::uint32_t>(key.size()));
  Put(key.data(), key.size());
}

bool QVRPWXStream::ExpectItem(unsigned char type, const std::string& key) {
  unsigned char found = 0;
  std::uint32_t length = 0;
  // GetCount has checked that the key's bytes are present, so the comparison below stays inside
  // the buffer.
  if (!Get(&found, 1) || found != type || !GetCount(length, 1) || length != key.size()) {
    m_failed = true;
    return false;
  }
  if (key.empty()) return true;
  if (std::memcmp(m_bytes.data() + m_read, key.data(), length) != 0) {
    m_failed = true;
    return false;
  }
  m_read += length;
  return true;
}

int QVRPWXStream::OpenWriteStreamHeader(short version, const std::string& name) {
  BeginItem(kHeaderOpen, name);
  PutI32(version);
  // The token is the nesting depth after opening: 1 for an outer header, 2 for one inside it.
  return ++m_openHeaders;
}

void QVRPWXStream::CloseWriteStreamHeader(int token) {
  BeginItem(kHeaderClose, "");
  PutI32(token);
  if (m_openHeaders > 0) --m_openHeaders;
}

bool QVRPWXStream::OpenReadStreamHeader(short& version, std::string& name) {
  unsigned char found = 0;
  std::uint32_t length = 0;
  std::int32_t v = 0;
  // The name's length is bounded by 4096 as well as by the bytes left.
  if (!Get(&found, 1) || found != kHeaderOpen || !GetCount(length, 1, 4096)) {
    m_failed = true;
    return false;
  }
  std::string text(length, '\0');
  if (!Get(text.data(), length) || !GetI32(v) || v < std::numeric_limits<short>::min() ||
      v > std::numeric_limits<short>::max()) {
    m_failed = true;
    return false;
  }
  name = text;
  version = static_cast<short>(v);
  ++m_openHeaders;
  return true;
}

bool QVRPWXStream::CloseReadStreamHeader() {
  std::int32_t token = 0;
  // The recorded token must equal the reader's own depth, so headers close innermost first: after
  // two opens, token 2 and then token 1.
  if (!ExpectItem(kHeaderClose, "") || !GetI32(token) || token != m_openHeaders || m_openHeaders <= 0) {
    m_failed = true;
    return false;
  }
  --m_openHeaders;
  return true;
}

void QVRPWXStream::WriteBoolean(const std::string& key, bool value) {
  BeginItem(kBoolean, key);
  const unsigned char b = value ? 1 : 0;
  Put(&b, 1);
}

void QVRPWXStream::WriteShort(const std::string& key, short value) {
  BeginItem(kShort, key);
  PutI32(value);
}

void QVRPWXStream::WriteLong(const std::string& key, int value) {
  BeginItem(kLong, key);
  PutI32(value);
}

void QVRPWXStream::WriteULong(const std::string& key, unsigned int value) {
  BeginItem(kULong, key);
  PutU32(value);
}

void QVRPWXStream::WriteLongArray(const std::string& key, const int* values, int count) {
  BeginItem(kLongArray, key);
  // A null pointer or a negative count is recorded as an empty array, which reads back with a
  // count of 0.
  const int n = values && count > 0 ? count : 0;
  PutU32(static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) PutI32(values[i]);
}

void QVRPWXStream::WriteDouble(const std::string& key, double value) {
  BeginItem(kDouble, key);
  PutF64(value);
}

void QVRPWXStream::WritePoint(const std::string& key, const QVRMathPoint& value) {
  BeginItem(kPoint, key);
  PutF64(value.x());
  PutF64(value.y());
  PutF64(value.z());
}

void QVRPWXStream::WriteString(const std::string& key, const std::string& value) {
  BeginItem(kString, key);
  PutU32(static_cast<std::uint32_t>(value.size()));
  Put(value.data(), value.size());
}

bool QVRPWXStream::ReadBoolean(const std::string& key, bool& value) {
  unsigned char b = 0;
  if (!ExpectItem(kBoolean, key) || !Get(&b, 1)) return false;
  // WriteBoolean stores only 0 or 1, so another byte means a damaged record.
  if (b > 1) {
    m_failed = true;
    return false;
  }
  value = b != 0;
  return true;
}

bool QVRPWXStream::ReadShort(const std::string& key, short& value) {
  std::int32_t v = 0;
  if (!ExpectItem(kShort, key) || !GetI32(v)) return false;
  // Shorts travel as 32 bits, so a recorded 40000 must be refused here rather than narrowed to a
  // different number.
  if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max()) {
    m_failed = true;
    return false;
  }
  value = static_cast<short>(v);
  return true;
}

bool QVRPWXStream::ReadLong(const std::string& key, int& value) {
  std::int32_t v = 0;
  if (!ExpectItem(kLong, key) || !GetI32(v)) return false;
  value = v;
  return true;
}

bool QVRPWXStream::ReadULong(const std::string& key, unsigned int& value) {
  std::uint32_t v = 0;
  if (!ExpectItem(kULong, key) || !GetU32(v)) return false;
  value = v;
  return true;
}

bool QVRPWXStream::ReadLongArray(const std::string& key, std::vector<int>& values, int count) {
  std::uint32_t n = 0;
  if (count < 0 || !ExpectItem(kLongArray, key) || !GetCount(n, 4)) {
    m_failed = true;
    return false;
  }
  // The caller must know the length beforehand; a shorter or longer recorded array fails the
  // stream.
  if (n != static_cast<std::uint32_t>(count)) {
    m_failed = true;
    return false;
  }
  std::vector<int> read(n);
  for (std::uint32_t i = 0; i < n; ++i)
    if (!GetI32(read[i])) return false;
  values.swap(read);
  return true;
}

bool QVRPWXStream::ReadDouble(const std::string& key, double& value) {
  double v = 0.0;
  if (!ExpectItem(kDouble, key) || !GetF64(v)) return false;
  value = v;
  return true;
}

bool QVRPWXStream::ReadPoint(const std::string& key, QVRMathPoint& value) {
  double c[3] = {0.0, 0.0, 0.0};
  if (!ExpectItem(kPoint, key) || !GetF64(c[0]) || !GetF64(c[1]) || !GetF64(c[2])) return false;
  value = QVRMathPoint(c[0], c[1], c[2]);
  return true;
}

bool QVRPWXStream::ReadString(const std::string& key, std::string& value, std::size_t maximum) {
  std::uint32_t n = 0;
  // The maximum is clamped before the cast, because a larger size_t would lose its high bits and
  // become a wrong, possibly tiny, bound.
  if (!ExpectItem(kString, key) || !GetCount(n, 1, static_cast<std::uint32_t>(std::min<std::size_t>(maximum, 0xFFFFFFFFu))))
    return false;
  std::string text(n, '\0');
  if (!Get(text.data(), n)) return false;
  value.swap(text);
  return true;
}

// A presence count of 0 or 1 comes first, so a null polygon is a valid record. Points and
// triangles are gathered before anything more is written, because each count precedes its entries
// and skipped ones must not be counted.
void QVRPWXStream::WriteGeometryV5(const std::string& key, QVRFyrPolygon* polygon) {
  BeginItem(kGeometry, key);
  if (!polygon) {
    PutU32(0);
    return;
  }
  PutU32(1);
  // Points renumbered from 1 in order of their numbers; triangles in order.
  std::vector<int> number(polygon->GetMaxVertexNumber() + 1, 0);
  std::vector<QVRMathPoint> points;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (!polygon->IsAVertex(v) || !polygon->GetVertexCoordinates(v, p)) continue;
    points.push_back(p);
    // Maps the polygon's number to the recorded one; skipped vertices keep 0. If 1, 3 and 4 are
    // live, they become 1, 2 and 3.
    number[v] = static_cast<int>(points.size());
  }
  std::vector<int> corners;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3] = {0, 0, 0};
    if (!polygon->IsATriangle(t) || !polygon->GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) corners.push_back(number[c[k]]);
  }
  PutU32(static_cast<std::uint32_t>(points.size()));
  for (const QVRMathPoint& p : points) {
    PutF64(p.x());
    PutF64(p.y());
    PutF64(p.z());
  }
  PutU32(static_cast<std::uint32_t>(corners.size() / 3));
  for (int c : corners) PutI32(c);
}

// Decodes and checks the whole record before creating a polygon. Null can also mean a recorded
// null polygon, so callers tell that from a damaged record with Failed().
QVRFyrPolygon* QVRPWXStream::ReadGeometry(const std::string& key) {
  std::uint32_t objects = 0, nPoints = 0, nTriangles = 0;
  if (!ExpectItem(kGeometry, key) || !GetCount(objects, 0, 1)) return nullptr;
  if (objects == 0) return nullptr;
  // A point takes three 8-byte doubles.
  if (!GetCount(nPoints, 24)) return nullptr;
  std::vector<double> xyz(3 * static_cast<std::size_t>(nPoints));
  for (double& c : xyz)
    if (!GetF64(c)) return nullptr;
  // A triangle takes three 4-byte corner numbers.
  if (!GetCount(nTriangles, 12)) return nullptr;
  std::vector<int> corners(3 * static_cast<std::size_t>(nTriangles));
  for (int& c : corners)
    if (!GetI32(c)) return nullptr;
  for (int& c : corners) {
    // With 4 points, corners 1..4 pass and become 0..3; 0 or 5 fails the stream.
    if (c < 1 || static_cast<std::uint32_t>(c) > nPoints) {
      m_failed = true;
      return nullptr;
    }
    --c;  // the polygon's bulk arrays are 0-based
  }
  // A missing factory or a failed creation does not fail the stream: the record is fully consumed
  // by now, and the next item can still be read.
  if (!m_factory) return nullptr;
  QVRFyrPolygon* polygon = m_factory->CreateFyrPolygon();
  if (!polygon) return nullptr;
  if (!polygon->SetVertexAndTriangleArrays(static_cast<int>(nPoints), xyz.data(), static_cast<int>(nTriangles),
                                           corners.data())) {
    // The rejected polygon goes back to the factory that created it, since the caller gets no
    // pointer with which to remove it.
    m_factory->Remove(polygon);
    m_failed = true;
    return nullptr;
  }
  return polygon;
}
