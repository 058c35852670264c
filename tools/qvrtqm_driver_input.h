#pragma once

// The input mesh of a driver subcommand: read once, before the subcommand runs, and handed to the
// road that runs.

#include <string>

#include "QVRGeoFactory.h"

class QVRFyrPolygon;

/// The polygon of a subcommand's input file, in a factory of its own that removes it at the end.
class DriverInput {
public:
  /// Reads the OBJ file at `path`; a file that cannot be read leaves no polygon and the reason.
  explicit DriverInput(const std::string& path);
  DriverInput(const DriverInput&) = delete;
  DriverInput& operator=(const DriverInput&) = delete;

  const std::string& Path() const { return m_path; }
  QVRGeoFactory& Factory() { return m_factory; }
  /// The polygon read, null when the file could not be read.
  QVRFyrPolygon* Polygon() const { return m_polygon; }
  /// True when the file reads as a mesh without a triangle (an empty file, vertices only, or bytes
  /// that are no OBJ text).
  bool WithoutTriangle() const;

  /// The polygon, or null with the reason printed and `code` 2 when the file could not be read.
  QVRFyrPolygon* Readable(int& code) const;
  /// As Readable, and null with the reason printed and `code` 4 when the polygon has no triangle.
  QVRFyrPolygon* WithTriangles(int& code) const;
  /// Prints why the polygon is refused for having no triangle; returns its exit code, 4.
  int RefuseWithoutTriangle() const;

  /// Removes the polygon from the factory once the road holds what it needs of it.
  void Drop();

private:
  std::string m_path, m_error;
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
};
