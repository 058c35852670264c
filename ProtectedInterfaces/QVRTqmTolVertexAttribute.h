#pragma once

#include "QVRTqmExport.h"

#include "QVRFyrAttribute.h"

/// Point-cloud attribute pairing a vertex number with a tolerance. Offered to callers; no
/// operation of the library reads it.
class QVRTQM_API QVRTqmTolVertexAttribute : public QVRFyrAttribute {
public:
  /// Vertex number 0 and tolerance 0.0.
  QVRTqmTolVertexAttribute();
  QVRTqmTolVertexAttribute(const QVRTqmTolVertexAttribute& other);
  QVRTqmTolVertexAttribute& operator=(const QVRTqmTolVertexAttribute& other);
  ~QVRTqmTolVertexAttribute() override;

  void SetData(int vertexNum, double tolerance);
  int GetNum() const;
  double GetTol() const;

private:
  int m_vertexNum = 0;
  double m_tolerance = 0.0;
};
