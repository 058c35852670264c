#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFeatureLinesDetectionOperatorBase.h"

#include "QVRRawColl.h"

class QVRFyrScan;
class QVRFyrSetOfScans;
class QVRGeoFactory;
class QVRTqmMeshClusterElement;

/// Finds the sharp edges of a point-cloud polygon and chains them into scans of polygon point
/// numbers: polylines, or closed loops whose last point repeats the first. An inner edge is sharp when both the
/// normals of its two triangles and the vertex normals of their two opposite corners make an angle
/// above the sharp angle. Chains follow the sharp edges and turn by at most about 25.8 degrees
/// where a vertex has several sharp continuations.
///
/// While it runs the operator marks the sharp vertices with vertex attributes of the polygon
/// (QVRTqmMeshClusterElement); it detaches and deletes them before Run returns successfully, and
/// in its destructor otherwise. The polygon must carry no vertex attribute of its own: a vertex
/// that already has one is taken as marked.
///
/// Diagnostics (Run): 0; 1 without polygon; 51 a missing polygon, factory, set of scans or scan;
/// 50 when a one-ring query fails.
class QVRTQM_API QVRTqmDetectSharpEdgesOperator : public QVRTqmFeatureLinesDetectionOperatorBase {
public:
  /// `angle` in degrees.
  QVRTqmDetectSharpEdgesOperator(QVRFyrPolygon* polygon, double angle);

  /// A scan of closed (open) kind joins the result only with more points than this minimum
  /// (default 0).
  void SetOpenScanLengthMin(int length) { m_openScanLengthMin = length; }
  void SetClosedScanLengthMin(int length) { m_closedScanLengthMin = length; }
  /// Run then writes a report of the scans to the debug stream.
  void SetVerboseMode() { m_verbose = true; }

  /// The scans of the last successful Run (null when fewer than two sharp vertices or no chain
  /// were found) and their number. The set lives in the polygon's factory and stays there after
  /// the operator is released: the caller removes it through the factory. A later Run makes a new
  /// set and forgets this one.
  int GetSharpEdges(QVRFyrSetOfScans*& scans);

protected:
  ~QVRTqmDetectSharpEdgesOperator() override;
  QVRDylDiag RunOperator() override;

private:
  QVRDylDiag DetectSharpVertices();
  bool IsSharpEdge(int a, int b, int triangle1, int triangle2);
  QVRDylDiag BuildSharpScans();
  QVRDylDiag BuildNewScanFromPoint(int vertex, QVRGeoFactory* factory, QVRFyrScan*& scan);
  QVRDylDiag RemoveAttributes();
  void DumpResult();
  void SetPointOnSharpEdge(int vertex);
  bool IsPointOnSharpEdge(int vertex) const;
  QVRTqmMeshClusterElement* GetElement(int vertex) const;
  /// Vertex of `triangle` that is neither a nor b.
  int GetThirdVertex(int triangle, int a, int b) const;
  /// Next vertex of a chain at `current` coming from `previous`; 0 when the chain stops.
  int NextOnChain(int previous, int current, QVRDylDiag& diag);

  double m_sharpAngle;
  double m_cosine;
  int m_openScanLengthMin = 0;
  int m_closedScanLengthMin = 0;
  QVRRawCollPV m_sharpElements;
  QVRFyrSetOfScans* m_scans = nullptr;
  bool m_verbose = false;
};

/// A new operator (count 1) on the polygon; null for a null polygon. `angle` in degrees.
QVRTQM_API QVRTqmDetectSharpEdgesOperator* QVRTqmCreateDetectSharpEdgesOperator(QVRFyrPolygon* polygon, double angle);
