#pragma once

// Local clean-up of a base mesh towards regular valences, as `convert --by-regions` and the road of
// meshes with borders run it.

#include <string>

#include "QVRDylMesh.h"
#include "QVRRefHolder.h"

class QVRFyrPolygon;

/// Local clean-up of the base mesh towards regular valences (QVRQuadCleanup: diagonal collapses,
/// doublets, new cuts of two faces into two quads, singular-pair moves). Border edges and vertices
/// on a crease stay (those on one crease line or border kOnLine, those where creases end or meet
/// kOnCorner); the valence a border vertex is held to follows the turn of its corner. A face other
/// than a quad changes only when a cut makes two quads of it and a neighbour. The cleaned mesh
/// replaces `ioMesh` only when it is valid, of the same topology and no farther from the polygon.
/// Returns the line that says what was kept (empty when the mesh could not be read).
std::string CleanUpBaseMesh(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh);
