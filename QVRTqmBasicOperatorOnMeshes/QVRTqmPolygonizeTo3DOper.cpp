/*
 * Turns a bare set of 3D points into a triangulated polygon. Run narrows the coordinates to float,
 * hands them to a planar or a spatial polygonizer through Polygonize, has TrianglesOf convert the
 * answer into point numbers, and gives both to a polygon made by the factory. An answer without
 * triangles ends as done with a null result, while bad input, a failed polygonizer or exhausted
 * memory ends as a failure.
 */
#include "QVRTqmPolygonizeTo3DOper.h"

#include "QVRTqmBasicOpsPrint.h"

#include "QVRCloudPolygonize.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRResult.h"
#include "QVRTimes.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

/// Three entries per triangle from a polygonizer, each 3 x a 0-based point number.
struct PolygonizerAnswer {
  int count = 0;
  std::unique_ptr<int[]> indices;
};

// Both operators hand over an array that the answer then frees with delete[]. Their GetResult
// methods take the count and the array in opposite orders. On failure the answer keeps its count
// of 0.
bool Polygonize(const std::vector<float>& xyz, int count, bool planar, PolygonizerAnswer& answer) {
  if (planar) {
    QVRCloudPolygonizeTo2DOper oper(count, xyz.data());
    double plane[4][3];
    // The projection plane is the one the operator proposes itself, given back to it unchanged.
    oper.GetInitProjectPlane(plane[0], plane[1], plane[2], plane[3]);
    oper.SetProjectPlane(plane[0], plane[1], plane[2], plane[3]);
    if (QVRFailed(oper.Run())) return false;
    int* indices = nullptr;
    oper.GetResult(answer.count, indices);
    answer.indices.reset(indices);
    return true;
  }
  float min[3], max[3];
  QVRFyrBscServices::GetMinMaxCoords(count, xyz.data(), nullptr, 3, min, max);
  QVRCloudPolygonizeTo3DOper oper(xyz.data(), count, min, max);
  if (QVRFailed(oper.Run())) return false;
  int* indices = nullptr;
  oper.GetResult(indices, answer.count);
  answer.indices.reset(indices);
  return true;
}

// The answer's entries as 0-based point numbers; false when an entry names no point of the set
// or the entries do not come in threes.
bool TrianglesOf(const PolygonizerAnswer& answer, int count, std::vector<int>& triangles) {
  if (answer.count % 3 != 0) return false;
  triangles.resize(answer.count);
  for (int i = 0; i < answer.count; ++i) {
    const int entry = answer.indices[i];
    // With 3 points, entry 6 becomes point 2, entry 7 is refused as no multiple of 3, and entry 9
    // is refused because there is no point 3.
    if (entry < 0 || entry % 3 != 0 || entry / 3 >= count) return false;
    triangles[i] = entry / 3;
  }
  return true;
}

}  // namespace

QVRTqmPolygonizeTo3DOper::QVRTqmPolygonizeTo3DOper(QVRGeoFactory* factory, int count, double* points)
    : m_factory(factory), m_count(count), m_points(points) {}

QVRTqmPolygonizeTo3DOper::~QVRTqmPolygonizeTo3DOper() {
  m_factory = nullptr;
  m_protectedFactory = nullptr;
  m_points = nullptr;
  m_result = nullptr;
}

void QVRTqmPolygonizeTo3DOper::force_2d_oper() { m_use2DPolygonizer = 1; }

void QVRTqmPolygonizeTo3DOper::set_neighborhood_parameter(double value) { m_neighbourhoodParameter = value; }

int QVRTqmPolygonizeTo3DOper::Run() {
  m_protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(m_factory);
  if (!m_protectedFactory) return kRunFailed;
  // An empty set may come with a null pointer, a non-empty one may not.
  if (m_count < 0 || (m_count > 0 && !m_points)) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmPolygonizeTo3DOper: bad point set\n";
    return kRunFailed;
  }
  QVRStartLibServices();
  try {
    // The count is widened before the product, which could overflow an int for a large set.
    std::vector<float> xyz(3 * static_cast<size_t>(m_count));
    for (size_t i = 0; i < xyz.size(); ++i) {
      if (!std::isfinite(m_points[i])) {
        QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmPolygonizeTo3DOper: non-finite coordinate\n";
        return kRunFailed;
      }
      xyz[i] = static_cast<float>(m_points[i]);
    }
    PolygonizerAnswer answer;
    if (!Polygonize(xyz, m_count, m_use2DPolygonizer != 0, answer)) return kRunFailed;
    if (answer.count < 1 || !answer.indices) {
      m_result = nullptr;
      return kRunDone;
    }
    std::vector<int> triangles;
    if (!TrianglesOf(answer, m_count, triangles)) {
      QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmPolygonizeTo3DOper: the polygonizer names no point of the set\n";
      return kRunFailed;
    }
    // The polygon gets the float values widened back to double, so its vertices are exactly the
    // points that were polygonized.
    const std::vector<double> coordinates(xyz.begin(), xyz.end());
    QVRFyrPolygon* polygon = m_protectedFactory->CreateFyrPolygon(nullptr);
    if (!polygon) return kRunFailed;
    polygon->SetVertexAndTriangleArrays(m_count, coordinates.data(), static_cast<int>(triangles.size() / 3),
                                        triangles.data());
    polygon->Compact();
    polygon->Finalize();
    m_result = polygon;
    return kRunDone;
  } catch (const std::bad_alloc&) {
    return kRunFailed;
  }
}
