#pragma once

#include "QVRFyrPolygon.h"

/// Session of a point-cloud polygon for one scope: opened only when none is open, and closed at
/// the end of the scope only when it was opened here.
class QVRTqmPolygonSession {
public:
  explicit QVRTqmPolygonSession(QVRFyrPolygon* polygon) : m_polygon(polygon), m_opened(polygon && !polygon->IsInSession()) {
    if (m_opened) m_polygon->BeginSession();
  }
  ~QVRTqmPolygonSession() { Close(); }
  QVRTqmPolygonSession(const QVRTqmPolygonSession&) = delete;
  QVRTqmPolygonSession& operator=(const QVRTqmPolygonSession&) = delete;

  /// Closes the session now when it was opened here.
  void Close() {
    if (m_opened) m_polygon->EndSession();
    m_opened = false;
  }

  /// Follows a polygon that replaced the one of the session (the old one was given back and is
  /// not touched again).
  void Follow(QVRFyrPolygon* polygon) {
    if (polygon == m_polygon) return;
    m_polygon = polygon;
    m_opened = polygon && !polygon->IsInSession();
    if (m_opened) m_polygon->BeginSession();
  }

private:
  QVRFyrPolygon* m_polygon;
  bool m_opened;
};
