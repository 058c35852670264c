#pragma once

#include "QVRDylDiag.h"
#include "QVRDylLists.h"

/// Orders the edges of `in` into one chain in `out` (emptied first), each edge meeting the next.
/// The chain is grown from in[1], first from the end of in[1] that meets in[2] (its end vertex
/// when in[2] does not meet it), then backwards from its other end; so it starts with in[1] when
/// the edges close into a loop or in[1] ends the chain. Two edges meet at a shared vertex, or
/// failing that at vertices whose positions lie within `tolerance`; the earliest listed edge is
/// taken first. `closed` is 1 when the chain comes back to its start, else 0. The edges themselves
/// are not changed. Returns 0; 54 for an empty list or a null entry, 55 for an edge without both
/// ends (`out` empty on these), 28 when the edges do not form a single chain (`out` then holds the
/// chain through in[1]).
QVRDylDiag OrdonneEdges(const QVRListPtrQVRDylEdge& in, QVRListPtrQVRDylEdge& out, int& closed, double tolerance);
