/*
 * Keeps the base mesh, the reference count and the last diagnostic for derived operators, whose
 * RunOperator does the computing.
 */
#include "QVRKyvSubdivisionMappingOperator.h"

#include "QVRDylMesh.h"

QVRKyvSubdivisionMappingOperator::QVRKyvSubdivisionMappingOperator(QVRDylMesh* baseMesh)
    : m_baseMesh(QVRRefHolder<QVRDylMesh>::Share(baseMesh)) {}

QVRKyvSubdivisionMappingOperator::~QVRKyvSubdivisionMappingOperator() = default;

long QVRKyvSubdivisionMappingOperator::AddRef() { return ++m_refs; }

long QVRKyvSubdivisionMappingOperator::Release() {
  // The count is copied because the member is gone after the delete.
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

QVRDylDiag QVRKyvSubdivisionMappingOperator::Run() {
  m_diag = RunOperator();
  return m_diag;
}
