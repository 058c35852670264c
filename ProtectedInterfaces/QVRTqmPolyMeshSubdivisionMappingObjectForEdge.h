#pragma once

#include "QVRTqmExport.h"

/// Ranks (cell rank, key 0) of the two vertices of a base-mesh edge, in the edge's own direction;
/// both 0 after construction.
class QVRTQM_API QVRTqmPolyMeshSubdivisionMappingObjectForEdge {
public:
  void SetVertexRanks(int first, int second) {
    m_ranks[0] = first;
    m_ranks[1] = second;
  }
  void GetVertexRanks(int& first, int& second) const {
    first = m_ranks[0];
    second = m_ranks[1];
  }

private:
  int m_ranks[2] = {0, 0};
};
