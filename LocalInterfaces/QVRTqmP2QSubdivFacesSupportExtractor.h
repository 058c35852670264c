#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

#include <vector>

class QVRDylMesh;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRKyvSubdivisionMappingOperator;
class QVRSoftwareConfiguration;

/// Builds the P2Q mapping of a base mesh made from flow lines: cuts a copy of the input poly mesh
/// along the flows into domains, gives every base-mesh face the domain it stands for and attaches
/// to it a mapping attribute (to its vertices their images), then creates and runs the P2Q
/// subdivision mapping operator. Made by QVRTqmCreateP2QSubdivFacesSupportExtractor, run once and
/// deleted through its virtual destructor.
///
/// Diagnostics (QVRDylDiag): 0 success; 50 a platform operation failed; 51 an object or list is
/// missing or memory failed; 52 no base mesh; 53 a null face; 55 a null vertex; 62 no face or
/// vertex list, or no intersection points; 63 a flow with an odd point count, a base mesh without
/// face, or a domain count mismatch; 64 no usable flow; 66 a face corner missing from its patch;
/// 73 an operator could not be made. Messages go to the debug stream whatever the switches.
///
/// The base mesh's vertices and faces are ranked 1..n in list order (cell rank, key 0) by Run;
/// the mapping operator relies on that numbering. On failure the attributes that the run attached
/// are detached again, so the base mesh is left without P2Q attributes, and no operator is made.
class QVRTQM_API QVRTqmP2QSubdivFacesSupportExtractor {
public:
  virtual ~QVRTqmP2QSubdivFacesSupportExtractor();

  /// Runs the extraction; 0 on success. A construction without base mesh (2) or poly mesh (1)
  /// returns that diagnostic at once.
  virtual QVRDylDiag Run() = 0;
  /// 0, 1 or 2 after construction; then the result of the last step of Run.
  virtual QVRDylDiag GetDiag() = 0;
  /// The mapping operator of a successful Run with one more reference, which the caller
  /// releases; null otherwise.
  virtual QVRKyvSubdivisionMappingOperator* GetMappingOperator() = 0;
  /// Geometry factory (borrowed): source of the tolerance and of the debug display objects.
  virtual void SetFactory(QVRGeoFactory* factory) = 0;

protected:
  QVRTqmP2QSubdivFacesSupportExtractor() = default;
  QVRTqmP2QSubdivFacesSupportExtractor(const QVRTqmP2QSubdivFacesSupportExtractor&) = delete;
  QVRTqmP2QSubdivFacesSupportExtractor& operator=(const QVRTqmP2QSubdivFacesSupportExtractor&) = delete;
};

/// A new extractor, or null without base mesh or poly mesh (or when memory fails). The variable
/// "DYL_P2QSubdivFacesSupportExtractor_Use_Impl2" set to "TRUE" exactly selects the curve-network
/// cutting of the mesh (a line on the debug stream says so); any other value the trim cutting.
///
/// Flows of the three families (gradient, iso, constraint): the per-flow point lists of the
/// family's flow set (six doubles per segment) and the family's selection, the 0-based indices
/// of the flows to cut along (entries -99 are separators). Each may be null (family unused); all
/// are borrowed and must outlive Run. The configuration and the poly mesh get a reference; the
/// base mesh is borrowed and must outlive the extractor.
QVRTQM_API QVRTqmP2QSubdivFacesSupportExtractor* QVRTqmCreateP2QSubdivFacesSupportExtractor(
    QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh,
    const std::vector<QVRRawColldouble>* gradientFlows, const QVRRawCollint* gradientSelection,
    const std::vector<QVRRawColldouble>* isoFlows, const QVRRawCollint* isoSelection,
    const std::vector<QVRRawColldouble>* constraintFlows, const QVRRawCollint* constraintSelection);
