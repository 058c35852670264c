/*
 * Converts between parsed OBJ content and a triangle polygon made by a geometry factory. Reading
 * adds the points before the triangles that refer to them, then finalizes the polygon; writing
 * takes flat arrays from the polygon and checks them before filling the content.
 */
#include "QVRObjPolygonIO.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjFile.h"

#include <cmath>
#include <memory>

QVRFyrPolygon* QVRObjPolygonIO::Read(QVRGeoFactory* factory, const std::string& path, std::string& error) {
  QVRObjFile obj;
  if (!obj.Read(path, error)) return nullptr;
  return FromObj(factory, obj, error);
}

QVRFyrPolygon* QVRObjPolygonIO::FromObj(QVRGeoFactory* factory, const QVRObjFile& obj, std::string& error) {
  if (!factory) {
    error = "no geometry factory";
    return nullptr;
  }
  QVRFyrPolygon* polygon = factory->CreateFyrPolygon();
  for (int k = 0; k < obj.GetNbVertices(); ++k) polygon->AddPoint(&obj.xyz[3 * k]);
  for (const std::vector<int>& face : obj.faces) {
    // Fans the face around its first corner, adding 1 because polygon points are numbered from 1.
    // Corners 0,1,2,3 give (1,2,3) at k = 1 and (1,3,4) at k = 2. A face of fewer than three
    // corners gives nothing.
    for (size_t k = 1; k + 1 < face.size(); ++k) {
      // The parser checked the corners; a refusal here means the content was built by hand.
      if (polygon->AddTriangle(face[0] + 1, face[k] + 1, face[k + 1] + 1) == 0) {
        error = "face corner outside 1.." + std::to_string(obj.GetNbVertices());
        // The factory owns the half-built polygon, so it has to be removed there before returning
        // null.
        factory->Remove(polygon);
        return nullptr;
      }
    }
  }
  polygon->Finalize();
  return polygon;
}

bool QVRObjPolygonIO::ToObj(const QVRFyrPolygon* polygon, QVRObjFile& obj, std::string& error) {
  if (!polygon) {
    error = "no polygon";
    return false;
  }
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int* indices = nullptr;
  polygon->GetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices);
  // The two arrays are handed over to this method; the holders free them on both ways out.
  std::unique_ptr<double[]> ownXyz(xyz);
  std::unique_ptr<int[]> ownIndices(indices);
  for (int k = 0; k < 3 * nPoints; ++k)
    if (!std::isfinite(xyz[k])) {
      // Three values make a point: k = 7 gives 7 / 3 + 1 = 3. `obj` is still untouched at this
      // stage.
      error = "point of rank " + std::to_string(k / 3 + 1) + " has a non-finite coordinate";
      return false;
    }
  obj.xyz.assign(xyz, xyz + 3 * nPoints);
  obj.faces.clear();
  for (int t = 0; t < nTriangles; ++t) obj.faces.push_back({indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]});
  return true;
}

bool QVRObjPolygonIO::Write(const QVRFyrPolygon* polygon, const std::string& path, std::string& error) {
  QVRObjFile obj;
  return ToObj(polygon, obj, error) && obj.Write(path, error);
}
