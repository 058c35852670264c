#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRDylMesh;
class QVRDylVertex;
class QVRDylEdge;
class QVRDylFace;
class QVRFyrPolygon;
class QVRFyrBody;
class QVRFyrCell;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Stateless services on base meshes, polygons and poly meshes. Every member is static; none keeps
/// state between calls. Debug prints go to the platform's debug stream under the load-time switch
/// "Print_For_Tqm_services".
class QVRTQM_API QVRTqmBaseMeshServices3 {
public:
  QVRTqmBaseMeshServices3() = delete;

  // Each topic of services declares its members in its own section below, in the order of its
  // source file QVRTqmBaseMeshServices3_<Topic>.cpp.
};
