#pragma once

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRHTable.h"

class QVRDylEdge;
class QVRDylFace;
class QVRDylVertex;
class QVRDylMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

// Steps shared by the hole-filling services of base meshes.

/// The confusion length of the tolerance, or of the default tolerance without one; an invalid
/// tolerance is reported first.
double QVRTqmConfusionLength(const QVRTolerance* tolerance);

/// The first non-null edge of the list with a missing face whose two ends are both in `border`;
/// null when none.
QVRDylEdge* QVRTqmFindHoleSeed(const QVRListPtrQVRDylEdge& edges, const QVRMapOfPtrToInt& border);

/// The hole of FillOneHole: its seed (QVRTqmFindHoleSeed over the mesh's edge list) and the border
/// loop walked from it. Returns 0, 62 without edge list, 54 for an empty list or no seed, or the
/// walk's failure.
QVRDylDiag QVRTqmFindHoleLoop(QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, QVRDylEdge*& seed,
                              QVRListPtrQVRDylEdge& loop);

/// One face on the loop, made to run the way of the faces round it: a border loop comes in the
/// order its walk met it, and is taken backwards when the face on its first edge runs that edge
/// the same way. Null when the mesh refuses the face.
QVRDylFace* QVRTqmCreateFaceOnLoop(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& loop);

/// Closes the loop by one face (QVRTqmCreateFaceOnLoop). Returns 0, 53 when the face is refused, 52 when the mesh check
/// then fails (" basic fill error " and the number of edges printed always when `alwaysPrint`,
/// else under the print switch; nothing printed when `quiet`).
QVRDylDiag QVRTqmCloseWithOneFace(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, bool alwaysPrint, bool quiet);

/// How the fill operator is set up for one run.
struct QVRTqmFillOperatorSetup {
  const QVRSoftwareConfiguration* configuration = nullptr;  // levels the operator when given
  const char* context = "";                                 // context text of the level
  const QVRTolerance* tolerance = nullptr;
  bool setTolerance = true;  // set the tolerance, even a null one
  int mode = 0;
};

/// Runs the platform's fill operator once on the hole of `seed` (walked from the seed). Returns
/// 0 when the hole was filled, with the new vertices appended to `newVertices` when given; -1 when
/// the operator could not be made; any other value is the operator's refusal (mesh unchanged).
int QVRTqmRunFillOperator(QVRDylMesh* mesh, QVRDylEdge* seed, const QVRTqmFillOperatorSetup& setup,
                          QVRListPtrQVRDylVertex* newVertices);

/// The sharp retry after a refused fill: the operator in sharp mode on the loop's edges; after a
/// sharp fill the former border edges (inner edges now, found by their midpoints within the
/// confusion length) get the value 0 and `filled` becomes 1 when the mesh check passes. Returns 0
/// (also when the sharp fill is refused, `filled` untouched), 50 when the operator cannot be made,
/// 62 when the mesh gives no edge list.
QVRDylDiag QVRTqmSharpRetry(QVRDylMesh* mesh, QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop, double confusion,
                            unsigned char& filled);

/// The pass driver of the configuration-free hole fills.
struct QVRTqmPassFill {
  const QVRTolerance* tolerance = nullptr;
  int maximumPasses = 0;
  bool sharpRetry = false;        // the _2 family: retry refused fills in sharp mode
  bool toleranceAlways = true;    // set the tolerance on the operator even when null
  int firstMode = 0;              // operator mode of the first fill of each hole
  QVRMapOfPtrToInt* callerEdges = nullptr;  // the edge-map variant's map
  bool edgeMapVariant = false;
  QVRListPtrQVRDylVertex* newVertices = nullptr;
  unsigned char* filled = nullptr;

  /// Runs the passes. Returns 0, or the first failure that stops the driver.
  QVRDylDiag Run(QVRDylMesh* mesh) const;
};

/// The driver of the hole fills given a configuration: one one-hole filler per hole. Returns 0,
/// 52 for a null mesh.
QVRDylDiag QVRTqmFillHolesWithFillers(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                      QVRDylMesh* mesh, bool trySharp, QVRMapOfPtrToInt* callerEdges,
                                      unsigned char& filled, QVRListPtrQVRDylVertex* newVertices);
