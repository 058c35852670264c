#pragma once

#include "QVRTqmExport.h"

/// Ranks (cell rank, key 0) of the corners and edges of a base-mesh face in the face's order, and
/// whether it is a quad. A triangle leaves its fourth ranks at 0. All ranks 0 and the quad flag
/// true after construction.
class QVRTQM_API QVRTqmPolyMeshSubdivisionMappingObjectForFace {
public:
  /// Copies four vertex ranks and four edge ranks.
  void SetRanks(const int vertexRanks[4], const int edgeRanks[4], bool quad);
  /// Points the outputs that are given at the four vertex ranks and the four edge ranks.
  void GetRanks(const int** vertexRanks, const int** edgeRanks) const;
  bool IsQuad() const { return m_quad; }

private:
  int m_vertexRanks[4] = {0, 0, 0, 0};
  int m_edgeRanks[4] = {0, 0, 0, 0};
  bool m_quad = true;
};
