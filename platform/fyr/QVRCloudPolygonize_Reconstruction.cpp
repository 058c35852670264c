// Surface reconstruction of the 3D polygonizer: advancing-front reconstruction over the points'
// Delaunay tetrahedra, then one orientation for every component.

#include "QVRCloudPolygonize.h"

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Facet = std::array<std::size_t, 3>;

QVRMathPoint At(const float* xyz, std::size_t i) { return QVRMathPoint(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]); }

QVRMathVector Normal(const float* xyz, const Facet& f) {
  const QVRMathPoint a = At(xyz, f[0]), b = At(xyz, f[1]), c = At(xyz, f[2]);
  return (b - a).Cross(c - a);
}

// Turns facets so that neighbours across an edge run it in opposite directions, component by
// component, then turns each component as a whole: a closed one so that it bounds a positive
// volume, an open one so that its normals point away from its centroid, or, for a flat one, so
// that its mean normal has a positive largest coordinate.
void Orient(const float* xyz, std::vector<Facet>& facets) {
  const std::size_t n = facets.size();
  std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> byEdge;
  for (std::size_t f = 0; f < n; ++f)
    for (int k = 0; k < 3; ++k)
      byEdge[std::minmax(facets[f][k], facets[f][(k + 1) % 3])].push_back(f);
  const auto runs = [&](std::size_t f, std::size_t a, std::size_t b) {
    for (int k = 0; k < 3; ++k)
      if (facets[f][k] == a && facets[f][(k + 1) % 3] == b) return true;
    return false;
  };
  std::vector<int> component(n, -1);
  int components = 0;
  for (std::size_t seed = 0; seed < n; ++seed) {
    if (component[seed] >= 0) continue;
    std::vector<std::size_t> members{seed}, stack{seed};
    component[seed] = components;
    while (!stack.empty()) {
      const std::size_t f = stack.back();
      stack.pop_back();
      for (int k = 0; k < 3; ++k) {
        const std::size_t a = facets[f][k], b = facets[f][(k + 1) % 3];
        const std::vector<std::size_t>& on = byEdge[std::minmax(a, b)];
        if (on.size() != 2) continue;
        const std::size_t g = on[0] == f ? on[1] : on[0];
        if (component[g] >= 0) continue;
        if (runs(g, a, b)) std::swap(facets[g][1], facets[g][2]);
        component[g] = components;
        members.push_back(g);
        stack.push_back(g);
      }
    }
    // The component as a whole.
    bool closed = true;
    QVRMathVector centroid, mean;
    double volume = 0.0, area = 0.0;
    for (std::size_t f : members) {
      for (int k = 0; k < 3; ++k) closed = closed && byEdge[std::minmax(facets[f][k], facets[f][(k + 1) % 3])].size() == 2;
      const QVRMathVector m = Normal(xyz, facets[f]);
      const QVRMathVector a = At(xyz, facets[f][0]) - QVRMathPoint(), b = At(xyz, facets[f][1]) - QVRMathPoint(),
                          c = At(xyz, facets[f][2]) - QVRMathPoint();
      volume += a.Dot(b.Cross(c));
      centroid += (a + b + c) * (m.Norm() / 3.0);
      area += m.Norm();
      mean += m;
    }
    if (area > 0.0) centroid = centroid / area;
    double sign = volume;
    if (!closed) {
      sign = 0.0;
      for (std::size_t f : members) {
        const QVRMathVector c = (At(xyz, facets[f][0]) - QVRMathPoint() + (At(xyz, facets[f][1]) - QVRMathPoint()) +
                                 (At(xyz, facets[f][2]) - QVRMathPoint())) / 3.0;
        sign += Normal(xyz, facets[f]).Dot(c - centroid);
      }
      if (std::fabs(sign) <= 1e-9 * area * std::sqrt(area)) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
          if (std::fabs(mean[k]) > std::fabs(mean[axis])) axis = k;
        sign = mean[axis];
      }
    }
    if (sign < 0.0)
      for (std::size_t f : members) std::swap(facets[f][1], facets[f][2]);
    ++components;
  }
}

}  // namespace

bool QVRCloudPolygonizeTo3DOper::Reconstruct(std::vector<int>& indices) const {
  indices.clear();
  std::vector<Kernel::Point_3> points;
  points.reserve(static_cast<std::size_t>(m_count));
  for (int i = 0; i < m_count; ++i) points.emplace_back(m_xyz[3 * i], m_xyz[3 * i + 1], m_xyz[3 * i + 2]);
  std::vector<Facet> facets;
  CGAL::advancing_front_surface_reconstruction(points.begin(), points.end(), std::back_inserter(facets));
  if (facets.empty()) return false;
  OrientFacets(m_xyz, facets);
  for (const Facet& f : facets)
    for (std::size_t v : f) indices.push_back(3 * static_cast<int>(v));
  return true;
}

void QVRCloudPolygonizeTo3DOper::OrientFacets(const float* xyz, std::vector<std::array<std::size_t, 3>>& facets) {
  Orient(xyz, facets);
}
