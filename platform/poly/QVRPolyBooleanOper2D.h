#pragma once

#include <map>
#include <utility>

#include "QVRPolyExactArithmetic.h"

class QVRMathPoint2D;
class QVRPolyPolygon2D;

/// Overlay of bars into a planar polygon, with every geometric decision made exactly on the grid
/// of the arithmetic frame: the operand receives vertices and bars, and Run turns them into a
/// planar arrangement.
///   QVRPolyBooleanOper2D overlay(arithmetic);
///   overlay.SetOperand(&polygon);
///   int a = overlay.AddVertex(p), b = overlay.AddVertex(q);
///   overlay.AddBar(a, b, 0);
///   if (overlay.Run() == QVR_S_OK) ... polygon.Faces() ...
class QVRPolyBooleanOper2D {
public:
  explicit QVRPolyBooleanOper2D(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// The polygon that receives the vertices, bars and faces (not owned).
  void SetOperand(QVRPolyPolygon2D* polygon) {
    m_operand = polygon;
    m_gridVertices.clear();
    m_indexed = 0;
  }
  /// Appends a vertex to the operand; its number, or 0 (nothing added) without operand, for a
  /// non-finite point, or for a point on the grid point of a vertex of the operand.
  int AddVertex(const QVRMathPoint2D& p);
  /// Appends a bar of the operand between two of its vertices; its number, or 0 (nothing added)
  /// without operand, for an end that is not a vertex, or for two equal ends.
  int AddBar(int first, int second, int tag);
  /// Overlays the operand's bars: a bar is split at every vertex lying on it and where it crosses
  /// another (the crossing becomes a new vertex, numbered after the existing ones, at the grid
  /// point nearest to it, or the vertex already there); bars that overlap become one, keeping the
  /// tag of the bar added first. The operand's faces are then replaced by the bounded regions the
  /// bars enclose, in a fixed order. Returns QVR_S_OK; QVR_E_FAIL without operand, for a vertex off
  /// the grid frame or a non-finite one, or when the crossings do not settle (the operand's bars may
  /// then be split, its faces are emptied).
  long Run();

private:
  bool IndexOperand();

  QVRPolyExactArithmetic m_arithmetic;
  QVRPolyPolygon2D* m_operand = nullptr;
  std::map<std::pair<long long, long long>, int> m_gridVertices;  // grid point -> operand vertex
  int m_indexed = 0;                                               // operand vertices in the map
};
