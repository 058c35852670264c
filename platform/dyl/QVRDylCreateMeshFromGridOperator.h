#pragma once

#include "QVRDylDiag.h"
#include "QVRRefHolder.h"

#include <vector>

class QVRDylMesh;

/// A quad base mesh over a grid of points given row by row: `rows` rows of `columns` points, each
/// an x, y, z triple, point (i, j) at offset 3 (j columns + i). Face (i, j) runs through points
/// (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1).
///   QVRDylCreateMeshFromGridOperator grid(points, rows, columns);
///   if (grid.Run() == 0) mesh = grid.GetMesh();
class QVRDylCreateMeshFromGridOperator {
public:
  /// The points are copied; null points or fewer than 2 rows or columns make Run refuse.
  QVRDylCreateMeshFromGridOperator(const double* points, int rows, int columns);
  ~QVRDylCreateMeshFromGridOperator();
  QVRDylCreateMeshFromGridOperator(const QVRDylCreateMeshFromGridOperator&) = delete;
  QVRDylCreateMeshFromGridOperator& operator=(const QVRDylCreateMeshFromGridOperator&) = delete;

  /// Builds the mesh (an earlier one is released). 0; 1 for missing points or fewer than 2 rows or
  /// columns; QVRDylDiag_InvalidPoint for a non-finite point; the mesh's diagnostic when it refuses
  /// an edge or a face. On failure no mesh is kept.
  QVRDylDiag Run();
  /// The mesh of the last successful Run with one more reference (the caller releases it), or null.
  QVRDylMesh* GetMesh() const;

private:
  std::vector<double> m_points;
  int m_rows = 0;
  int m_columns = 0;
  QVRRefHolder<QVRDylMesh> m_mesh;
};
