/*
 * Recognises triangle faces by chaining three directed sides into one cycle; both queries rest on
 * that test, and one face that fails it settles the answer for the whole polygon.
 */
#include "QVRPolyPolygonTools2D.h"

#include "QVRPolyPolygon2D.h"

namespace {

// The three sides chained into a cycle: corners in the order of the first side.
bool TriangleCorners(const QVRPolyPolygon2D::Face& face, int corners[3]) {
  if (face.sides.size() != 3 || !face.freeVertices.empty()) return false;
  const auto& s = face.sides;
  const int a = s[0].first, b = s[0].second;
  // The last two sides may be stored in either order: for (4,7), (9,4), (7,9) the pass i = 2 finds
  // 7 leading to 9 and 9 back to 4, giving corners 4, 7, 9.
  for (int i = 1; i <= 2; ++i) {
    const int j = 3 - i;
    if (s[i].first == b && s[j].second == a && s[i].second == s[j].first) {
      const int c = s[i].second;
      if (c == a || c == b || a == b) return false;
      corners[0] = a, corners[1] = b, corners[2] = c;
      return true;
    }
  }
  return false;
}

}  // namespace

bool QVRPolyPolygonTools2D::IsTriangular(const QVRPolyPolygon2D& polygon) {
  int corners[3];
  for (const QVRPolyPolygon2D::Face& face : polygon.Faces())
    if (!TriangleCorners(face, corners)) return false;
  return true;
}

bool QVRPolyPolygonTools2D::GetTriangularFace(const QVRPolyPolygon2D& polygon, int k, int corners[3]) {
  if (k < 1 || k > polygon.GetNbFaces()) return false;
  int found[3];
  if (!TriangleCorners(polygon.Faces()[k - 1], found)) return false;
  for (int i = 0; i < 3; ++i) corners[i] = found[i];
  return true;
}
