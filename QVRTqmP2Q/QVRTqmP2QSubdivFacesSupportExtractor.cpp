/*
 * Creates the faces support extractor, choosing between two implementations by a text switch; both
 * receive the same meshes and flow families.
 */
#include "QVRTqmP2QSubdivFacesSupportExtractor.h"

#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivFacesSupportExtractorImpl.h"
#include "QVRTqmP2QSubdivFacesSupportExtractorImpl2.h"
#include "QVRTqmSwitches.h"

#include <cstring>
#include <new>

QVRTqmP2QSubdivFacesSupportExtractor* QVRTqmCreateP2QSubdivFacesSupportExtractor(
    QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh,
    const std::vector<QVRRawColldouble>* gradientFlows, const QVRRawCollint* gradientSelection,
    const std::vector<QVRRawColldouble>* isoFlows, const QVRRawCollint* isoSelection,
    const std::vector<QVRRawColldouble>* constraintFlows, const QVRRawCollint* constraintSelection) {
  // Both meshes are required, whereas the flow and selection pointers are passed on without a
  // test.
  if (!baseMesh || !polyMesh) return nullptr;
  using Family = QVRTqmP2QSubdivFacesSupportExtractorPrivate::Family;
  const Family gradient{gradientFlows, gradientSelection};
  const Family iso{isoFlows, isoSelection};
  const Family constraint{constraintFlows, constraintSelection};
  const char* choice = QVRTqmSwitchText(QVRTqmSwitchNames::kFacesSupportExtractorImpl2);
  // The comparison is exact and case-sensitive: an unset switch, "true" or "1" all select the
  // first implementation.
  if (choice && std::strcmp(choice, "TRUE") == 0) {
    QVRTqmP2QAlwaysOut() << "***** DYL_P2QSubdivFacesSupportExtractor_Use_Impl2 = TRUE, Utilisation de la nouvelle "
                              "implémentation de l'opérateur de mapping pour P2Q *****\n";
    // A failed allocation gives null instead of an exception, so callers must test the result,
    // which they receive as a raw pointer.
    return new (std::nothrow)
        QVRTqmP2QSubdivFacesSupportExtractorImpl2(configuration, baseMesh, polyMesh, gradient, iso, constraint);
  }
  return new (std::nothrow)
      QVRTqmP2QSubdivFacesSupportExtractorImpl(configuration, baseMesh, polyMesh, gradient, iso, constraint);
}
