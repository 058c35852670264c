#include "QVRPolyPointMeshDistance.h"

#include <algorithm>
#include <cmath>

#include "QVRPolyPointMeshDistanceAccelerator.h"

namespace {

// Weights of the foot in its triangle from the areas of the three sub-triangles (the foot lies
// in the triangle, so they are non-negative); a triangle without area gives its nearest corner.
void Weights(const QVRMathPoint c[3], const QVRMathPoint& f, double w[3]) {
  const QVRMathVector n = (c[1] - c[0]).Cross(c[2] - c[0]);
  const double area2 = n.SquareNorm();
  if (area2 == 0.0) {
    int best = 0;
    for (int i = 1; i < 3; ++i)
      if (f.SquareDistanceTo(c[i]) < f.SquareDistanceTo(c[best])) best = i;
    for (int i = 0; i < 3; ++i) w[i] = i == best ? 1.0 : 0.0;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const QVRMathVector sub = (c[(i + 1) % 3] - f).Cross(c[(i + 2) % 3] - f);
    w[i] = std::max(0.0, sub.Dot(n) / area2);
  }
  const double sum = w[0] + w[1] + w[2];
  for (int i = 0; i < 3; ++i) w[i] /= sum;
}

// Snaps the weights to a corner, else to a side, when the foot lies within `length` of it.
void Snap(const QVRMathPoint c[3], const QVRMathPoint& f, double length, double w[3]) {
  const double l2 = length * length;
  for (int i = 0; i < 3; ++i)
    if (f.SquareDistanceTo(c[i]) <= l2) {
      for (int j = 0; j < 3; ++j) w[j] = j == i ? 1.0 : 0.0;
      return;
    }
  for (int i = 0; i < 3; ++i) {
    const int a = (i + 1) % 3, b = (i + 2) % 3;  // side opposite corner i
    const QVRMathVector ab = c[b] - c[a];
    const double len2 = ab.SquareNorm();
    if (len2 == 0.0) continue;
    double t = (f - c[a]).Dot(ab) / len2;
    t = std::min(1.0, std::max(0.0, t));
    if (f.SquareDistanceTo(c[a] + ab * t) <= l2) {
      w[i] = 0.0;
      w[a] = 1.0 - t;
      w[b] = t;
      return;
    }
  }
}

// Position code of the foot from the weights that are 0 (see the record).
int Position(const double w[3]) {
  const bool zero[3] = {w[0] == 0.0, w[1] == 0.0, w[2] == 0.0};
  const int zeros = zero[0] + zero[1] + zero[2];
  if (zeros >= 2) {
    for (int i = 0; i < 3; ++i)
      if (!zero[i]) return 4 + i;
    return 7;
  }
  if (zeros == 1) return zero[2] ? 1 : zero[0] ? 2 : 3;
  return 0;
}

}  // namespace

int QVRPolyPointMeshDistance::Run(const QVRMathPoint& p, const QVRPolyPointMeshDistanceAccelerator& accelerator,
                                  QVRPolyPointMeshDistanceRecord& record) const {
  int triangle = 0;
  QVRMathPoint c[3], foot;
  double d2 = 0.0;
  if (!accelerator.Closest(p, triangle, c, foot, d2)) return -1;
  const double distance = std::sqrt(d2);
  if (m_maximumDistance > 0.0 && distance > m_maximumDistance) return -2;
  record.triangle = triangle;
  record.distance = distance;
  record.foot = foot;
  Weights(c, foot, record.weights);
  if (m_snapLength > 0.0) Snap(c, foot, m_snapLength, record.weights);
  record.position = Position(record.weights);
  return 0;
}
