#pragma once

#include "QVRTqmEstimateNbFacesForConversion.h"

#include <vector>

#include "QVRRawColl.h"

/// Face-count estimate on the components of one poly mesh (copied by Run, owned) or on a list of
/// poly meshes given by the caller (borrowed: the list and its meshes must outlive the object).
class QVRTQM_API QVRTqmEstimateNbFacesForConversionImp : public QVRTqmEstimateNbFacesForConversion {
public:
  QVRTqmEstimateNbFacesForConversionImp(QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh);
  /// The list holds QVRIPolyMesh pointers; null entries are components without estimate.
  QVRTqmEstimateNbFacesForConversionImp(QVRSoftwareConfiguration* configuration, QVRRawCollPV* meshes);
  ~QVRTqmEstimateNbFacesForConversionImp() override;
  const char* GetMetaClass() const override { return "QVRTqmEstimateNbFacesForConversionImp"; }

  void setversion(int version) override { m_version = version; }
  int Run() override;
  int GetNumberOfTotalFaces() override;
  int GetNbComponents() override { return m_nbComponents; }
  void GetPolymeshAndNbFaces(int i, QVRIPolyMesh*& mesh, int& faces) override;
  void GetPolymesh(int i, int& faces) override;

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  QVRIPolyMesh* Component(int i) const;
  void ReleaseComponents();
  int EstimateVersion1(QVRIPolyMesh* mesh) const;
  int EstimateVersion2(QVRIPolyMesh* mesh) const;
  void Scale();

  QVRIPolyMesh* m_input = nullptr;
  QVRRawCollPV* m_components = nullptr;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  bool m_ownsComponents = false;
  int m_nbComponents = 0;
  int m_nbSmallComponents = 0;
  std::vector<int> m_faces;
  std::vector<double> m_ratios;
  int m_triangleLimit = 100000;
  int m_version = 1;
};
