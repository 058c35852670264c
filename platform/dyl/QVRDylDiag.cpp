/*
 * Maps each diagnostic to a text equal to its enumerator's name, for messages such as those
 * QVRDylMesh::Refuse prints.
 */
#include "QVRDylDiag.h"

// The results are string literals: they live as long as the program, need no freeing and can be
// kept by the caller.
const char* ToString(QVRDylDiag diag) {
  // The switch has no default label, so a compiler that warns about unhandled enumerators can
  // point out a new diagnostic that has no text here.
  switch (diag) {
    case QVRDylDiag_OK: return "QVRDylDiag_OK";
    case QVRDylDiag_MissingArgument: return "QVRDylDiag_MissingArgument";
    case QVRDylDiag_MissingMesh: return "QVRDylDiag_MissingMesh";
    case QVRDylDiag_NullFaceArgument: return "QVRDylDiag_NullFaceArgument";
    // Several conditions have both a query code and an operation code: a null edge is 4 here and
    // 54 as QVRDylDiag_NullEdge. Their texts differ, so a message tells which one was returned.
    case QVRDylDiag_NullEdgeArgument: return "QVRDylDiag_NullEdgeArgument";
    case QVRDylDiag_NullVertexArgument: return "QVRDylDiag_NullVertexArgument";
    case QVRDylDiag_BadClustersNumber: return "QVRDylDiag_BadClustersNumber";
    case QVRDylDiag_NoRegion: return "QVRDylDiag_NoRegion";
    case QVRDylDiag_OpenEdgeChain: return "QVRDylDiag_OpenEdgeChain";
    case QVRDylDiag_EdgeLenghtMin: return "QVRDylDiag_EdgeLenghtMin";
    case QVRDylDiag_UnexpectedConfiguration: return "QVRDylDiag_UnexpectedConfiguration";
    case QVRDylDiag_InvalidValenceTwoVertex: return "QVRDylDiag_InvalidValenceTwoVertex";
    case QVRDylDiag_BaseMeshRefused: return "QVRDylDiag_BaseMeshRefused";
    case QVRDylDiag_OperationFailed: return "QVRDylDiag_OperationFailed";
    case QVRDylDiag_NoMemory: return "QVRDylDiag_NoMemory";
    case QVRDylDiag_NoMesh: return "QVRDylDiag_NoMesh";
    case QVRDylDiag_FaceRefused: return "QVRDylDiag_FaceRefused";
    case QVRDylDiag_NullEdge: return "QVRDylDiag_NullEdge";
    case QVRDylDiag_MissingVertex: return "QVRDylDiag_MissingVertex";
    case QVRDylDiag_MissingList: return "QVRDylDiag_MissingList";
    case QVRDylDiag_CountMismatch: return "QVRDylDiag_CountMismatch";
    case QVRDylDiag_BorderWalkBlocked: return "QVRDylDiag_BorderWalkBlocked";
    case QVRDylDiag_CellNotFound: return "QVRDylDiag_CellNotFound";
    case QVRDylDiag_MissingOperator: return "QVRDylDiag_MissingOperator";
    case QVRDylDiag_OperatorNotCreated: return "QVRDylDiag_OperatorNotCreated";
    case QVRDylDiag_SubdivMeshNotCreated: return "QVRDylDiag_SubdivMeshNotCreated";
    case QVRDylDiag_NotImplemented: return "QVRDylDiag_NotImplemented";
    // From here on the values start at 100 and come from the mesh itself; CreateVertex, for one,
    // gives this diagnostic for a point that is not finite.
    case QVRDylDiag_InvalidPoint: return "QVRDylDiag_InvalidPoint";
    case QVRDylDiag_CellNotInMesh: return "QVRDylDiag_CellNotInMesh";
    case QVRDylDiag_TooFewEdges: return "QVRDylDiag_TooFewEdges";
    case QVRDylDiag_RepeatedEdge: return "QVRDylDiag_RepeatedEdge";
    case QVRDylDiag_OpenLoop: return "QVRDylDiag_OpenLoop";
    case QVRDylDiag_EdgeHasTwoFaces: return "QVRDylDiag_EdgeHasTwoFaces";
    case QVRDylDiag_OrientationClash: return "QVRDylDiag_OrientationClash";
    case QVRDylDiag_DegenerateEdge: return "QVRDylDiag_DegenerateEdge";
    case QVRDylDiag_CollapseRefused: return "QVRDylDiag_CollapseRefused";
    case QVRDylDiag_AttributeExists: return "QVRDylDiag_AttributeExists";
    case QVRDylDiag_AttributeNotFound: return "QVRDylDiag_AttributeNotFound";
    case QVRDylDiag_SameMesh: return "QVRDylDiag_SameMesh";
    case QVRDylDiag_DanglingReference: return "QVRDylDiag_DanglingReference";
    case QVRDylDiag_InconsistentOrientation: return "QVRDylDiag_InconsistentOrientation";
    case QVRDylDiag_RepeatedVertexInFace: return "QVRDylDiag_RepeatedVertexInFace";
  }
  // Reached by a value that matches no case. The enumeration has int as its fixed underlying type,
  // so a cast such as static_cast<QVRDylDiag>(6) is a valid value and ends here.
  return "QVRDylDiag_Unknown";
}
