/*
 * Specialises the shared faces-support extraction for a trim operator that this class owns. Run
 * hands control to RunSteps of the base class, which calls back into the overrides here:
 * SplitPolyMesh makes the cut, and the mapping-domain step then needs HasSplitOperator to hold and
 * reads GetIntersectionPoints.
 */
#pragma once

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

class QVRPolyTrimOper;

/// Faces-support extractor that cuts the working mesh in place with the platform's trim operator.
class QVRTqmP2QSubdivFacesSupportExtractorImpl : public QVRTqmP2QSubdivFacesSupportExtractorPrivate {
public:
  QVRTqmP2QSubdivFacesSupportExtractorImpl(QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh,
                                           QVRIPolyMesh* polyMesh, Family gradient, Family iso, Family constraint);
  // Only declared here because QVRPolyTrimOper is an incomplete type at this point, and the
  // unique_ptr member needs the full type to delete it.
  ~QVRTqmP2QSubdivFacesSupportExtractorImpl() override;

  QVRDylDiag Run() override { return RunSteps(); }

protected:
  const char* ClassName() const override { return "QVRTqmP2QSubdivFacesSupportExtractorImpl"; }
  QVRDylDiag SplitPolyMesh() override;
  const QVRRawCollint* GetIntersectionPoints() const override;
  bool HasSplitOperator() const override { return m_trim != nullptr; }
  void DeleteSplitOperator() override;
  double GetMatchingSquareTolerance() const override { return 1.5e-6; }
  bool UsesProjectionTolerance() const override { return true; }
  bool ReportsFacesWithoutDomain() const override { return false; }
  std::unique_ptr<QVRParamOperator> NewParamOperator(const int* triangles, const int* neighbours,
                                                      const double* coordinates, int triangleCount,
                                                      int vertexCount) const override;

private:
  std::unique_ptr<QVRPolyTrimOper> m_trim;
};
