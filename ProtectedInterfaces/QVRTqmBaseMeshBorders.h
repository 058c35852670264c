#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"

class QVRDylEdge;
class QVRDylMesh;

/// The edges of the border loop through `start`, walked as QVRTqmBaseMeshServices::
/// ComputeBorderOfEdges walks it, into the emptied list. The mesh argument is not read. Returns 0,
/// or the walk's failure code with the list empty; 54 for a null start, the list then untouched.
QVRTQM_API QVRDylDiag ComputeBorderOfEdges_(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges, QVRDylMesh* mesh);
