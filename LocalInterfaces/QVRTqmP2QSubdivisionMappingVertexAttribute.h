#pragma once

#include "QVRTqmExport.h"

#include "QVRDylAttributes.h"

/// P2Q image of one base-mesh vertex on the input mesh, attached to the vertex under the P2Q
/// vertex attribute id (key 0).
class QVRTQM_API QVRTqmP2QSubdivisionMappingVertexAttribute : public QVRDylAttributes {
public:
  /// Copies the three coordinates; null gives the origin.
  explicit QVRTqmP2QSubdivisionMappingVertexAttribute(const double* point);

  const double* GetPoint() const { return m_point; }

protected:
  ~QVRTqmP2QSubdivisionMappingVertexAttribute() override;

private:
  double m_point[3] = {0.0, 0.0, 0.0};
};
