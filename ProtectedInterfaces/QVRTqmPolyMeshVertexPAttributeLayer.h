#pragma once

#include "QVRTqmExport.h"

#include "QVRPolyRefCounted.h"

#include <cstdint>
#include <vector>

class QVRIPolyMesh;
class QVRTqmPolyMeshAttribute;

/// One attribute pointer per vertex number of a poly mesh (numbers 1..GetSize()). The layer
/// borrows the mesh (no reference) and owns only its table: it neither detaches nor deletes the
/// attributes it points to. Reference counted (QVRPolyRefCounted): born with one reference, the
/// Release that drops the last one deletes it. Not copyable.
class QVRTQM_API QVRTqmPolyMeshVertexPAttributeLayer : public QVRPolyRefCounted {
public:
  /// Sized once by QVRIPolyMesh::GetMaxVertexNumber (a bound, numbers may have gaps); every entry
  /// null. A bound of 0, or a table that cannot be allocated, gives a valid empty layer.
  explicit QVRTqmPolyMeshVertexPAttributeLayer(QVRIPolyMesh& mesh);
  QVRTqmPolyMeshVertexPAttributeLayer(const QVRTqmPolyMeshVertexPAttributeLayer&) = delete;
  QVRTqmPolyMeshVertexPAttributeLayer& operator=(const QVRTqmPolyMeshVertexPAttributeLayer&) = delete;

  virtual unsigned GetSize() const;
  /// With `check` not 0 the pointer is stored only when the mesh says the number is live
  /// (QVRIPolyMesh::IsAVertex) and 1 <= number <= GetSize(), otherwise nothing happens; with
  /// `check` 0 the liveness test is skipped. A number outside 1..GetSize() is never stored.
  virtual void SetVertexAttribute(int number, QVRTqmPolyMeshAttribute* attribute, unsigned char check);
  /// The stored pointer; null outside 1..GetSize() and, with `check` not 0, for a number that is
  /// not live.
  virtual QVRTqmPolyMeshAttribute* GetVertexAttribute(int number, unsigned char check);

protected:
  /// Frees the table only.
  ~QVRTqmPolyMeshVertexPAttributeLayer() override;

private:
  bool Accepts(int number) const;

  QVRIPolyMesh* m_mesh;
  std::vector<QVRTqmPolyMeshAttribute*> m_table;
  std::uint32_t m_size = 0;
};

/// A new layer on the mesh with one reference for the caller; null when it cannot be allocated.
QVRTQM_API QVRTqmPolyMeshVertexPAttributeLayer* QVRCreatePolyMeshVertexPAttributeLayer(QVRIPolyMesh& mesh);
