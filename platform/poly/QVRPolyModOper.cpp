/*
 * Defines the members that take or drop the mesh reference, where QVRIPolyMesh is complete.
 */
#include "QVRPolyModOper.h"

#include "QVRIPolyMesh.h"

QVRPolyModOper::~QVRPolyModOper() = default;

void QVRPolyModOper::SetMesh(QVRIPolyMesh* mesh) { m_mesh = QVRRefHolder<QVRIPolyMesh>::Share(mesh); }
