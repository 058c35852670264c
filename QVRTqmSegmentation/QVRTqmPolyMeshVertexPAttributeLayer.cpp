/*
 * Maps vertex numbers to attribute pointers through a table whose size is fixed when the layer is
 * built. A nonzero check first asks the mesh whether the number is a vertex, so the mesh must
 * still exist then; the range test follows in either case.
 */
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRTqmPolyMeshAttributeTable.h"

#include "QVRIPolyMesh.h"

#include <new>

QVRTqmPolyMeshVertexPAttributeLayer::QVRTqmPolyMeshVertexPAttributeLayer(QVRIPolyMesh& mesh) : m_mesh(&mesh) {
  m_size = QVRTqmAllocateAttributeTable(mesh.GetMaxVertexNumber(), m_table);
}

QVRTqmPolyMeshVertexPAttributeLayer::~QVRTqmPolyMeshVertexPAttributeLayer() {
  m_table.clear();
  m_size = 0;
}

unsigned QVRTqmPolyMeshVertexPAttributeLayer::GetSize() const { return m_size; }

bool QVRTqmPolyMeshVertexPAttributeLayer::Accepts(int number) const { return m_mesh->IsAVertex(number); }

void QVRTqmPolyMeshVertexPAttributeLayer::SetVertexAttribute(int number, QVRTqmPolyMeshAttribute* attribute,
                                                              unsigned char check) {
  if (check && !Accepts(number)) return;
  if (QVRTqmAttributeNumberInRange(number, m_size)) m_table[number - 1] = attribute;
}

QVRTqmPolyMeshAttribute* QVRTqmPolyMeshVertexPAttributeLayer::GetVertexAttribute(int number, unsigned char check) {
  if (check && !Accepts(number)) return nullptr;
  // Null stands for a number outside the table as well as for a vertex with no attribute set.
  return QVRTqmAttributeNumberInRange(number, m_size) ? m_table[number - 1] : nullptr;
}

QVRTqmPolyMeshVertexPAttributeLayer* QVRCreatePolyMeshVertexPAttributeLayer(QVRIPolyMesh& mesh) {
  // Null when the layer itself cannot be allocated; a failed table allocation still yields a
  // layer, of size 0.
  return new (std::nothrow) QVRTqmPolyMeshVertexPAttributeLayer(mesh);
}
