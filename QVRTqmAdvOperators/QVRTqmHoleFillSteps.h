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

/// One face on the loop, made to run the way of the faces round it: a border loop comes in the
/// order its walk met it, and is taken backwards when the face on its first edge runs that edge
/// the same way. Null when the mesh refuses the face.
QVRDylFace* QVRTqmCreateFaceOnLoop(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& loop);

/// FillOneHole (`sharpRetry` false) or FillOneHole_2 (true) of the services: the hole of `border`,
/// closed by one face up to four edges, else by the fill operator, with the sharp retry of a
/// refused fill for FillOneHole_2 (which reads the tolerance first and sets it on the operator
/// only when one is given, and prints " basic fill error " only under the print switch).
QVRDylDiag QVRTqmFillOneBaseMeshHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh,
                             unsigned char& filled, QVRListPtrQVRDylVertex& newVertices,
                             QVRSoftwareConfiguration* configuration, bool sharpRetry);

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

  /// Clears `filled` and the new-vertex list and runs the passes. Returns 0 (also for a closed
  /// mesh), 52 for a null mesh, or the first failure that stops the driver.
  QVRDylDiag Run(QVRDylMesh* mesh) const;

private:
  void MarkVisited(const QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop, QVRMapOfPtrToInt& visited) const;
  QVRDylDiag FillHole(QVRDylMesh* mesh, QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop, int& failures) const;
};

/// The driver of the hole fills given a configuration: one one-hole filler per hole. Returns 0,
/// 52 for a null mesh.
QVRDylDiag QVRTqmFillHolesWithFillers(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                      QVRDylMesh* mesh, bool trySharp, QVRMapOfPtrToInt* callerEdges,
                                      unsigned char& filled, QVRListPtrQVRDylVertex* newVertices);
