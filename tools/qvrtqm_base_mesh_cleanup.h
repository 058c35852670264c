#pragma once

// Local clean-up of a base mesh towards regular valences, as `convert --by-regions` and the road of
// meshes with borders run it.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "QVRDylMesh.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"

class QVRFyrPolygon;

/// The key of the edge between corners a and b in CreaseEdges: the lower index in the upper half.
inline uint64_t EdgeKeyOf(int a, int b) { return (uint64_t(a < b ? a : b) << 32) | uint32_t(a < b ? b : a); }

/// Edges of the mesh whose faces meet at more than 30 degrees, or that do not lie between exactly
/// two faces (borders among them).
std::unordered_set<uint64_t> CreaseEdges(const QVRObjFile& obj);

/// Local clean-up of the base mesh towards regular valences (QVRQuadCleanup: diagonal collapses,
/// doublets, new cuts of two faces into two quads, singular-pair moves). Vertices on a crease or a
/// border stay (those on one crease line or border kOnLine, those where creases end or meet
/// kOnCorner); the valence a border vertex is held to follows the turn of its corner. A face other
/// than a quad changes only when a cut makes two quads of it and a neighbour, or, a triangle, when
/// it moves across a neighbouring quad (corners within 30 to 150 degrees). The cleaned mesh
/// replaces `ioMesh` only when it is valid, of the same topology and no farther from the polygon
/// (`far`: the mesh's distance from it, measured here when negative). `pairDepth`: how many changes
/// of no gain a pair move may chain (0: the clean-up's own). `relax`: a change refused as the points
/// are is tried again with the free corners of its faces moved towards their neighbours on the
/// polygon. Returns the line that says what was kept (empty when the mesh could not be read).
std::string CleanUpBaseMesh(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, double far = -1.0,
                            int pairDepth = 0, bool relax = false);

/// Moves of the triangles of a base mesh towards fewer irregular inner vertices (valence other than
/// 4): a triangle and a quad beside it cut again into a quad and a triangle along another diagonal,
/// two triangles beside each other made one quad, or a move of no gain followed by one through a
/// face it made. A move is kept only when it leaves fewer irregular inner vertices (or as many and
/// less valence deviation), no more valence deviation (border vertices held to the valence of
/// their corner's turn) and no vertex farther off; when its faces keep their corners within 30 to
/// 150 degrees or no farther outside than before and turn less than 60 degrees, the inner vertices
/// off creases round it relaxed onto the polygon where the corners need it; and when the mesh stays
/// valid, of the same topology and no farther from the polygon than `far` (the mesh's own distance
/// when negative).
/// Returns the line that says what was kept (empty when the mesh could not be read).
std::string MoveTriangles(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, double far = -1.0);
