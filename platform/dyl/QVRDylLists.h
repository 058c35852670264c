#pragma once

#include "QVRListPtr.h"

// Typed pointer lists of base meshes and their cells (1-based, holding no references).
QVR_DECLARE_LISTPTR(QVRDylVertex);
QVR_DECLARE_LISTPTR(QVRDylEdge);
QVR_DECLARE_LISTPTR(QVRDylFace);
QVR_DECLARE_LISTPTR(QVRDylMesh);
using QVRListPtrDylMesh = QVRListPtrQVRDylMesh;
