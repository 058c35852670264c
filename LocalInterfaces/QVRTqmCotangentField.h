#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFieldSystem.h"

#include "QVRTqmP2QConstraint.h"

#include "QVRMathVector.h"
#include "QVRRawColl.h"
#include "QVRUboSparse.h"

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

class QVRFyrPolygon;
class QVRPWXOutput;

/// Scalar field over the vertices of a point-cloud polygon with cotangent edge weights: the
/// numbering of the field (field index i, 0-based, is the i-th vertex the polygon lists), its
/// values, the edge weights, the two solves (Dirichlet and opening) and the critical points.
/// The polygon is borrowed; only the preparation edits it.
///
/// Debug lines go to the platform's debug stream, always when made with `printAlways`, otherwise
/// only under "Activate_TqmPrint".
class QVRTQM_API QVRTqmCotangentField {
public:
  /// Kinds of right side: fixed values (Dirichlet), or the length of the weighted one-ring vector
  /// of each unknown with the fixed vertices held at zero (opening).
  enum class Kind { Dirichlet, Opening };

  QVRTqmCotangentField(QVRFyrPolygon* polygon, bool printAlways);
  QVRTqmCotangentField(const QVRTqmCotangentField&) = delete;
  QVRTqmCotangentField& operator=(const QVRTqmCotangentField&) = delete;

  // Numbering and values.
  /// Numbers the field from the polygon's vertices with every value at 0.0; 1 without polygon.
  int Number();
  int GetVertexCount() const { return static_cast<int>(m_vertexNumbers.size()); }
  int* GetVertexNumbers() { return m_vertexNumbers.empty() ? nullptr : m_vertexNumbers.data(); }
  /// Largest vertex number in use + 1.
  int GetNumberBound() const { return static_cast<int>(m_inverse.size()); }
  /// Vertex number -> field index, -1 when the number is not in use.
  int* GetInverseMap() { return m_inverse.empty() ? nullptr : m_inverse.data(); }
  int GetTriangleCount() const { return m_triangleCount; }
  double* GetValues() { return m_values.empty() ? nullptr : m_values.data(); }
  const double* GetValues() const { return m_values.empty() ? nullptr : m_values.data(); }
  /// Field index of a vertex number, -1 when it is not a field vertex.
  int FieldIndex(int vertexNum) const {
    return vertexNum >= 0 && vertexNum < GetNumberBound() ? m_inverse[vertexNum] : -1;
  }
  /// Value of a field vertex (0.0 for any other number).
  double GetValue(int vertexNum) const { return ValueOf(GetValues(), vertexNum); }
  /// Sets the value of a field vertex; other numbers are ignored.
  void SetValue(int vertexNum, double value);
  void SetAllValues(double value);

  // Edge weights.
  /// The angle (radians) at the third vertex of the triangle between the directions to i and j;
  /// false when the triangle does not hold both i and j.
  bool GetOppositeAngle(int i, int j, const int triangle[3], double& angle) const;
  /// Cotangent weight of edge i-j: the sum of the cotangents of the angles opposite the edge
  /// (of their halves with `halve`), a term counting 0 when |tan| of the full angle is at most
  /// 1e-6; 0 for no polygon, no triangle on the edge or an unreadable triangle.
  double GetWeightOnEdge(int i, int j, bool halve) const;
  /// V(v) = sum over the neighbours u of |0.5 w(v, u)| (p(u) - p(v)); false when the polygon
  /// cannot list v's neighbours.
  bool GetOneRingVector(int vertexNum, QVRMathVector& vector) const;

  // Solves.
  /// Assembles the system of a solve with the vertices of `fixed` held (their values for
  /// Dirichlet, zero for the opening). 0; 1 without polygon, with fewer than two unknowns, or
  /// when the polygon cannot list the neighbours of an unknown.
  int Assemble(Kind kind, const QVRRawCollint& fixed, QVRTqmFieldSystem& system) const;
  /// Factorises and solves the system in place (the right side becomes the solution); 0 or the
  /// sparse solver's code. The form with a solver reuses what it kept of an earlier system of the
  /// same pattern.
  static int Factorize(QVRTqmFieldSystem& system);
  static int Factorize(QVRTqmFieldSystem& system, QVRUboSparse& solver);
  /// Assembles, solves and writes the unknowns' values (the fixed vertices keep theirs). 0 or
  /// the code of the failing step. With `requireNonZeroShare`, 1 also when fewer than one solved
  /// value in a hundred exceeds 0.001 in magnitude (the values are written all the same).
  int Solve(Kind kind, const QVRRawCollint& fixed, bool requireNonZeroShare);

