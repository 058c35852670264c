#pragma once

#include "QVRTqmExport.h"

class QVRDylMesh;
class QVRFyrPolygon;
class QVRGeoFactory;

/// Adds border triangles to a base mesh generated from the polygon where the polygon's largest
/// border bulges out of it: in each of `passes` passes, every border edge of the base mesh whose
/// stretch of that border runs farther than `deviation` from it, outside its face, gets a
/// triangle whose new vertex sits on the farthest border vertex of the stretch. The walk starts at
/// a border edge with an end within `snap` of the polygon's border (else at the nearest one); a
/// pass that adds nothing ends the treatment. New triangles are oriented as the faces they lie
/// beside. Only the base mesh changes (new vertices, edges and triangles); the polygon's session
/// and preparation state are as they were on return. Nothing happens without factory, polygon or
/// base mesh, for a polygon without border, or for a deviation or snap distance that is not a
/// finite number (a line on the debug stream); a vertex, edge or face the mesh refuses only skips
/// its edge, with the cells made for it removed again.
QVRTQM_API void BorderTreatment_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRDylMesh* mesh, int passes,
                                 double deviation, double snap);
