/*
 * Turns a grid of points into a mesh of quads: Run creates the vertices, then the edges, then the
 * faces, each step finding the cells of the step before by grid position. The mesh under
 * construction is held locally and moves to m_mesh only when complete, so a failed Run leaves
 * GetMesh with null.
 */
#include "QVRDylCreateMeshFromGridOperator.h"

#include "QVRDylMesh.h"

#include <cmath>
#include <new>
#include <utility>

QVRDylCreateMeshFromGridOperator::QVRDylCreateMeshFromGridOperator(const double* points, int rows, int columns)
    : m_rows(rows), m_columns(columns) {
  // Unusable input leaves m_points empty, which Run tests before it does anything else.
  if (points && rows > 0 && columns > 0) m_points.assign(points, points + 3 * rows * columns);
}

QVRDylCreateMeshFromGridOperator::~QVRDylCreateMeshFromGridOperator() = default;

QVRDylDiag QVRDylCreateMeshFromGridOperator::Run() {
  m_mesh.Reset();
  if (m_points.empty() || m_rows < 2 || m_columns < 2) return QVRDylDiag_MissingArgument;
  for (double c : m_points)
    if (!std::isfinite(c)) return QVRDylDiag_InvalidPoint;
  auto held = QVRRefHolder<QVRDylMesh>::Adopt(new (std::nothrow) QVRDylMesh);
  QVRDylMesh* mesh = held.Get();
  if (!mesh) return QVRDylDiag_MissingArgument;
  // With 4 columns, point (1, 2) has index 2 * 4 + 1 = 9.
  const auto at = [this](int i, int j) { return j * m_columns + i; };
  std::vector<QVRDylVertex*> vertices(m_points.size() / 3);
  for (std::size_t k = 0; k < vertices.size(); ++k) vertices[k] = mesh->CreateVertex(QVRMathPoint(&m_points[3 * k]));
  // Edges along the rows (i to i + 1) and along the columns (j to j + 1).
  std::vector<QVRDylEdge*> alongRow(vertices.size(), nullptr), alongColumn(vertices.size(), nullptr);
  QVRDylDiag diag = QVRDylDiag_OK;
  for (int j = 0; j < m_rows && diag == QVRDylDiag_OK; ++j)
    for (int i = 0; i < m_columns && diag == QVRDylDiag_OK; ++i) {
      // The last column has no edge along its row and the last row none along its column; those
      // slots stay null. A grid of 3 rows and 4 columns gets 9 + 8 = 17 edges.
      if (i + 1 < m_columns) alongRow[at(i, j)] = mesh->CreateEdge(vertices[at(i, j)], vertices[at(i + 1, j)]);
      if (j + 1 < m_rows) alongColumn[at(i, j)] = mesh->CreateEdge(vertices[at(i, j)], vertices[at(i, j + 1)]);
      if ((i + 1 < m_columns && !alongRow[at(i, j)]) || (j + 1 < m_rows && !alongColumn[at(i, j)]))
        diag = mesh->GetLastDiag();
    }
  for (int j = 0; j + 1 < m_rows && diag == QVRDylDiag_OK; ++j)
    for (int i = 0; i + 1 < m_columns && diag == QVRDylDiag_OK; ++i) {
      // The last two edges are walked against their own direction, so two neighbouring faces run
      // opposite ways along their shared edge, as CreateFace demands.
      QVRListPtrQVRDylEdge loop;
      loop.Append(alongRow[at(i, j)]);
      loop.Append(alongColumn[at(i + 1, j)]);
      loop.Append(alongRow[at(i, j + 1)]);
      loop.Append(alongColumn[at(i, j)]);
      if (!mesh->CreateFace(loop)) diag = mesh->GetLastDiag();
    }
  if (diag != QVRDylDiag_OK) return diag;
  m_mesh = std::move(held);
  return QVRDylDiag_OK;
}

QVRDylMesh* QVRDylCreateMeshFromGridOperator::GetMesh() const {
  return QVRRefHolder<QVRDylMesh>::Share(m_mesh.Get()).Detach();
}
