#pragma once

#include <string>

class QVRFyrPolygon;
class QVRGeoFactory;
struct QVRObjFile;

/// Reading and writing point-cloud polygons as Wavefront OBJ files.
class QVRObjPolygonIO {
public:
  /// Reads a file into a new polygon of `factory` (removed through it by the caller): vertex k of
  /// the file is point k; a face of n > 3 corners becomes the fan (c1, ck, ck+1), k = 2..n-1. Null
  /// on failure, with `error` set ("path:line: reason" for a malformed file) and nothing left in
  /// the factory.
  static QVRFyrPolygon* Read(QVRGeoFactory* factory, const std::string& path, std::string& error);
  /// The same from parsed content.
  static QVRFyrPolygon* FromObj(QVRGeoFactory* factory, const QVRObjFile& obj, std::string& error);
  /// Writes the live points in number order and the live triangles in number order (file numbers
  /// are the points' ranks, so equal to the point numbers when there is no gap). False, with
  /// `error` set, for a null polygon, a non-finite position or a file that cannot be written.
  static bool Write(const QVRFyrPolygon* polygon, const std::string& path, std::string& error);
  /// The same into content; the header lines of `obj` are kept.
  static bool ToObj(const QVRFyrPolygon* polygon, QVRObjFile& obj, std::string& error);
};
