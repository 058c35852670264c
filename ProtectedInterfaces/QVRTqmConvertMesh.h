#pragma once

#include <memory>

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRDylMesh;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRKyvSubdivisionMappingOperator;
class QVRMathPoint;
class QVRSoftwareConfiguration;
class QVRTqmConvertMeshImp;

/// Border-driven conversion of a point-cloud polygon into a quad-dominant subdivision base mesh:
/// the borders of the polygon give the constraints of the polygon-to-quad conversion.
///   QVRTqmConvertMesh conversion(factory, polygon);
///   conversion.SetComputeP2QMappingOperator();
///   if (conversion.Run() == 0) { QVRDylMesh* mesh = conversion.GetBaseMesh(); ... mesh->Release(); }
///
/// Run works on copies made through the factory: the caller's polygon is never changed. The copies
/// are decimated to 40000 triangles, their borders analysed and repaired (small holes closed,
/// non-manifold edges cleaned), and one conversion is chosen: two borders of similar length each
/// carry one constraint (-1.0 and +1.0); a border that spans the patch is cut into two facing
/// stretches; otherwise one border with a central seed, and failing that the largest border
/// against all the others. Messages go to the debug stream.
///
/// The factory and the polygon are borrowed and must outlive the object. Two polygons made by Run
/// stay with the factory for the caller: the converted polygon (GetExtrapolatePolygon) and the
/// copy taken before the border repair (GetInputPolygon); the caller removes them once the object
/// is destroyed (the conversion operator it keeps reads the converted polygon until then). Every
/// other copy is removed by the object. The object cannot be copied. Nothing is thrown: a platform
/// error raised inside Run makes it return 1.
class QVRTQM_API QVRTqmConvertMesh {
public:
  /// Without configuration: a default software configuration is created and owned when the
  /// default version level reaches the subdivision-operator level, else none is used.
  QVRTqmConvertMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// The configuration (borrowed, no reference taken) is used when "Config_rhp_subdiv_oper" is
  /// set in the environment (even a null one) or when its level reaches the subdivision-operator
  /// level; otherwise a default configuration is created and owned. A null factory is accepted:
  /// Run then returns 1.
  QVRTqmConvertMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  /// Removes the working copies through the factory and releases what the object holds (the
  /// base mesh and the mapping operator keep the references handed out by the getters).
  virtual ~QVRTqmConvertMesh();
  QVRTqmConvertMesh(const QVRTqmConvertMesh&) = delete;
  QVRTqmConvertMesh& operator=(const QVRTqmConvertMesh&) = delete;

  // Options: each only stores its value, which Run reads.
  /// The iso flows are taken as closed loops (default off; Run sets it for the two-border and
  /// one-border conversions).
  void SetCircularMode(unsigned char mode);
  /// The field drops its hole-fill records after closing the polygon's holes (default on).
  void ClosedInternalBorder(unsigned char closed);
  /// The border of the base mesh is not adjusted to the polygon's largest border, and the base
  /// mesh's faces are not split.
  void SetDisableBorderTreatment();
  /// Thin triangles (an angle below 1 degree) of the working copy are repaired before its borders.
  void SetRemoveThinTriangles();
  /// Starting number of flow lines: type 1 gradient, any other type iso (default 30 each). Run
  /// rebalances them by the lengths of the flows it traces, and a later Run starts from the
  /// rebalanced numbers.
  void SetNumberOfFlows(int type, int number);
  /// Tolerances in model units (defaults 0.1 and 1.0): the first is the deviation allowed to the
  /// border treatment of the base mesh; the smaller of the two the chordal deviation of the
  /// decimation.
  void SetTolerances(double first, double second);
  /// Run also builds the P2Q subdivision mapping between the base mesh and the converted polygon.
  void SetComputeP2QMappingOperator();

  /// 0 when a base mesh was made. 1 when the polygon or the factory is missing, a number of flows
  /// is below 1, a copy or the decimation fails, the working copy has no border, or every
  /// conversion tried fails; the
  /// code of the thin-triangle repair when it was asked for and failed. On failure the base
  /// mesh and the mapping stay null; the characteristic is still filled when a conversion ran.
  int Run();

  /// The base mesh with one more reference, which the caller releases; null before a successful
  /// Run.
  QVRDylMesh* GetBaseMesh();
  /// The P2Q mapping operator with one more reference, which the caller releases; null when none
  /// was built.
  QVRKyvSubdivisionMappingOperator* GetP2QSubdivisionMappingOperator();
  /// Area of the converted polygon, its number of border loops, and whether the border analysis
  /// repaired the working copy (0 or 1); 0.0, 0, 0 until a conversion ran.
  void GetCharacteristic(double& area, int& holes, unsigned char& repaired);
  /// The converted polygon (no reference; it stays with the factory, the caller removes it after
  /// the object), or null.
  QVRFyrPolygon* GetExtrapolatePolygon();
  /// Copy of the decimated working polygon taken before its border repair (stays with the factory,
  /// the caller removes it), or null.
  QVRFyrPolygon* GetInputPolygon();
  /// The kept gradient flows: per flow its point count and its points (null entries between
  /// disjoint pieces). Owned by the object and valid while it lives and until the next Run;
  /// count 0 and null arrays before a base mesh was made.
  void GetGradientFlow(int& count, int*& sizes, QVRMathPoint***& points);
  /// The kept iso flows, as GetGradientFlow.
  void GetIsoparametricFlow(int& count, int*& sizes, QVRMathPoint***& points);
  /// Inner holes of the caller's polygon, found when its border spans the patch: returns their
  /// number, with per hole its loop resampled to about 49 points of equal spacing as x, y, z
  /// triples, its first point not repeated (empty for a hole too small against the outer border),
  /// and its type: the border analysis status (QVRTqmBorderStatus: 1 steep or twisted, 2 steep
  /// inside, 3 outer in its flattened band, 4 inner, not analysed or long), a 1 becoming 3 when the
  /// ratio of the hole's length to the outer border's reference length reaches the resolution (a
  /// pure ratio compared with a length, as the callers expect). Both arrays are owned by the
  /// object (valid until the next Run); 0 and null arrays when there is none.
  int GetHolesToTrim(QVRRawColldouble*& points, int*& types);

private:
  // Result codes of Run, besides those of its steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  std::unique_ptr<QVRTqmConvertMeshImp> m_imp;
};
