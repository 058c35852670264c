#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"

class QVRDylMesh;

/// Puts a point that the border of a base mesh passes by without a vertex (on a border edge, or
/// where the border cuts a corner short) into that border: the nearest border edge whose inner
/// part the point projects onto is cut at the point, and the face on that edge gets the point as
/// one corner more, turned as it was.
class QVRTQM_API QVRTqmBorderEdgeCut {
public:
  /// False, with the mesh as it was, when no border edge lies within its own length of the point
  /// with the point's projection clear of its ends, or when the face cannot be remade.
  static bool Run(QVRDylMesh* mesh, const QVRMathPoint& point);
};
