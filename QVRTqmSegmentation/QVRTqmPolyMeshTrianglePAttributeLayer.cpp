/*
 * Keeps one attribute pointer per triangle number in a table sized once, at construction. Reads
 * and writes pass an optional mesh query, then a range test that cannot be switched off. The mesh
 * is held by address and must outlive the layer.
 */
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"

#include "QVRTqmPolyMeshAttributeTable.h"

#include "QVRIPolyMesh.h"

#include <new>

QVRTqmPolyMeshTrianglePAttributeLayer::QVRTqmPolyMeshTrianglePAttributeLayer(QVRIPolyMesh& mesh) : m_mesh(&mesh) {
  m_size = QVRTqmAllocateAttributeTable(mesh.GetMaxTriangleNumber(), m_table);
}

QVRTqmPolyMeshTrianglePAttributeLayer::~QVRTqmPolyMeshTrianglePAttributeLayer() {
  // Drops the pointers without deleting the attributes, which the layer does not own.
  m_table.clear();
  m_size = 0;
}

unsigned QVRTqmPolyMeshTrianglePAttributeLayer::GetSize() const { return m_size; }

bool QVRTqmPolyMeshTrianglePAttributeLayer::Accepts(int number) const { return m_mesh->IsATriangle(number); }

void QVRTqmPolyMeshTrianglePAttributeLayer::SetTriangleAttribute(int number, QVRTqmPolyMeshAttribute* attribute,
                                                                  unsigned char check) {
  if (check && !Accepts(number)) return;
  // With m_size 5, number 5 goes to slot 4, while 0 and 6 are ignored even when check is 0.
  if (QVRTqmAttributeNumberInRange(number, m_size)) m_table[number - 1] = attribute;
}

QVRTqmPolyMeshAttribute* QVRTqmPolyMeshTrianglePAttributeLayer::GetTriangleAttribute(int number,
                                                                                      unsigned char check) {
  if (check && !Accepts(number)) return nullptr;
  return QVRTqmAttributeNumberInRange(number, m_size) ? m_table[number - 1] : nullptr;
}

QVRTqmPolyMeshTrianglePAttributeLayer* QVRCreatePolyMeshTrianglePAttributeLayer(QVRIPolyMesh& mesh) {
  return new (std::nothrow) QVRTqmPolyMeshTrianglePAttributeLayer(mesh);
}
