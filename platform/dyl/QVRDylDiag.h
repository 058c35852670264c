#pragma once

/// Diagnostic of the subdivision-object library: 0 is success, any other value a failure.
/// Values 1 to 73 are the ones the operators on base meshes return and test; values from 100 on
/// are given by the base mesh itself (refusals of its edits and defects found by its checks).
enum QVRDylDiag : int {
  QVRDylDiag_OK = 0,
  QVRDylDiag_MissingArgument = 1,        ///< a missing input (or no memory for a working map)
  QVRDylDiag_MissingMesh = 2,            ///< no mesh given
  QVRDylDiag_NullFaceArgument = 3,       ///< a null face given to a query
  QVRDylDiag_NullEdgeArgument = 4,       ///< a null edge given to a query
  QVRDylDiag_NullVertexArgument = 5,     ///< a null vertex given to a query
  QVRDylDiag_BadClustersNumber = 12,     ///< a number of clusters below 1
  QVRDylDiag_NoRegion = 16,              ///< an empty input or no region
  QVRDylDiag_OpenEdgeChain = 28,         ///< edges that should close into a loop do not
  QVRDylDiag_EdgeLenghtMin = 29,         ///< an edge shorter than QVRDylMesh::kMinEdgeLength
  QVRDylDiag_UnexpectedConfiguration = 33,
  QVRDylDiag_InvalidValenceTwoVertex = 41,  ///< an inner vertex with two edges
  QVRDylDiag_BaseMeshRefused = 42,
  QVRDylDiag_OperationFailed = 50,
  QVRDylDiag_NoMemory = 51,
  QVRDylDiag_NoMesh = 52,                ///< no mesh, or the mesh was not made
  QVRDylDiag_FaceRefused = 53,           ///< a face creation was refused, or a null face
  QVRDylDiag_NullEdge = 54,              ///< a null edge or entry
  QVRDylDiag_MissingVertex = 55,         ///< an edge or face without its vertices
  QVRDylDiag_MissingList = 62,
  QVRDylDiag_CountMismatch = 63,
  QVRDylDiag_BorderWalkBlocked = 64,     ///< a border walk cannot go on
  QVRDylDiag_CellNotFound = 66,          ///< a cell looked for (a corner on its patch) is not there
  QVRDylDiag_MissingOperator = 72,       ///< an operator the step needs was not given
  QVRDylDiag_OperatorNotCreated = 73,
  QVRDylDiag_SubdivMeshNotCreated = 75,  ///< the subdivision surface of a base mesh was not made
  QVRDylDiag_NotImplemented = 89,        ///< a requested method this build does not have

  // Refusals of the mesh's own edits (the mesh and the caller's cells are left unchanged).
  QVRDylDiag_InvalidPoint = 100,         ///< a coordinate is NaN or infinite
  QVRDylDiag_CellNotInMesh = 101,        ///< a cell that was removed or belongs to another mesh
  QVRDylDiag_TooFewEdges = 102,          ///< a face loop of fewer than three edges
  QVRDylDiag_RepeatedEdge = 103,         ///< an edge listed twice in one face loop
  QVRDylDiag_OpenLoop = 104,             ///< consecutive edges of a face loop share no vertex
  QVRDylDiag_EdgeHasTwoFaces = 105,      ///< an edge would get a third face
  QVRDylDiag_OrientationClash = 106,     ///< a neighbour face runs along a shared edge the same way
  QVRDylDiag_DegenerateEdge = 107,       ///< an edge from a vertex to itself used in a face
  QVRDylDiag_CollapseRefused = 108,      ///< the collapse would pinch the mesh or fold a face
  QVRDylDiag_AttributeExists = 109,      ///< the cell already holds an attribute of that id and key
  QVRDylDiag_AttributeNotFound = 110,    ///< the attribute is not held by the cell
  QVRDylDiag_SameMesh = 111,             ///< faces copied onto the mesh they belong to

  // Defects found by QVRDylMesh::Check.
  QVRDylDiag_DanglingReference = 120,    ///< a cell refers to a removed cell, or not back
  QVRDylDiag_InconsistentOrientation = 122,  ///< two faces run along their shared edge the same way
  QVRDylDiag_RepeatedVertexInFace = 123,     ///< a face passes twice through one vertex
};

/// Constant text of a diagnostic ("QVRDylDiag_EdgeLenghtMin", ...); "QVRDylDiag_Unknown" for a
/// value outside the enumeration. Never null.
const char* ToString(QVRDylDiag diag);
