/*
 * Runs a mesh's two checks, the valence-two repair that the second check can call for, and the
 * hole counts printed before and after closing. Diagnostics are returned to the caller whether or
 * not anything is printed, because the services' output may be null and is tested before each use.
 */
#include "QVRTqmBaseMeshVerification.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRJoxFixInternalValence2Operator.h"

#include <memory>

QVRTqmBaseMeshVerification QVRTqmVerifyBaseMesh(QVRDylMesh* mesh, const char* text) {
  QVRTqmBaseMeshVerification v;
  v.check = mesh->Check();
  v.validity = mesh->CheckValidity();
  if (QVRPWXOutput* out = QVRTqmServicesOut()) {
    if (v.check != QVRDylDiag_OK) *out << text << ToString(v.check) << "\n";
    if (v.validity != QVRDylDiag_OK) *out << text << ToString(v.validity) << "\n";
  }
  return v;
}

void QVRTqmRepairValenceTwo(QVRDylMesh* mesh) {
  std::unique_ptr<QVRJoxFixInternalValence2Operator> repair(QVRJoxCreateFixInternalValence2Operator(mesh, nullptr));
  // The repair's own status is dropped here, so a caller learns its effect only by checking the
  // mesh again.
  if (repair) QVRTqmGuardedCall(1, [&] { return static_cast<int>(repair->Run()); });
}

QVRTqmBaseMeshVerification QVRTqmVerifyAndRepairBaseMesh(QVRDylMesh* mesh, const char* text) {
  // The result is taken before the repair, so the caller still receives InvalidValenceTwoVertex
  // even when the repair has just run.
  const QVRTqmBaseMeshVerification v = QVRTqmVerifyBaseMesh(mesh, text);
  if (v.validity == QVRDylDiag_InvalidValenceTwoVertex) QVRTqmRepairValenceTwo(mesh);
  return v;
}

bool QVRTqmFindHolesToClose(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds, QVRDylDiag& diag) {
  int longest = 0;
  diag = QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
  QVRPWXOutput* out = QVRTqmServicesOut();
  // A failed detection and an already closed mesh share this exit; `diag` tells them apart.
  if (diag != QVRDylDiag_OK || seeds.IsEmpty()) {
    if (out) *out << " modele deja fermee = " << seeds.Size() << "   ou  Error " << ToString(diag) << "\n";
    return false;
  }
  if (out) *out << " Nb de bords dans le base mesh en Input = " << seeds.Size() << "\n";
  return true;
}

void QVRTqmPrintHolesLeft(QVRDylMesh* mesh) {
  QVRPWXOutput* out = QVRTqmServicesOut();
  if (!out) return;
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
  if (!seeds.IsEmpty()) *out << " Nb de bords dans le base mesh en Output = " << seeds.Size() << "\n";
}
