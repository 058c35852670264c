/*
 * Grows an axis-aligned box from points and other boxes, with a flag telling an empty box from one
 * holding a single point.
 */
#pragma once

#include <algorithm>

#include "QVRMathPoint.h"

/// Axis-aligned box; empty until a point is added.
class QVRMathBox {
public:
  QVRMathBox() = default;
  // The corners are taken as given, neither sorted nor checked, so low must not exceed high on any
  // axis.
  QVRMathBox(const QVRMathPoint& low, const QVRMathPoint& high) : m_low(low), m_high(high), m_empty(false) {}

  bool IsEmpty() const { return m_empty; }
  void AddInside(const QVRMathPoint& p) {
    if (m_empty) {
      m_low = m_high = p;
      m_empty = false;
      return;
    }
    for (int i = 0; i < 3; ++i) {
      m_low[i] = std::min(m_low[i], p[i]);
      m_high[i] = std::max(m_high[i], p[i]);
    }
  }
  void AddInside(const QVRMathBox& b) {
    // The corners of an empty box are not points of it and would stretch this one.
    if (b.m_empty) return;
    AddInside(b.m_low);
    AddInside(b.m_high);
  }
  void GetExtremities(QVRMathPoint& low, QVRMathPoint& high) const { low = m_low; high = m_high; }
  /// xmin, xmax, ymin, ymax, zmin, zmax.
  void GetLimits(double* limits) const {
    for (int i = 0; i < 3; ++i) { limits[2 * i] = m_low[i]; limits[2 * i + 1] = m_high[i]; }
  }
  const QVRMathPoint& GetLowLimit() const { return m_low; }
  const QVRMathPoint& GetHighLimit() const { return m_high; }
  double GetDiagonal() const { return m_empty ? 0.0 : m_low.DistanceTo(m_high); }
  QVRMathPoint GetCenter() const { return (m_low + m_high) * 0.5; }
  // A positive tol widens the box on each side; with tol 0 the boundary counts as inside.
  bool Contains(const QVRMathPoint& p, double tol = 0.0) const {
    if (m_empty) return false;
    for (int i = 0; i < 3; ++i)
      if (p[i] < m_low[i] - tol || p[i] > m_high[i] + tol) return false;
    return true;
  }

private:
  QVRMathPoint m_low, m_high;
  bool m_empty = true;
};
