#pragma once

#include "QVRTqmExport.h"

#include "QVRPWXVirtual.h"

class QVRIPolyMesh;
class QVRSoftwareConfiguration;

/// Estimate, before a conversion to quads, of the number of faces each connected component of a
/// poly mesh should get: a count per component from its area, mean edge length, genus and
/// functional border loops, scaled by the component's share of the whole's bounding-box
/// diagonal and kept within 64 .. 40000 times that share.
///   QVRTqmEstimateNbFacesForConversion* estimate = QVRCreateEstimateNbFacesForConversion(nullptr, mesh);
///   if (estimate && estimate->Run() == 0) total = estimate->GetNumberOfTotalFaces();
///   delete estimate;
class QVRTQM_API QVRTqmEstimateNbFacesForConversion : public QVRPWXVirtual {
public:
  QVRTqmEstimateNbFacesForConversion() = default;
  QVRTqmEstimateNbFacesForConversion(const QVRTqmEstimateNbFacesForConversion&) = delete;
  QVRTqmEstimateNbFacesForConversion& operator=(const QVRTqmEstimateNbFacesForConversion&) = delete;
  ~QVRTqmEstimateNbFacesForConversion() override;
  const char* GetMetaClass() const override { return "QVRTqmEstimateNbFacesForConversion"; }

  /// 1 (default): area and edge-length estimate; any other value: estimate by genus and loops.
  virtual void setversion(int version) = 0;
  /// 0 on success; 1 without mesh nor list, or for a mesh without component.
  virtual int Run() = 0;
  /// Sum of the face counts; -1 when there is no component (before Run, say).
  virtual int GetNumberOfTotalFaces() = 0;
  virtual int GetNbComponents() = 0;
  /// Count of component i (1-based) and a new copy of it that the caller releases; -1 and null
  /// outside 1 .. GetNbComponents().
  virtual void GetPolymeshAndNbFaces(int i, QVRIPolyMesh*& mesh, int& faces) = 0;
  /// Count of component i (1-based); -1 outside 1 .. GetNbComponents(). Returns no mesh.
  virtual void GetPolymesh(int i, int& faces) = 0;
};

/// A new estimate on the components of a mesh (borrowed: it must outlive the object); the
/// configuration is kept, nothing depends on it. Null when memory runs out. The caller deletes it.
QVRTQM_API QVRTqmEstimateNbFacesForConversion* QVRCreateEstimateNbFacesForConversion(
    QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh);
