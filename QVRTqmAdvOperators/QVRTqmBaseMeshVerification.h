#pragma once

#include "QVRDylDiag.h"
#include "QVRDylLists.h"

class QVRDylMesh;

/// Texts of the verifications made after each step of the closing and repair of base meshes.
namespace QVRTqmVerificationTexts {
constexpr char kAfterFill[] = " Verification du baseMesh apres NewDetectHolesAndFill_2 ";
constexpr char kAfterLadder[] = " Verification du baseMesh apres BasicClosedBaseMesh ";
constexpr char kAfterSharp[] = " Verification du baseMesh apres Imposition Sharp ";
constexpr char kAfterOffset[] = " Verification du baseMesh apres BasicOffset ";
constexpr char kAfterShell[] = " Verification du baseMesh apres AdvancedClosedBaseMesh ";
constexpr char kAfterUtility1[] = " Verification du baseMesh apres Call_Fill_Utility_1 ";
constexpr char kAfterUtility2[] = " Verification du baseMesh apres Call_Fill_Utility_2 ";
}  // namespace QVRTqmVerificationTexts

/// The two checks of a base mesh (QVRDylMesh::Check, then CheckValidity); the first non-zero one
/// is the mesh's diagnostic.
struct QVRTqmBaseMeshVerification {
  QVRDylDiag check = QVRDylDiag_OK;
  QVRDylDiag validity = QVRDylDiag_OK;
  QVRDylDiag Result() const { return check != QVRDylDiag_OK ? check : validity; }
};

/// Checks the mesh; under the services' print switch each non-zero result is printed as `text`,
/// the diagnostic's text and a line end.
QVRTqmBaseMeshVerification QVRTqmVerifyBaseMesh(QVRDylMesh* mesh, const char* text);
/// Runs the platform's repair of inner vertices of valence two on the mesh.
void QVRTqmRepairValenceTwo(QVRDylMesh* mesh);
/// QVRTqmVerifyBaseMesh, then the valence-two repair when CheckValidity reported such a vertex.
QVRTqmBaseMeshVerification QVRTqmVerifyAndRepairBaseMesh(QVRDylMesh* mesh, const char* text);

/// The seeds of the mesh's holes into `seeds`; true when there is a hole to close. Otherwise
/// `diag` holds the seed detection's result (0 for a closed mesh) and " modele deja fermee = "
/// with the number of seeds, "   ou  Error " and the diagnostic's text are printed under the
/// print switch. On true, " Nb de bords dans le base mesh en Input = " and the count are printed.
bool QVRTqmFindHolesToClose(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds, QVRDylDiag& diag);
/// Prints " Nb de bords dans le base mesh en Output = " and the number of holes left, when some
/// are, under the print switch.
void QVRTqmPrintHolesLeft(QVRDylMesh* mesh);
