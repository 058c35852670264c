#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

#include <memory>
#include <vector>

class QVRFyrPolygon;
class QVRFyrScan;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRPolyGeoUtil;
class QVRPolyTopoUtil;
class QVRTqmMGOEdgeEvaluator;
class QVRTqmPointOnGeodesic;

/// Shortest path along the edges of a triangle mesh between two vertices (Dijkstra, step lengths
/// from an edge evaluator; by default the distance between the two vertex positions), and on
/// request its straightening into a geodesic polyline whose points lie on mesh vertices and edges.
/// Vertex numbers are the mesh's (1-based).
///
/// For further ends from the same start call SetEndExtremity and Run again: the search goes on
/// where it stopped, and an end it has already settled costs nothing. SetStartExtremity discards
/// that state at the next Run.
///
/// Diagnostics: 1 no mesh or polygon at construction; 50 no path between the vertices, a failing
/// neighbour query or a step of the straightening that cannot be done; 51 no poly-mesh view of the
/// polygon or a missing mesh, array, heap, point or scan; 63 fewer than 2 points or path vertices,
/// or a one-ring that cannot be completed; 66 a start or end that is not a vertex of the mesh.
/// Nothing clears a diagnostic: once a run failed, every later Run returns that failure at once,
/// path and length left as they were. Each failure writes one line on the debug stream.
class QVRTQM_API QVRTqmMeshGeodesicOperator {
public:
  /// Holds one reference on the mesh and on the evaluator (a null evaluator is replaced by the
  /// default one). The factory (borrowed) makes the scans. A null mesh gives diagnostic 1.
  QVRTqmMeshGeodesicOperator(QVRGeoFactory* factory, QVRIPolyMesh* mesh, QVRTqmMGOEdgeEvaluator* evaluator);
  /// The same on the polygon's poly-mesh view (diagnostic 51 when it has none, 1 for a null
  /// polygon). Opens an access session on the polygon when none is open and leaves it open.
  QVRTqmMeshGeodesicOperator(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRTqmMGOEdgeEvaluator* evaluator);
  /// Releases the mesh and the evaluator. Scans made stay in the factory.
  virtual ~QVRTqmMeshGeodesicOperator();
  QVRTqmMeshGeodesicOperator(const QVRTqmMeshGeodesicOperator&) = delete;
  QVRTqmMeshGeodesicOperator& operator=(const QVRTqmMeshGeodesicOperator&) = delete;

  void SetStartExtremity(int vertex);
  void SetEndExtremity(int vertex);
  /// Run also straightens the path into a geodesic and makes its scan.
  void SetComputeGeodesic() { m_computeGeodesic = 1; }
  /// Run makes a scan of the edge path even without straightening.
  void SetForceScanCreation() { m_forceScan = 1; }
  void SetVerbose() { m_verbose = 1; }

  QVRDylDiag Run();

  /// Vertices of the last path, start first (the same list object on every call); the length is
  /// written when the pointer is not null.
  const QVRRawCollint& GetShortestPath(double* length);
  /// Length of the last path: the sum of its step lengths, or the polyline length of its scan when
  /// one was made; -1.0 after a fresh search that found nothing.
  double GetShortestPathLength() const { return m_pathLength; }
  /// Scan of the last run (null when none was made; it stays in the factory, the caller removes
  /// it) and the length.
  QVRFyrScan* GetGeodesic(double* length);

private:
  struct HeapEntry {
    int vertex;
    double distance;
  };
  using PointList = std::vector<QVRTqmPointOnGeodesic*>;

  QVRDylDiag InitOperator();
  QVRDylDiag ComputeShortestPath();
  QVRDylDiag UpdateDistancesAroundVertex(int vertex);
  void Relax(int from, int to, bool diagonal);
  QVRDylDiag RunComputeGeodesic();
  QVRDylDiag CreatePointsOnGeodesic();
  QVRDylDiag CorrectGeodesic();
  QVRDylDiag CorrectPointOnEdge(QVRTqmPointOnGeodesic* point, int position, double* error);
  QVRDylDiag CorrectPointOnVertex(QVRTqmPointOnGeodesic* point, int position, PointList& newPoints, double* error);
  QVRDylDiag GetOneRing(int vertex, QVRRawCollint& ringVertices, QVRRawCollint& ringTriangles, unsigned char& open);
  QVRDylDiag GetOneRing4OpenVertex(int vertex, QVRRawCollint& ringVertices, QVRRawCollint& ringTriangles,
                                   unsigned char& open);
  QVRDylDiag CreateGeodesicScan();
  void RemovePointsOnGeodesic();
  void RemoveNullPoints();
  double GetDistance(int vertex1, int vertex2);
  void HeapPush(int vertex, double distance);
  void HeapPop();

  QVRDylDiag m_diag = QVRDylDiag_OK;
  QVRGeoFactory* m_factory;
  QVRRefHolder<QVRIPolyMesh> m_mesh;
  int m_start = -1;
  int m_end = -1;
  QVRRefHolder<QVRTqmMGOEdgeEvaluator> m_evaluator;
  unsigned char m_searchReady = 0;
  unsigned char m_computeGeodesic = 0;
  unsigned char m_verbose = 0;
  unsigned char m_forceScan = 0;
  QVRRawCollint m_path;
  double m_pathLength = -1.0;
  QVRFyrScan* m_scan = nullptr;
  std::unique_ptr<QVRPolyTopoUtil> m_topoUtil;
  std::unique_ptr<QVRPolyGeoUtil> m_geoUtil;
  int m_nbVertices = 0;
  std::vector<int> m_predecessors;
  std::vector<double> m_distances;
  std::vector<HeapEntry> m_heap;
  std::vector<unsigned char> m_states;
  PointList m_points;
};
