#pragma once

class QVRGeoFactory;

/// Base of the objects a geometry factory creates and owns. Objects are removed through their
/// factory (QVRGeoFactory::Remove), never deleted by callers.
class QVRGeoObject {
public:
  QVRGeoObject(const QVRGeoObject&) = delete;
  QVRGeoObject& operator=(const QVRGeoObject&) = delete;

  /// The owning factory (the arguments are accepted for compatibility); null when none.
  QVRGeoFactory* GetFactory(int = 1, int = 8) const { return m_factory; }
  /// Type code of the object (0x0D214005 polygon cell, 0x0D212005 contour cell, ...).
  virtual int GetTypeCode() const = 0;
  /// Display mode of the debug viewer; kept, not used.
  void SetShowMode(int mode) { m_showMode = mode; }
  int GetTag() const { return m_tag; }
  /// Creation number of the object in its factory, from 1; 0 for an object no factory adopted.
  int GetIdentifier() const { return m_identifier; }
  void SetTag(int tag) { m_tag = tag; }

protected:
  explicit QVRGeoObject(QVRGeoFactory* factory) : m_factory(factory) {}
  virtual ~QVRGeoObject() = default;
  friend class QVRGeoFactory;

private:
  QVRGeoFactory* m_factory;
  int m_showMode = 0;
  int m_tag = 0;
  int m_identifier = 0;
};
