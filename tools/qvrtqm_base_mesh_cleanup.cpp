// Local clean-up of a base mesh towards regular valences, over the polygon it stands for.

#include "qvrtqm_base_mesh_cleanup.h"

#include "qvrtqm_border_convert.h"
#include "qvrtqm_input_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRQuadCleanup.h"

namespace {

// Dihedral angle above which an edge of the base mesh is a crease that the clean-up keeps.
constexpr double kCreaseDegrees = 30.0;

// Normal of a face of corners `c` over the points xyz (three per point), by Newell's rule.
QVRQuadCleanup::Vec3 FaceNormal(const std::vector<double>& xyz, const std::vector<int>& c) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < c.size(); ++k) {
    const double* a = &xyz[3 * c[k]];
    const double* b = &xyz[3 * c[(k + 1) % c.size()]];
    sum[0] += (a[1] - b[1]) * (a[2] + b[2]);
    sum[1] += (a[2] - b[2]) * (a[0] + b[0]);
    sum[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const QVRQuadCleanup::Vec3 v(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
  return v.norm() > 0.f ? QVRQuadCleanup::Vec3(v.normalized()) : v;
}

std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

}  // namespace

// Edges of the mesh sharper than kCreaseDegrees, or not between exactly two faces.
std::unordered_set<uint64_t> CreaseEdges(const QVRObjFile& obj) {
  std::unordered_map<uint64_t, std::vector<int>> facesOfEdge;
  for (int f = 0; f < static_cast<int>(obj.faces.size()); ++f) {
    const std::vector<int>& c = obj.faces[f];
    for (size_t k = 0; k < c.size(); ++k) facesOfEdge[EdgeKeyOf(c[k], c[(k + 1) % c.size()])].push_back(f);
  }
  std::vector<QVRQuadCleanup::Vec3> normals;
  for (const std::vector<int>& c : obj.faces) normals.push_back(FaceNormal(obj.xyz, c));
  const float creaseCos = float(std::cos(kCreaseDegrees * M_PI / 180.0));
  std::unordered_set<uint64_t> creases;
  for (const auto& [key, faces] : facesOfEdge)
    if (faces.size() != 2 || normals[faces[0]].dot(normals[faces[1]]) < creaseCos) creases.insert(key);
  return creases;
}

std::string CleanUpBaseMesh(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, double far, int pairDepth,
                            bool relax) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return {};
  const int nbPoints = obj.GetNbVertices();
  double length = 0.0;
  size_t sides = 0;
  for (const std::vector<int>& c : obj.faces)
    for (size_t k = 0; k < c.size(); ++k) {
      const int a = c[k], b = c[(k + 1) % c.size()];
      const double dx = obj.xyz[3 * a] - obj.xyz[3 * b], dy = obj.xyz[3 * a + 1] - obj.xyz[3 * b + 1],
                   dz = obj.xyz[3 * a + 2] - obj.xyz[3 * b + 2];
      length += std::sqrt(dx * dx + dy * dy + dz * dz);
      ++sides;
    }
  // The crease edges at each vertex.
  std::vector<int> creases(nbPoints, 0);
  for (const uint64_t key : CreaseEdges(obj)) {
    ++creases[key >> 32];
    ++creases[key & 0xffffffffu];
  }
  std::vector<uint8_t> feature(nbPoints, QVRQuadCleanup::kFree);
  for (int v = 0; v < nbPoints; ++v)
    if (creases[v] == 2) feature[v] = QVRQuadCleanup::kOnLine;
    else if (creases[v] > 0) feature[v] = QVRQuadCleanup::kOnCorner;

  const InputSurface surface(polygon);
  if (!surface.Ready()) return {};
  const QVRQuadCleanup::Projection project = [&](const QVRQuadCleanup::Vec3& p, uint32_t&,
                                                 const QVRQuadCleanup::Vec3&) {
    double at[3] = {p.x(), p.y(), p.z()};
    surface.Foot(at);
    return QVRQuadCleanup::Vec3(float(at[0]), float(at[1]), float(at[2]));
  };

  std::vector<QVRQuadCleanup::Vec3> points(nbPoints);
  for (int v = 0; v < nbPoints; ++v)
    points[v] = QVRQuadCleanup::Vec3(float(obj.xyz[3 * v]), float(obj.xyz[3 * v + 1]), float(obj.xyz[3 * v + 2]));
  std::vector<QVRQuadCleanup::Face> faces;
  for (const std::vector<int>& c : obj.faces) faces.emplace_back(c.begin(), c.end());
  // A changed face may lie off the input by kOffShare of the spacing given: no more than the mesh
  // already does.
  if (far < 0.0) far = SurfaceDistance(ioMesh.Get(), polygon);
  double spacing = length / double(sides);
  if (far >= 0.0) spacing = std::min(spacing, far / QVRQuadCleanup::kOffShare);
  struct Cleaned {
    std::unique_ptr<QVRQuadCleanup> cleanup;
    QVRQuadCleanup::Counts counts;
    int before = 0, after = 0;
  };
  auto clean = [&](bool withRelax) {
    Cleaned c;
    c.cleanup = std::make_unique<QVRQuadCleanup>(points, std::vector<uint32_t>(nbPoints, 0), feature, faces,
                                                 static_cast<float>(spacing), false, project);
    if (pairDepth > 0) c.cleanup->SetPairDepth(pairDepth);
    c.cleanup->SetRelax(withRelax);
    c.before = c.cleanup->Irregularity();
    c.counts = c.cleanup->Run();
    c.after = c.cleanup->Irregularity();
    return c;
  };
  // Relaxed changes may take the place of a better sequence of changes as the points are: both are
  // run, and the relaxed one kept when it leaves a lower deviation.
  Cleaned kept = clean(false);
  if (relax) {
    Cleaned relaxed = clean(true);
    if (relaxed.after < kept.after) kept = std::move(relaxed);
  }
  const int before = kept.before, after = kept.after;
  const QVRQuadCleanup::Counts counts = kept.counts;
  std::vector<uint32_t> home, old;
  std::vector<QVRQuadCleanup::Face> made;
  kept.cleanup->Result(points, home, old, made);
  // Pair moves count the changes that follow their cut as theirs.
  std::string line = Format("clean-up: valence deviation %d -> %d, faces %zu -> %zu (%zu collapses, %zu doublets, %zu "
                            "cuts, %zu pair moves)",
                            before, after, obj.faces.size(), made.size(), counts.Collapses, counts.Doublets,
                            counts.Cuts, counts.PairMoves);
  if (after >= before) {
    return line + ", kept the mesh as it was\n";
  }
  // Points that did not move keep their coordinates exactly.
  QVRObjFile cleaned;
  for (size_t v = 0; v < points.size(); ++v)
    for (int d = 0; d < 3; ++d) {
      const double given = obj.xyz[3 * old[v] + d];
      cleaned.xyz.push_back(points[v][d] == float(given) ? given : double(points[v][d]));
    }
  for (const QVRQuadCleanup::Face& c : made) cleaned.faces.emplace_back(c.begin(), c.end());
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(cleaned, "clean-up", error));
  if (!mesh) {
    return line + ", kept the mesh as it was (" + error + ")\n";
  }
  const QVRMeshValidity was(ioMesh.Get()), is(mesh.Get());
  if (!is.IsValid() || !is.SameTopologyAs(was)) {
    return line + ", kept the mesh as it was (" + (is.IsValid() ? std::string("topology changed") : is.Failure()) + ")\n";
  }
  const double farNow = SurfaceDistance(mesh.Get(), polygon);
  if (farNow > far) {
    return line + Format(", kept the mesh as it was (distance %.4g -> %.4g)\n", far, farNow);
  }
  ioMesh = mesh;
  return line + "\n";
}
