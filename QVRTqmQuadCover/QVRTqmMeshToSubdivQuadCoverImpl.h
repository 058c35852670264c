/*
 * Holds the state of one quad-cover run in a single object. The private steps pass their results
 * on through the members, in the order RunSteps calls them, and the public getters hand out
 * pointers to the same storage without copying it, except for the result polygon, which is built
 * on request. A caller sets the options, calls Run once and then reads the results while the
 * object still exists.
 */
#pragma once

#include "QVRTqmMeshToSubdivQuadCover.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmQuadCoverEdge.h"
#include "QVRTqmQuadCoverTools.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRSoftwareConfiguration.h"

#include <vector>

/// The quad-cover operator. Run works on the input mesh, or on a decimated copy above 40000
/// triangles; every intermediate result is kept for the getters.
class QVRTqmMeshToSubdivQuadCoverImpl final : public QVRTqmMeshToSubdivQuadCover {
public:
  QVRTqmMeshToSubdivQuadCoverImpl(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
  QVRTqmMeshToSubdivQuadCoverImpl(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                  QVRIPolyMesh* mesh);
  ~QVRTqmMeshToSubdivQuadCoverImpl() override;
  // The destructor removes the factory polygons, so a copy sharing the pointers would remove them
  // twice.
  QVRTqmMeshToSubdivQuadCoverImpl(const QVRTqmMeshToSubdivQuadCoverImpl&) = delete;
  QVRTqmMeshToSubdivQuadCoverImpl& operator=(const QVRTqmMeshToSubdivQuadCoverImpl&) = delete;

  // Takes effect only if called before Run. Both branch lists are then emptied as soon as they are
  // computed, so the cut graph gets no branch vertices.
  void SetIgnoreBranchPoints() override { m_ignoreBranchPoints = true; }
  int Run() override;
  void GetVertexFrames(int set, int& count, QVRMathVector*& directions1, QVRMathVector*& directions2,
                       QVRMathPoint*& points) override;
  void GetTriangleFrames(int set, int& count, QVRMathVector*& directions1, QVRMathVector*& directions2,
                         QVRMathPoint*& centres) override;
  void GetBranchPoints(int set, int& count, QVRMathPoint*& points) override;
  void GetTreeSegments(int& count, QVRMathPoint*& points) override;
  void GetCutGraphSegments(int& count, QVRMathPoint*& points) override;
  void GetCutPrimalSegments(int& count, QVRMathPoint*& points) override;
  // Gives the same polygon at each call, still owned by the operator and removed with it. It is
  // null before Run and after a failed one.
  void GetTemplatePolygon(QVRFyrPolygon*& polygon) override { polygon = m_templatePolygon; }
  void GetResultPolygon(QVRFyrPolygon*& polygon) override;
  void GetParameterCoordinatesAndCount(int set, int coordinate, int& count, double*& values, int& extra) override;
  void GetParameterCoordinates(int set, int coordinate, int& count, double*& values) override;
  void GetTransitionArrays(int set, int& count, int*& first, int*& second) override;
  void GetTransitionData(int& count, int*& a, int*& b, int*& c) override;
  void GetTransitionPoints(int set, double*& values, int& count, QVRMathPoint*& points) override;
  double GetMeanBarLength() override { return m_meanBarLength; }

private:
  int RunSteps();
  void ClearOutputs();
  bool CheckInput() const;
  bool Decimate();
  bool OrientWorkingCopy();
  bool TemplateIsOneDiscPerComponent();
  void ComputeMeanBarLength();
  int ComputeFields(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2);
  void SmoothField(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2,
                   const std::vector<QVRMathVector>& TD1, const std::vector<QVRMathVector>& TD2,
                   const std::vector<double>& W1, const std::vector<double>& W2);
  int CutAndSolve(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2);
  int ParameterDomain(const QVRTqmListOfEdge& cut, const QVRTqmListOfVertex& holes, std::vector<QVRMathVector>& S1,
                      std::vector<QVRMathVector>& S2);
  void BranchPoints(const std::vector<QVRMathVector>& d1, const std::vector<QVRMathVector>& d2,
                    QVRRawCollint& out) const;
  // The polygon belongs to the factory; whoever stores the pointer must see to its removal.
  QVRFyrPolygon* CopyToPolygon(QVRIPolyMesh* mesh) const;
  std::vector<QVRMathPoint> Positions(const QVRRawCollint& vertices) const;

  // May be null: CopyToPolygon then returns null, and a mesh that needs turning or decimating is
  // refused.
  QVRGeoFactory* m_factory;
  QVRIPolyMesh* m_mesh;                         // input, borrowed
  QVRTqmRefHolder<QVRIPolyMesh> m_decimated;    // working mesh when decimated or re-oriented
  // Points to m_mesh or to the mesh held by m_decimated, without owning it. It is null before and
  // after Run.
  QVRIPolyMesh* m_work = nullptr;               // the mesh the steps run on
  // Polygons of the factory, removed through it by the destructor.
  QVRFyrPolygon* m_polygon = nullptr;
  QVRFyrPolygon* m_templatePolygon = nullptr;
  // Names the newest copy made by GetResultPolygon, or null if none was asked for.
  QVRFyrPolygon* m_resultPolygon = nullptr;
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  int m_level = 0;
  bool m_ignoreBranchPoints = false;
  // Set once the input is accepted, whether or not the steps then succeed.
  bool m_ran = false;
  double m_tolerance = 0.0;
  double m_meanBarLength = 0.0;

  // Vertex arrays hold vertex v at index v - 1 and triangle arrays triangle t at t - 1, in the
  // numbering of the working mesh. After decimation these are not the numbers of the input.
  std::vector<QVRMathPoint> m_vertexPoints;
  std::vector<QVRMathVector> m_vertexDirections1, m_vertexDirections2;
  std::vector<QVRMathVector> m_triangleNormals;
  std::vector<QVRMathPoint> m_triangleCentres;
  std::vector<QVRMathVector> m_triangleDirections1, m_triangleDirections2;
  std::vector<QVRMathVector> m_smoothedDirections1, m_smoothedDirections2;
  // B is filled before smoothing and A after it, then A is overwritten with the terminals of the
  // cut graph.
  std::vector<QVRMathPoint> m_branchPointsB, m_branchPointsA;
  // Vertex numbers, not positions, so they mean something only together with the working mesh.
  QVRRawCollint m_branchList;
  // Flat lists of end points, two in a row for each edge.
  std::vector<QVRMathPoint> m_treeSegments, m_cutGraphSegments, m_cutPrimalSegments;
  QVRTqmRefHolder<QVRIPolyMesh> m_templateMesh, m_paramMesh;
  // One entry per vertex of m_paramMesh; both are empty when there is no accepted solution.
  std::vector<double> m_u, m_v;
  double m_uMax = 0.0, m_vMax = 0.0, m_uMin = 0.0, m_vMin = 0.0;
};