  // Critical points.
  /// Maxima, minima and saddles of a value array (by field index) over the one-rings of the
  /// vertices; saddles have exactly four sign changes around them, no strict extremum among
  /// their neighbours and are not border vertices. The three lists are replaced.
  void ComputeExtrema(const double* values, const std::unordered_set<int>& borderVertices, QVRRawCollint& maxima,
                      QVRRawCollint& minima, QVRRawCollint& saddles) const;
  /// Whether every neighbour whose value differs from v's lies on the same side of it (and one
  /// does).
  bool IsMinimumOrMaximum(int vertexNum, const double* values) const;
  /// Removes from the list the vertices, neither border vertices nor in `kept`, whose neighbours
  /// all lie on the border; each removal prints "Print Qhn : Remove Extrema".
  void RemoveExtremaWithBoundaryRing(QVRRawCollint& extrema, const std::unordered_set<int>& borderVertices,
                                     const std::unordered_set<int>& kept) const;

  // Preparation of the polygon.
  /// The polygon's border loops as vertex lists in its border order (a closed loop repeats its
  /// first vertex as its last). 0 (no loop without border); 1, no loop, when a loop cannot be read.
  int ReadBorderLoops(std::vector<QVRRawCollint>& loops) const;
  /// The loops in one list, -1 between two loops and none at either end; `loopCount` receives
  /// their number, and is left as it was when the polygon has no border. 0, or 1 as above.
  int ListBorders(QVRRawCollint& loops, int& loopCount) const;
  /// Splits, at its midpoint, every edge between two vertices of `fixed` whose constraints (the
  /// first entry of `constraints` holding each) differ and carry different values; a vertex
  /// without constraint splits nothing. The new triangles go to `splitTriangles`. 0; 1 when the
  /// neighbours of a fixed vertex cannot be listed (the splits made stay). No compaction.
  int SplitConstraintEdges(const QVRRawCollint& fixed, const std::unordered_set<int>& fixedSet,
                           const QVRListPtrQVRTqmP2QConstraint& constraints, QVRRawCollint& splitTriangles);
  /// Closes a loop with a fan around a new vertex at the mean of the `pointCount` positions
  /// (single precision); the loop loses its repeats in place. The new vertex and triangles are
  /// appended to the lists. 0; 1 without polygon or points. No compaction.
  int FanFill(QVRRawCollint& loop, int pointCount, const float* coordinates, QVRRawCollint& fillVertices,
              QVRRawCollint& fillTriangles);

  /// The numbers of a vertex list, without its -1 loop separators.
  static std::unordered_set<int> VertexSet(const QVRRawCollint& list);

  /// The debug stream when debug lines are due (always, or under "Activate_TqmPrint"), else null.
  QVRPWXOutput* PrintOut() const;

private:
  struct RowScratch;
  // Buffers of IsPlainSlope, reused from vertex to vertex.
  struct SlopeScratch {
    QVRRawCollint fan;
    std::vector<int> neighbours;
    std::vector<int> uses;
  };
  // Whether v is no extremum nor saddle whatever the order of its one-ring: its fan has no
  // repeated corner and no neighbour in three triangles (its ring, when it can be walked, then
  // holds each neighbour once), it has neighbours both above and below it, and fewer than four
  // of its triangles join one above to one below (the sign changes around it).
  bool IsPlainSlope(int v, const double* values, SlopeScratch& scratch) const;
  bool ReadRing(int vertexNum, QVRRawCollint& ring) const;
  // Weight of edge i-j from the corners of its first two triangles (null where there is none).
  double WeightFromTriangles(int i, int j, const int* const corners[2], bool halve) const;
  int AssembleRow(Kind kind, int k, const std::vector<int>& column, RowScratch& scratch,
                  QVRTqmFieldSystem& system) const;
  // GetWeightOnEdge(v, u, false) from the fan of v held in the scratch, whose positions
  // `onEdge` are the first two triangles holding u (-1 for none).
  double EdgeWeightInFan(int v, int u, const std::array<int, 2>& onEdge, RowScratch& scratch) const;
  // The cotangent terms of a triangle by corner; false for a degenerate one.
  bool ReadCotangentTerms(const int corners[3], std::array<double, 3>& terms) const;
  void SplitEdge(int a, int b, QVRRawCollint& splitTriangles);
  double ValueOf(const double* values, int vertexNum) const {
    const int idx = FieldIndex(vertexNum);
    return idx >= 0 && values ? values[idx] : 0.0;
  }

  QVRFyrPolygon* m_polygon;
  bool m_printAlways;
  std::vector<int> m_vertexNumbers;
  std::vector<int> m_inverse;
  int m_triangleCount = 0;
  std::vector<double> m_values;
  // Kept from solve to solve, so that systems of one pattern share their symbolic analysis.
  std::unique_ptr<QVRUboSparse> m_solver;
};
