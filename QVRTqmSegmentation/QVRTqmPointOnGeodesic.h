#pragma once

/// Point of a geodesic polyline, on a mesh vertex or on the edge of two vertices (numbers of the
/// mesh, -1 until set). Each point takes the next serial number of a process-wide counter.
class QVRTqmPointOnGeodesic {
public:
  /// At the origin.
  QVRTqmPointOnGeodesic();
  explicit QVRTqmPointOnGeodesic(const double xyz[3]);
  virtual ~QVRTqmPointOnGeodesic() = default;

  void SetOnVertex(int vertex);
  void SetOnEdge(int vertex1, int vertex2);
  /// Ignored when null.
  void SetCoordinates(const double* xyz);
  bool IsOnVertex() const { return (m_flags & 1) != 0; }
  bool IsOnEdge() const { return !IsOnVertex(); }
  /// False, with -1, when the point is on an edge.
  bool GetVertex(int& vertex) const;
  /// False, with -1 and -1, when the point is on a vertex.
  bool GetEdge(int& vertex1, int& vertex2) const;
  const double* GetCoordinates() const { return m_xyz; }
  int GetSerialNumber() const { return m_serial; }

private:
  double m_xyz[3];
  int m_vertex1 = -1;
  int m_vertex2 = -1;
  unsigned char m_flags = 0;
  int m_serial;
};
