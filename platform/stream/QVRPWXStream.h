#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVRMathPoint.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Record stream of the platform: typed items written one after another under keys, read back in
/// the same order with the same keys and types. It lives in memory (GetBytes, or built on bytes
/// to read them).
///
/// Every read checks what is left of the stream: the item's type, its key, and each count against
/// the bytes that remain (and against the bound the caller gives). The first mismatch, truncation
/// or bad count fails the read, leaves its output untouched and makes the stream failed: every
/// later read fails too, so a reader may check Failed() once at its end.
///
/// Layout of an item: one type byte, the key (32-bit length and its bytes), then the value;
/// numbers little-endian. Headers nest: OpenWriteStreamHeader gives a token that
/// CloseWriteStreamHeader takes back.
class QVRPWXStream {
public:
  /// An empty stream to write.
  QVRPWXStream() = default;
  /// A stream to read the given bytes.
  explicit QVRPWXStream(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

  const std::vector<unsigned char>& GetBytes() const { return m_bytes; }
  bool Failed() const { return m_failed; }
  /// Bytes not read yet.
  std::size_t Remaining() const { return m_bytes.size() - m_read; }
  /// Factory in which ReadGeometry creates its objects (borrowed); null by default.
  void SetReplayFactory(QVRGeoFactory* factory) { m_factory = factory; }
  QVRGeoFactory* GetReplayFactory() const { return m_factory; }

  int OpenWriteStreamHeader(short version, const std::string& name);
  void CloseWriteStreamHeader(int token);
  bool OpenReadStreamHeader(short& version, std::string& name);
  bool CloseReadStreamHeader();

  void WriteBoolean(const std::string& key, bool value);
  void WriteShort(const std::string& key, short value);
  void WriteLong(const std::string& key, int value);
  void WriteULong(const std::string& key, unsigned int value);
  void WriteLongArray(const std::string& key, const int* values, int count);
  void WriteDouble(const std::string& key, double value);
  void WritePoint(const std::string& key, const QVRMathPoint& value);
  void WriteString(const std::string& key, const std::string& value);

  bool ReadBoolean(const std::string& key, bool& value);
  bool ReadShort(const std::string& key, short& value);
  bool ReadLong(const std::string& key, int& value);
  bool ReadULong(const std::string& key, unsigned int& value);
  /// Reads an array of exactly `count` entries (0 <= count, bounded by what is left).
  bool ReadLongArray(const std::string& key, std::vector<int>& values, int count);
  bool ReadDouble(const std::string& key, double& value);
  bool ReadPoint(const std::string& key, QVRMathPoint& value);
  /// A string of at most `maximum` characters.
  bool ReadString(const std::string& key, std::string& value, std::size_t maximum = 4096);

  /// Geometry record of one polygon: its live points and triangles (renumbered from 1 in order).
  void WriteGeometryV5(const std::string& key, QVRFyrPolygon* polygon);
  /// A new polygon of the replay factory (the caller removes it through that factory); null on a
  /// mismatch, without replay factory, or for triangles naming points that the record lacks.
  QVRFyrPolygon* ReadGeometry(const std::string& key);

  /// Low-level access for the platform's own records (configuration, bodies): raw values inside
  /// an item already opened with BeginItem / checked with ExpectItem.
  void BeginItem(unsigned char type, const std::string& key);
  bool ExpectItem(unsigned char type, const std::string& key);
  void PutU32(std::uint32_t value);
  void PutI32(std::int32_t value) { PutU32(static_cast<std::uint32_t>(value)); }
  void PutF64(double value);
  bool GetU32(std::uint32_t& value);
  bool GetI32(std::int32_t& value);
  bool GetF64(double& value);
  /// A count read and checked against the bytes left (each entry at least `entryBytes` long) and
  /// against `maximum`.
  bool GetCount(std::uint32_t& count, std::size_t entryBytes, std::uint32_t maximum = 0xFFFFFFFFu);
  /// Marks the stream failed (for a platform record whose content is inconsistent).
  void Fail() { m_failed = true; }

  /// Item types of the platform's own records.
  enum ItemType : unsigned char {
    kBoolean = 1, kShort, kLong, kULong, kLongArray, kDouble, kPoint, kString,
    kHeaderOpen, kHeaderClose, kGeometry, kConfiguration, kPolyBody, kOperator
  };

private:
  void Put(const void* data, std::size_t size);
  bool Get(void* data, std::size_t size);

  std::vector<unsigned char> m_bytes;
  std::size_t m_read = 0;
  bool m_failed = false;
  int m_openHeaders = 0;
  QVRGeoFactory* m_factory = nullptr;
};
