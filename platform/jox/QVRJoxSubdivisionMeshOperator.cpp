/*
 * Stores the mesh pointer and starts at the current version level.
 */
#include "QVRJoxSubdivisionMeshOperator.h"

#include "QVRSoftwareConfiguration.h"

QVRJoxSubdivisionMeshOperator::QVRJoxSubdivisionMeshOperator(QVRDylMesh* mesh)
    : m_mesh(mesh), m_level(QVRPWXVersionLevel_Current) {}
