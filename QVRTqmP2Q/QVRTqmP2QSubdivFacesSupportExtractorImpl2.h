/*
 * Declares the extraction variant whose split step goes through a curve network and a merge. Run
 * delegates to RunSteps in the base class, which reaches SplitPolyMesh and the intersection points
 * through the virtual functions overridden here. The merge operator is the only state added to the
 * base class.
 */
#pragma once

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

class QVRPolyMergeNetworkMeshesOperator;

/// Faces-support extractor that builds a curve network from the flows and takes the merged
/// network mesh as its working mesh.
class QVRTqmP2QSubdivFacesSupportExtractorImpl2 : public QVRTqmP2QSubdivFacesSupportExtractorPrivate {
public:
  QVRTqmP2QSubdivFacesSupportExtractorImpl2(QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh,
                                            QVRIPolyMesh* polyMesh, Family gradient, Family iso, Family constraint);
  // Defined where the merge operator's full type is known: it is only forward-declared here, and
  // unique_ptr cannot delete an incomplete type.
  ~QVRTqmP2QSubdivFacesSupportExtractorImpl2() override;

  QVRDylDiag Run() override { return RunSteps(); }

protected:
  const char* ClassName() const override { return "QVRTqmP2QSubdivFacesSupportExtractorImpl2"; }
  QVRDylDiag SplitPolyMesh() override;
  const QVRRawCollint* GetIntersectionPoints() const override;
  bool HasSplitOperator() const override { return m_merge != nullptr; }
  void DeleteSplitOperator() override;
  double GetMatchingSquareTolerance() const override { return 1e-5; }
  bool UsesProjectionTolerance() const override { return false; }
  bool ReportsFacesWithoutDomain() const override { return true; }
  std::unique_ptr<QVRParamOperator> NewParamOperator(const int* triangles, const int* neighbours,
                                                      const double* coordinates, int triangleCount,
                                                      int vertexCount) const override;

private:
  // Set by SplitPolyMesh and emptied by DeleteSplitOperator; HasSplitOperator is true just between
  // the two.
  std::unique_ptr<QVRPolyMergeNetworkMeshesOperator> m_merge;
};
