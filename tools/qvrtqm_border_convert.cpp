// The road of `qvrtqm convert` for a mesh with borders: a base mesh whose borders are the mesh's
// own, its size given as a face count or an edge length, or chosen to follow the surface.

#include "qvrtqm_border_convert.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmConvertMesh.h"
#include "QVRTqmMesh2Quad.h"
#include "QVRTqmP2QFlowInsertionPoint.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "qvrtqm_base_mesh_cleanup.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_explicit_road.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRRefHolder.h"

namespace {

constexpr int kInputError = 2;
constexpr int kConversionError = 3;

// A face count is met when the base mesh is within this share of it.
constexpr double kFaceTolerance = 0.10;
// Conversions tried per road while the face count is adjusted; more of the remesher, whose runs
// are quick and which closes small holes at some counts and not at others.
constexpr int kAttempts = 9;
constexpr int kRemeshAttempts = 18;
// Resolution of the conversions, over the bounding-box diagonal of the mesh.
constexpr double kRelativeResolution = 1.0e-6;
// Aims of a base mesh besides the face count and the deviation: the least share of quads among
// the faces, the largest share of irregular inner vertices among the vertices.
constexpr double kQuadShare = 0.95;
constexpr double kIrregularShare = 0.05;
// Steps a side of the grid of samples on each triangle of a base-mesh face.
constexpr int kSamples = 4;
// Least steps of that grid in the measure of the pull, whose samples lie as far apart as those of
// the deciding measure (kDenseSpacing): a coarse grid holds the faces round a pulled vertex near the
// surface only at its points.
constexpr int kPullSamples = 8;
// Spacing of the samples of the deciding measure (DenseDistance) on the base mesh's triangles, as
// a share of the bounding-box diagonal, and the most steps a side they take on one triangle.
constexpr double kDenseSpacing = 1.0 / 400.0;
constexpr int kMostDenseSteps = 64;
// The default size keeps the base mesh within this share of the bounding-box diagonal.
constexpr double kDefaultDeviation = 0.01;
// A pulled mesh is held within this share of the aim as a user measures it (sampled more sparsely
// than the deciding measure, which it may exceed a little, over the smaller diagonal of the two
// boxes), and one farther is pulled.
constexpr double kSampledMargin = 0.97;
// The triangle moves may take a mesh this share of the aim farther than the aim or than it was,
// which a bent pull takes back.
constexpr double kMoveRoom = 0.5;
// Of the base meshes within the face count, one farther from the surface than the nearest by more
// than this share of the bounding-box diagonal is not chosen for its other aims.
constexpr double kDistanceSlack = 0.005;

constexpr const char* kExplicitRoad = "every border a constraint";
constexpr const char* kBorderRoad = "border-driven";
constexpr const char* kRemeshRoad = "field-aligned remesher";

struct BorderOptions {
  std::string input, output;
  int faces = 0;
  double edgeLength = 0.0;
  bool quiet = false;
};

// The options of this road; false when another option asks for the explicit road.
bool ParseBorderOptions(int argc, char** argv, BorderOptions& options, std::string& error) {
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; k += 2) {
    const std::string name = argv[k];
    if (name == "--quiet") {
      options.quiet = true;
      --k;  // a switch without value
      continue;
    }
    if (name != "--faces" && name != "--edge-length") return false;
    if (k + 1 >= argc) {
      error = "missing value after " + name;
      return true;
    }
    char* end = nullptr;
    const double value = std::strtod(argv[k + 1], &end);
    const bool positive = end && *end == '\0' && std::isfinite(value) && value > 0.0;
    if (name == "--faces") {
      if (!positive || value != std::floor(value) || value > 1.0e7) {
        error = "--faces needs a whole number of faces from 1 to 10000000, not '" + std::string(argv[k + 1]) + "'";
        return true;
      }
      options.faces = static_cast<int>(value);
    } else {
      if (!positive) {
        error = "--edge-length needs a positive length, not '" + std::string(argv[k + 1]) + "'";
        return true;
      }
      options.edgeLength = value;
    }
  }
  return true;
}

bool HasBorder(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const bool any = borders && borders->GetNbScans() > 0;
  if (borders) factory.Remove(borders);
  return any;
}

double Area(QVRFyrPolygon* polygon) {
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  return area;
}

// Flows of each kind for a wanted number of faces: a layout of n x n flows has (n - 1)^2 faces.
int FlowsForFaces(double faces) { return std::max(2, static_cast<int>(std::lround(std::sqrt(faces))) + 1); }

using MeshHolder = QVRRefHolder<QVRDylMesh>;

using Segment = std::pair<QVRMathPoint, QVRMathPoint>;

// What a base mesh is held to: the topology of the mesh, and its border edges with the reach
// within which every border vertex of a base mesh must lie of them (the longest border edge).
struct OpenInput {
  explicit OpenInput(QVRFyrPolygon* polygon) : validity(polygon) {}
  QVRMeshValidity validity;
  std::vector<Segment> border;
  // Each border loop as its points in order, the first repeated as the last.
  std::vector<std::vector<QVRMathPoint>> loops;
  double reach = 0.0;
};

void ReadBorder(QVRGeoFactory& factory, QVRFyrPolygon* polygon, OpenInput& input) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  for (int k = 1; borders && k <= borders->GetNbScans(); ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    std::vector<QVRMathPoint> loop;
    for (int p = 1; scan && p <= scan->GetNbPoints(); ++p) {
      QVRMathPoint b;
      polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(scan->GetPointNumber(p)), b);
      if (!loop.empty()) {
        input.border.push_back({loop.back(), b});
        input.reach = std::max(input.reach, loop.back().DistanceTo(b));
      }
      loop.push_back(b);
    }
    if (scan && scan->IsClosed() && loop.size() >= 4 && loop.front().DistanceTo(loop.back()) == 0.0)
      input.loops.push_back(std::move(loop));
  }
  if (borders) factory.Remove(borders);
}

double SquaredDistanceToSegment(const QVRMathPoint& p, const Segment& segment) {
  const QVRMathVector ab = segment.second - segment.first;
  const double len2 = ab * ab;
  const double t = len2 > 0.0 ? std::clamp(((p - segment.first) * ab) / len2, 0.0, 1.0) : 0.0;
  const QVRMathPoint foot = segment.first + ab * t;
  return p.SquareDistanceTo(foot);
}

// Whether every border vertex of the base mesh lies within the reach of the mesh's border.
bool FollowsTheBorder(QVRDylMesh* mesh, const OpenInput& input) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  const double limit = input.reach * input.reach;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || !e->IsOnBorder()) continue;
    for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()}) {
      bool near = false;
      for (const Segment& segment : input.border)
        if (SquaredDistanceToSegment(v->GetPoint(), segment) <= limit) {
          near = true;
          break;
        }
      if (!near) return false;
    }
  }
  return true;
}

// Rounds of tangential smoothing of a base mesh fitted to the surface.
constexpr int kFitRounds = 40;
// The fitted mesh is measured every this many rounds.
constexpr int kFitCheck = 20;

// Two places of a loop closer than this share of its length are one.
constexpr double kTiedShare = 1e-9;

// A point of a border loop: the loop and the arc length from its first point.
struct LoopPlace {
  int loop = -1;
  double at = 0.0;
};

// Border loops of the mesh by arc length, to move base-mesh border vertices along them.
class BorderLoops {
public:
  explicit BorderLoops(const std::vector<std::vector<QVRMathPoint>>& loops) : m_loops(loops) {
    for (const auto& loop : loops) {
      std::vector<double> lengths{0.0};
      for (std::size_t k = 1; k < loop.size(); ++k) lengths.push_back(lengths.back() + loop[k - 1].DistanceTo(loop[k]));
      m_lengths.push_back(std::move(lengths));
    }
  }

  LoopPlace Nearest(const QVRMathPoint& p) const {
    LoopPlace place;
    double best = 0.0;
    for (std::size_t l = 0; l < m_loops.size(); ++l)
      for (std::size_t k = 1; k < m_loops[l].size(); ++k) {
        const Segment segment{m_loops[l][k - 1], m_loops[l][k]};
        const QVRMathVector ab = segment.second - segment.first;
        const double len2 = ab * ab;
        const double t = len2 > 0.0 ? std::clamp(((p - segment.first) * ab) / len2, 0.0, 1.0) : 0.0;
        const double d = p.SquareDistanceTo(segment.first + ab * t);
        if (place.loop < 0 || d < best) {
          best = d;
          place = {static_cast<int>(l), m_lengths[l][k - 1] + t * std::sqrt(len2)};
        }
      }
    return place;
  }

  double Length(int loop) const { return m_lengths[loop].back(); }

  QVRMathPoint At(const LoopPlace& place) const {
    const std::vector<double>& lengths = m_lengths[place.loop];
    const double at = Wrap(place.at, lengths.back());
    const std::size_t k = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::upper_bound(lengths.begin(), lengths.end(), at) - lengths.begin()), 1,
        lengths.size() - 1);
    const double span = lengths[k] - lengths[k - 1];
    const double t = span > 0.0 ? (at - lengths[k - 1]) / span : 0.0;
    const QVRMathPoint& a = m_loops[place.loop][k - 1];
    return a + (m_loops[place.loop][k] - a) * t;
  }

  static double Wrap(double at, double length) {
    const double wrapped = std::fmod(at, length);
    return wrapped < 0.0 ? wrapped + length : wrapped;
  }

private:
  const std::vector<std::vector<QVRMathPoint>>& m_loops;
  std::vector<std::vector<double>> m_lengths;
};

// Flows added to the every-border conversion between its counts and its intersection. The count
// runs keep gradient flows where they reach an inner border from the outer one, and few or none
// where that border faces a region of nearly constant field (between inner borders of one value):
// a base-mesh face then spans the hole there. Each inner border gets gradient flows through points
// of its wider gaps between flow ends.

// A gap between flow ends on an inner border wider than this many spacings is split.
constexpr double kWidestEndGap = 2.0;
// Every inner border is split by at least this many flow ends.
constexpr int kLeastBorderArcs = 4;
// A flow end lies on a border within this share of the spacing.
constexpr double kEndOnBorder = 0.05;

// The first and last point of each piece of the flows as the conversion hands them out: per flow
// its points, null between pieces.
std::vector<QVRMathPoint> FlowEnds(int count, const int* counts, QVRMathPoint*** points) {
  std::vector<QVRMathPoint> ends;
  for (int f = 0; f < count; ++f)
    for (int k = 0; k < counts[f]; ++k) {
      const QVRMathPoint* p = points[f][k];
      const bool first = k == 0 || !points[f][k - 1], last = k + 1 == counts[f] || !points[f][k + 1];
      if (p && (first || last)) ends.push_back(*p);
    }
  return ends;
}

void InsertFlow(QVRTqmPolygonToBaseMesh& conversion, const QVRMathPoint& p, QVRTqmTypeOfFlow type) {
  double xyz[3] = {p.x(), p.y(), p.z()};
  const auto point = QVRRefHolder<QVRTqmP2QFlowInsertionPoint>::Adopt(QVRTqmCreateP2QFlowInsertionPoint(xyz, type));
  if (point) conversion.AddInsertionPoint(point.Get());
}

// Gradient flows through each inner border (every loop but the first, the one of value 0): the
// gaps between the ends of the kept gradient flows on it wider than kWidestEndGap spacings are
// split evenly at about one spacing, and a border with fewer than kLeastBorderArcs ends gets more
// points in its widest gaps until it has them. A flow is never added within half a spacing of an
// end, where it would run beside that flow.
void AddInnerBorderFlows(QVRTqmPolygonToBaseMesh& conversion, const OpenInput& input, double spacing) {
  if (input.loops.size() < 2) return;
  const BorderLoops loops(input.loops);
  int count = 0;
  int* counts = nullptr;
  QVRMathPoint*** points = nullptr;
  conversion.GetGrdFlows(count, counts, points);
  std::vector<std::vector<double>> ends(input.loops.size());
  for (const QVRMathPoint& p : FlowEnds(count, counts, points)) {
    const LoopPlace place = loops.Nearest(p);
    if (place.loop > 0 && loops.At(place).DistanceTo(p) <= kEndOnBorder * spacing) ends[place.loop].push_back(place.at);
  }
  std::vector<QVRMathPoint> added;
  for (std::size_t l = 1; l < ends.size(); ++l) {
    const int loop = static_cast<int>(l);
    const double length = loops.Length(loop);
    std::vector<double>& at = ends[l];
    std::sort(at.begin(), at.end());
    // A loop without end gets a flow through its first point.
    if (at.empty()) {
      at.push_back(0.0);
      added.push_back(loops.At({loop, 0.0}));
    }
    // Each gap as its start and its width, the last one round the loop's start.
    std::vector<std::pair<double, double>> gaps;
    for (std::size_t k = 0; k < at.size(); ++k)
      gaps.push_back({at[k], (k + 1 < at.size() ? at[k + 1] : at[0] + length) - at[k]});
    // Arcs per gap: about one a spacing in the wide gaps, then one more in the gap of the longest
    // arcs while the loop has too few and the arcs keep half a spacing.
    std::vector<int> splits(gaps.size(), 1);
    int arcs = static_cast<int>(at.size());
    for (std::size_t g = 0; g < gaps.size(); ++g)
      if (gaps[g].second > kWidestEndGap * spacing) {
        splits[g] = std::max(2, static_cast<int>(std::lround(gaps[g].second / spacing)));
        arcs += splits[g] - 1;
      }
    while (arcs < kLeastBorderArcs) {
      std::size_t widest = 0;
      for (std::size_t g = 1; g < gaps.size(); ++g)
        if (gaps[g].second / splits[g] > gaps[widest].second / splits[widest]) widest = g;
      if (gaps[widest].second / (splits[widest] + 1) < 0.5 * spacing) break;
      ++splits[widest];
      ++arcs;
    }
    for (std::size_t g = 0; g < gaps.size(); ++g)
      for (int k = 1; k < splits[g]; ++k)
        added.push_back(loops.At({loop, gaps[g].first + gaps[g].second * k / splits[g]}));
  }
  for (const QVRMathPoint& p : added) InsertFlow(conversion, p, QVRTqmGradientFlow);
}

// The farthest of some samples from a mesh: its distance (negative when none was measured), the
// sample, and its foot on the mesh.
struct Farthest {
  double distance = -1.0;
  QVRMathPoint at, foot;
};

Farthest FarthestSample(const QVRPolyPointMeshDistanceAccelerator& tree, const std::vector<QVRMathPoint>& samples) {
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  Farthest farthest;
  for (const QVRMathPoint& p : samples) {
    QVRPolyPointMeshDistanceRecord record;
    if (distance.Run(p, tree, record) == 0 && record.distance > farthest.distance) farthest = {record.distance, p, record.foot};
  }
  return farthest;
}

// Points on a grid of kSamples steps a side over the triangle abc.
void SampleTriangle(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c, std::vector<QVRMathPoint>& samples,
                    int steps = kSamples) {
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; i + j <= steps; ++j) {
      const double u = static_cast<double>(i) / steps, v = static_cast<double>(j) / steps, w = 1.0 - u - v;
      samples.push_back(QVRMathPoint(w * a.x() + u * b.x() + v * c.x(), w * a.y() + u * b.y() + v * c.y(),
                                     w * a.z() + u * b.z() + v * c.z()));
    }
}

// The mean of a face's corners.
QVRMathPoint Centre(const QVRDylFace* face) {
  const int n = face->GetNbEdges();
  QVRMathPoint centre(0.0, 0.0, 0.0);
  for (int k = 1; k <= n; ++k) {
    const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
    centre = QVRMathPoint(centre.x() + p.x() / n, centre.y() + p.y() / n, centre.z() + p.z() / n);
  }
  return centre;
}

using Triangle = std::array<QVRMathPoint, 3>;

// The triangles a face is read as: a quad as the two of the diagonal whose area vectors agree
// more (the flatter fold), another face as a fan round its centre.
void FaceTriangles(const QVRDylFace* face, std::vector<Triangle>& triangles) {
  const int n = face->GetNbEdges();
  const auto corner = [face, n](int k) { return face->GetVertex(k % n + 1)->GetPoint(); };
  if (n == 4) {
    const QVRMathPoint p0 = corner(0), p1 = corner(1), p2 = corner(2), p3 = corner(3);
    const double across02 = ((p1 - p0) ^ (p2 - p1)) * ((p3 - p2) ^ (p0 - p3));
    const double across13 = ((p2 - p1) ^ (p3 - p2)) * ((p0 - p3) ^ (p1 - p0));
    if (across02 > across13) {
      triangles.push_back({p0, p1, p2});
      triangles.push_back({p0, p2, p3});
    } else {
      triangles.push_back({p1, p2, p3});
      triangles.push_back({p1, p3, p0});
    }
    return;
  }
  const QVRMathPoint centre = Centre(face);
  for (int k = 0; k < n; ++k) triangles.push_back({centre, corner(k), corner(k + 1)});
}

// Samples of a face as a fan of triangles round its centre (a fan from the centre follows a
// non-planar face better than one from a corner) on a grid of kSamples steps a side; with a
// `spacing` (the pull's measure) on a grid that many apart, of at least kPullSamples steps, and
// also of the two triangles a quad is read as (FaceTriangles).
void SampleFace(const QVRDylFace* face, std::vector<QVRMathPoint>& samples, double spacing = 0.0) {
  const auto steps = [spacing](const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
    if (spacing <= 0.0) return kSamples;
    const double longest = std::max({a.DistanceTo(b), b.DistanceTo(c), c.DistanceTo(a)});
    return std::clamp(static_cast<int>(std::ceil(longest / spacing)), kPullSamples, kMostDenseSteps);
  };
  const int n = face->GetNbEdges();
  const QVRMathPoint centre = Centre(face);
  for (int k = 0; k < n; ++k) {
    const QVRMathPoint &a = face->GetVertex(k + 1)->GetPoint(), &b = face->GetVertex((k + 1) % n + 1)->GetPoint();
    SampleTriangle(centre, a, b, samples, steps(centre, a, b));
  }
  if (spacing > 0.0 && n == 4) {
    std::vector<Triangle> read;
    FaceTriangles(face, read);
    for (const Triangle& t : read) SampleTriangle(t[0], t[1], t[2], samples, steps(t[0], t[1], t[2]));
  }
}

// The faces of a base mesh as fans of triangles round their centres, added to `fans`, and their
// samples (SampleFace).
void FansAndSamples(QVRDylMesh* mesh, QVRIPolyMesh* fans, std::vector<QVRMathPoint>& samples) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  for (QVRDylFace* face : faces->Vector()) {
    const int n = face->GetNbEdges();
    std::vector<int> corners;
    for (int k = 1; k <= n; ++k) corners.push_back(fans->AddVertex(face->GetVertex(k)->GetPoint()));
    const int middle = fans->AddVertex(Centre(face));
    for (int k = 0; k < n; ++k) fans->AddTriangle(middle, corners[k], corners[(k + 1) % n]);
    SampleFace(face, samples);
  }
}

// The vertices of the polygon.
std::vector<QVRMathPoint> PolygonVertices(QVRFyrPolygon* polygon) {
  std::vector<QVRMathPoint> vertices;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (polygon->IsAVertex(v) && polygon->GetVertexCoordinates(v, p)) vertices.push_back(p);
  }
  return vertices;
}

// Both sides of the distance between a base mesh and the surface: from the samples of its faces to
// the surface (`there`), from the surface's vertices to its faces (`back`).
struct TwoSided {
  Farthest there, back;
  bool Measured() const { return there.distance >= 0.0 && back.distance >= 0.0; }
  double Largest() const { return Measured() ? std::max(there.distance, back.distance) : -1.0; }
};

TwoSided Distances(QVRDylMesh* mesh, const QVRPolyPointMeshDistanceAccelerator& surface,
                   const std::vector<QVRMathPoint>& surfaceVertices) {
  TwoSided sides;
  const auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  std::vector<QVRMathPoint> samples;
  FansAndSamples(mesh, fans.Get(), samples);
  const auto tree =
      QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(QVRPolyPointMeshDistanceAccelerator::New(fans.Get(), nullptr));
  if (!tree) return sides;
  sides.there = FarthestSample(surface, samples);
  sides.back = FarthestSample(*tree.Get(), surfaceVertices);
  return sides;
}

// The distance accelerator of the polygon's surface; empty when the polygon cannot be viewed.
QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> SurfaceTree(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* raw = nullptr;
  if (!polygon->GetPolyMesh(raw) || !raw) return {};
  const auto view = QVRRefHolder<QVRIPolyMesh>::Adopt(raw);
  return QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      QVRPolyPointMeshDistanceAccelerator::New(view.Get(), nullptr));
}

// The distance, both sides, between a base mesh read as FaceTriangles and the surface, as a user
// measures it: from samples kDenseSpacing of the diagonal apart on each triangle to the surface,
// and from the surface's vertices and the middles of its triangles' sides to the triangles.
// Negative when it cannot be measured.
double DenseDistance(QVRDylMesh* mesh, QVRFyrPolygon* polygon) {
  if (!mesh) return -1.0;
  const auto surface = SurfaceTree(polygon);
  if (!surface) return -1.0;
  const double spacing = kDenseSpacing * polygon->GetBoundingBox().GetDiagonal();
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::vector<Triangle> triangles;
  for (QVRDylFace* face : faces->Vector())
    if (face) FaceTriangles(face, triangles);
  const auto read = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  std::vector<QVRMathPoint> samples;
  for (const Triangle& t : triangles) {
    const int a = read->AddVertex(t[0]), b = read->AddVertex(t[1]), c = read->AddVertex(t[2]);
    read->AddTriangle(a, b, c);
    const double longest = std::max({t[0].DistanceTo(t[1]), t[1].DistanceTo(t[2]), t[2].DistanceTo(t[0])});
    const int steps = std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, kMostDenseSteps);
    SampleTriangle(t[0], t[1], t[2], samples, steps);
  }
  const auto tree =
      QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(QVRPolyPointMeshDistanceAccelerator::New(read.Get(), nullptr));
  if (!tree) return -1.0;
  const Farthest there = FarthestSample(*surface.Get(), samples);
  samples.clear();
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int* indices = nullptr;
  if (!polygon->GetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices)) return -1.0;
  const std::unique_ptr<double[]> ownedXyz(xyz);
  const std::unique_ptr<int[]> ownedIndices(indices);
  const auto point = [xyz](int v) { return QVRMathPoint(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]); };
  std::vector<std::uint64_t> sides;
  for (int t = 0; t < nTriangles; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = indices[3 * t + k], b = indices[3 * t + (k + 1) % 3];
      sides.push_back((std::uint64_t(std::min(a, b)) << 32) | std::uint32_t(std::max(a, b)));
    }
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  for (int v = 0; v < nPoints; ++v) samples.push_back(point(v));
  for (const std::uint64_t side : sides) {
    const QVRMathPoint a = point(static_cast<int>(side >> 32)), b = point(static_cast<int>(side & 0xffffffffu));
    samples.push_back(QVRMathPoint(0.5 * (a.x() + b.x()), 0.5 * (a.y() + b.y()), 0.5 * (a.z() + b.z())));
  }
  const Farthest back = FarthestSample(*tree.Get(), samples);
  return there.distance >= 0.0 && back.distance >= 0.0 ? std::max(there.distance, back.distance) : -1.0;
}

// The bounding-box diagonal a user divides a base mesh's distance to the surface by: the smaller of
// the polygon's and the mesh's (a mesh that misses the farthest tips of the surface has the smaller
// box).
double UserDiagonal(QVRDylMesh* mesh, QVRFyrPolygon* polygon) {
  const double diagonal = polygon->GetBoundingBox().GetDiagonal();
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  QVRMathBox box;
  for (const QVRDylVertex* v : vertices->Vector())
    if (v) box.AddInside(v->GetPoint());
  const double own = box.GetDiagonal();
  return own > 0.0 ? std::min(diagonal, own) : diagonal;
}

// The default deviation as a user measures it on a base mesh (over UserDiagonal).
double UserAim(QVRDylMesh* mesh, QVRFyrPolygon* polygon) { return kDefaultDeviation * UserDiagonal(mesh, polygon); }

// DenseDistance as a share of UserDiagonal, given over the polygon's diagonal (so that it is judged
// against the polygon's aims as a user judges it); negative when it cannot be measured.
double JudgedDistance(QVRDylMesh* mesh, QVRFyrPolygon* polygon) {
  const double distance = DenseDistance(mesh, polygon);
  return distance < 0.0 ? distance : distance * polygon->GetBoundingBox().GetDiagonal() / UserDiagonal(mesh, polygon);
}

// Positions of a base mesh's vertices, to restore.
using Positions = std::vector<std::pair<QVRDylVertex*, QVRMathPoint>>;

Positions PositionsOf(const std::vector<QVRDylVertex*>& vertices) {
  Positions positions;
  for (QVRDylVertex* v : vertices) positions.push_back({v, v->GetPoint()});
  return positions;
}

// Two border neighbours nearest to one place of a loop (both beyond a convex corner of it) would
// be put at one point, their edge and the face on it collapsed: the first of them goes half-way to
// its other border neighbour's place.
void SeparateTiedPlaces(const BorderLoops& loops, const std::vector<std::vector<std::size_t>>& neighbours,
                        std::vector<LoopPlace>& places) {
  const auto offset = [](double from, double to, double length) {
    return BorderLoops::Wrap(to - from + 0.5 * length, length) - 0.5 * length;
  };
  for (std::size_t k = 0; k < places.size(); ++k) {
    if (places[k].loop < 0 || neighbours[k].size() != 2) continue;
    const double length = loops.Length(places[k].loop);
    for (int side = 0; side < 2; ++side) {
      const LoopPlace& tied = places[neighbours[k][side]];
      const LoopPlace& other = places[neighbours[k][1 - side]];
      if (tied.loop != places[k].loop || other.loop != places[k].loop) continue;
      if (std::fabs(offset(places[k].at, tied.at, length)) > kTiedShare * length) continue;
      places[k].at = BorderLoops::Wrap(places[k].at + 0.5 * offset(places[k].at, other.at, length), length);
      break;
    }
  }
}

// The base mesh's vertices fitted to the surface it stands for: each round moves every vertex
// half-way to the mean of its neighbours, a border vertex along the mesh's border between its
// two border neighbours, an inner vertex onto the surface: border vertices that a road laid
// bunched on part of a loop spread along it. Every few rounds the mesh is measured; it ends as the valid one nearest to the surface, as it was when
// none is nearer. With `snap` (a road whose border vertices lie off the border) any valid state is
// better than none, and the rounds run a second time with border vertices only moved onto the
// border, which folds fewer faces where the road's border strip doubles back.
void FitToSurface(QVRDylMesh* mesh, QVRFyrPolygon* polygon, const OpenInput& input, bool snap) {
  if (!mesh || input.loops.empty()) return;
  const QVRMeshValidity report(mesh);
  if (!report.IsValid() || !report.SameTopologyAs(input.validity)) return;  // refused whatever its places
  const auto surface = SurfaceTree(polygon);
  if (!surface) return;
  const BorderLoops loops(input.loops);
  QVRListPtrQVRDylVertex* list = nullptr;
  mesh->GetVertices(list);
  std::vector<QVRDylVertex*> vertices;
  for (QVRDylVertex* v : list->Vector())
    if (v) vertices.push_back(v);
  std::map<const QVRDylVertex*, std::size_t> index;
  for (std::size_t k = 0; k < vertices.size(); ++k) index[vertices[k]] = k;
  // Neighbours of each vertex; a border vertex keeps only its border neighbours.
  std::vector<std::vector<std::size_t>> neighbours(vertices.size());
  std::vector<LoopPlace> places(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    QVRListPtrQVRDylEdge* edges = nullptr;
    vertices[k]->GetEdges(edges);
    const bool border = vertices[k]->IsOnBorder();
    for (QVRDylEdge* e : edges->Vector()) {
      if (!e || (border && !e->IsOnBorder())) continue;
      QVRDylVertex* other = e->GetStartVertex() == vertices[k] ? e->GetEndVertex() : e->GetStartVertex();
      neighbours[k].push_back(index[other]);
    }
    if (border) places[k] = loops.Nearest(vertices[k]->GetPoint());
  }
  SeparateTiedPlaces(loops, neighbours, places);
  Positions best = PositionsOf(vertices);
  double bestDistance = snap ? -1.0 : SurfaceDistance(mesh, polygon);
  const Positions start = best;
  const std::vector<LoopPlace> startPlaces = places;
  std::vector<QVRMathPoint> points(vertices.size());
  // The rounds from the start, border vertices moved `along` the border or only onto it.
  auto rounds = [&](bool along) {
    for (auto& [v, p] : start) v->SetPoint(p);
    places = startPlaces;
    for (int round = 0; round <= kFitRounds; ++round) {
      const std::vector<LoopPlace> was = places;
      for (std::size_t k = 0; k < vertices.size(); ++k) {
        const QVRMathPoint& p = vertices[k]->GetPoint();
        if (vertices[k]->IsOnBorder()) {
          if (places[k].loop < 0) {
            points[k] = p;
            continue;
          }
          if (along && round > 0 && neighbours[k].size() == 2 && was[neighbours[k][0]].loop == places[k].loop &&
              was[neighbours[k][1]].loop == places[k].loop) {
            // The arc from one border neighbour to the other through this vertex, either way round.
            const double length = loops.Length(places[k].loop), self = was[k].at;
            const double before = was[neighbours[k][0]].at, after = was[neighbours[k][1]].at;
            const double forward = BorderLoops::Wrap(self - before, length) + BorderLoops::Wrap(after - self, length);
            const double backward = BorderLoops::Wrap(before - self, length) + BorderLoops::Wrap(self - after, length);
            const double middle = forward <= backward ? before + 0.5 * forward : after + 0.5 * backward;
            const double shift = BorderLoops::Wrap(middle - self + 0.5 * length, length) - 0.5 * length;
            places[k].at = BorderLoops::Wrap(self + 0.5 * shift, length);
          }
          points[k] = loops.At(places[k]);
          continue;
        }
        QVRMathPoint target = p;
        if (round > 0 && !neighbours[k].empty()) {
          QVRMathVector mean(0.0, 0.0, 0.0);
          for (std::size_t n : neighbours[k]) mean = mean + (vertices[n]->GetPoint() - p);
          target = p + mean * (0.5 / neighbours[k].size());
        }
        int triangle = 0;
        QVRMathPoint corners[3], foot;
        double square = 0.0;
        points[k] = surface->Closest(target, triangle, corners, foot, square) ? foot : target;
      }
      for (std::size_t k = 0; k < vertices.size(); ++k) vertices[k]->SetPoint(points[k]);
      if (round % kFitCheck != 0 || !QVRMeshValidity(mesh).IsValid()) continue;
      const double distance = SurfaceDistance(mesh, polygon);
      if (bestDistance < 0.0 || distance < bestDistance) {
        best = PositionsOf(vertices);
        bestDistance = distance;
      }
    }
  };
  rounds(true);
  if (snap) rounds(false);
  for (auto& [v, p] : best) v->SetPoint(p);
}

// Vertices a pull tries on each farthest point, the nearest first, and moves it keeps at most.
constexpr int kPullTries = 8;
constexpr int kPullMoves = 60;
// A mesh farther than the aim by DenseDistance is pulled until it is within this share of it by
// the pull's own measure, or no move helps.
constexpr double kPullMargin = 0.9;
// A face around a moved vertex may turn by less than this angle (its cosine).
constexpr double kPullTurn = 0.5;
// Shares of the way to the farthest point a move tries, the whole way first.
constexpr double kPullShares[] = {1.0, 0.5, 0.25, 0.125};
// A move keeps every corner of the faces it changes within `least` and 180 - `least` degrees, or
// no farther outside them than it was: 70 degrees first (the quads kept near square), then 30;
// where the mesh still misses the aim, each smaller bound in turn, until it is within the aim.
constexpr double kPullCorners[] = {70.0, 30.0, 25.0, 20.0, 15.0, 10.0, 5.0, 0.0};
// The first bounds, tried without bending.
constexpr int kPullKeptBounds = 2;
// Share of a moved vertex's own move that its inner neighbours follow when they are dragged along.
constexpr double kPullDrag = 0.5;

// How far (degrees) each corner of a face lies outside `least`..180 - `least` degrees, in the
// face's order; a corner at a vertex repeated or on a zero-length side counts as 0 degrees.
void CornersOutside(const QVRDylFace* face, double least, std::vector<double>& outside) {
  const int n = face->GetNbEdges();
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  for (int k = 0; k < n; ++k) {
    const QVRMathPoint& p = face->GetVertex(k + 1)->GetPoint();
    const QVRMathVector a = face->GetVertex((k + n - 1) % n + 1)->GetPoint() - p;
    const QVRMathVector b = face->GetVertex((k + 1) % n + 1)->GetPoint() - p;
    const double norms = a.Norm() * b.Norm();
    const double angle = norms > 0.0 ? kDegrees * std::acos(std::clamp(a * b / norms, -1.0, 1.0)) : 0.0;
    outside.push_back(std::max({0.0, least - angle, angle - (180.0 - least)}));
  }
}

// The faces round some vertices, each once, in the order met.
std::vector<QVRDylFace*> FacesAround(const std::vector<QVRDylVertex*>& vertices) {
  std::vector<QVRDylFace*> faces;
  for (const QVRDylVertex* v : vertices) {
    QVRListPtrQVRDylFace* around = nullptr;
    v->GetIncidentFaces(around);
    for (QVRDylFace* face : around->Vector())
      if (face && std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  }
  return faces;
}

// The pull's measure of a base mesh's distance to the surface (that of Distances, its faces sampled
// `spacing` apart and its quads also as they are read, SampleFace), kept per face and per surface
// vertex, so that a move is measured on the faces it changes and the surface vertices near them.
class PullMeasure {
 public:
  PullMeasure(QVRDylMesh* mesh, const QVRPolyPointMeshDistanceAccelerator& surface,
              const std::vector<QVRMathPoint>& surfaceVertices, double spacing);

  const TwoSided& Sides() const { return m_sides; }

  // False when the mesh, `changed` (the faces round the vertices moved) at their new places, is
  // surely no nearer than measured; true when it is nearer by the faces changed, their neighbours
  // and the measures kept of the others (a surface vertex nearest to a face changed is measured to
  // those faces only, so a move that the whole measure would take may be refused). When true,
  // `sampled` holds the farthest sample of each face changed, in their order.
  bool MayBeNearer(const std::vector<QVRDylFace*>& changed, std::vector<Farthest>& sampled) const;

  // The measure after `changed` moved: those faces sampled anew (or given their farthest samples
  // by MayBeNearer at these places), and the surface vertices nearest to them or within their
  // distance of them measured to the whole mesh again; the same as measuring the whole mesh.
  // False (the measure unchanged) when a face is unknown.
  bool Update(const std::vector<QVRDylFace*>& changed, const std::vector<Farthest>* sampled = nullptr);

 private:
  // Faces of the mesh as fans round their centres, and the tree over them.
  void Fans();
  // Measures surface vertex i to the fans.
  void MeasurePoint(std::size_t i);
  // The farthest on each side from the measures kept.
  void Gather();
  // Marks the faces changed; false when one is unknown. Gives the box of their corners.
  bool Mark(const std::vector<QVRDylFace*>& changed, std::vector<char>& isChanged, double low[3],
            double high[3]) const;
  // Whether surface vertex i may be nearer or farther once the faces marked moved: its nearest
  // face is one of them, or they come within its distance (their box closer than that).
  bool Affected(std::size_t i, const std::vector<char>& isChanged, const double low[3], const double high[3]) const;

  QVRDylMesh* m_mesh;
  const QVRPolyPointMeshDistanceAccelerator* m_surface;
  const std::vector<QVRMathPoint>* m_points;
  double m_spacing;
  std::vector<const QVRDylFace*> m_faces;            // in the mesh's order
  std::map<const QVRDylFace*, std::size_t> m_index;  // of each face in m_faces
  std::vector<Farthest> m_faceFarthest;              // the farthest sample of each face
  std::vector<double> m_pointDistance;               // of each surface vertex to the mesh, or -1
  std::vector<QVRMathPoint> m_pointFoot;             // its foot on the mesh
  std::vector<int> m_pointFace;                      // the face nearest to it, or -1
  std::vector<int> m_triangleFace;                   // the face of each fan triangle
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_tree;
  TwoSided m_sides;
};

PullMeasure::PullMeasure(QVRDylMesh* mesh, const QVRPolyPointMeshDistanceAccelerator& surface,
                         const std::vector<QVRMathPoint>& surfaceVertices, double spacing)
    : m_mesh(mesh), m_surface(&surface), m_points(&surfaceVertices), m_spacing(spacing) {
  QVRListPtrQVRDylFace* faces = nullptr;
  m_mesh->GetFaces(faces);
  std::vector<QVRMathPoint> samples;
  for (QVRDylFace* face : faces->Vector()) {
    if (!face) continue;
    m_index[face] = m_faces.size();
    m_faces.push_back(face);
    samples.clear();
    SampleFace(face, samples, m_spacing);
    m_faceFarthest.push_back(FarthestSample(*m_surface, samples));
  }
  Fans();
  m_pointDistance.assign(m_points->size(), -1.0);
  m_pointFoot.assign(m_points->size(), QVRMathPoint());
  m_pointFace.assign(m_points->size(), -1);
  if (m_tree)
    for (std::size_t i = 0; i < m_points->size(); ++i) MeasurePoint(i);
  Gather();
}

void PullMeasure::Fans() {
  const auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  m_triangleFace.clear();
  for (std::size_t f = 0; f < m_faces.size(); ++f) {
    const QVRDylFace* face = m_faces[f];
    const int n = face->GetNbEdges();
    std::vector<int> corners;
    for (int k = 1; k <= n; ++k) corners.push_back(fans->AddVertex(face->GetVertex(k)->GetPoint()));
    const int middle = fans->AddVertex(Centre(face));
    for (int k = 0; k < n; ++k) {
      const int t = fans->AddTriangle(middle, corners[k], corners[(k + 1) % n]);
      if (t >= static_cast<int>(m_triangleFace.size())) m_triangleFace.resize(t + 1, -1);
      if (t > 0) m_triangleFace[t] = static_cast<int>(f);
    }
  }
  m_tree = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      QVRPolyPointMeshDistanceAccelerator::New(fans.Get(), nullptr));
}

void PullMeasure::MeasurePoint(std::size_t i) {
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  QVRPolyPointMeshDistanceRecord record;
  m_pointDistance[i] = -1.0;
  m_pointFace[i] = -1;
  if (distance.Run((*m_points)[i], *m_tree.Get(), record) != 0) return;
  m_pointDistance[i] = record.distance;
  m_pointFoot[i] = record.foot;
  if (record.triangle > 0 && record.triangle < static_cast<int>(m_triangleFace.size()))
    m_pointFace[i] = m_triangleFace[record.triangle];
}

void PullMeasure::Gather() {
  m_sides = TwoSided();
  if (!m_tree) return;
  for (const Farthest& f : m_faceFarthest)
    if (f.distance > m_sides.there.distance) m_sides.there = f;
  for (std::size_t i = 0; i < m_points->size(); ++i)
    if (m_pointDistance[i] > m_sides.back.distance) m_sides.back = {m_pointDistance[i], (*m_points)[i], m_pointFoot[i]};
}

bool PullMeasure::Mark(const std::vector<QVRDylFace*>& changed, std::vector<char>& isChanged, double low[3],
                       double high[3]) const {
  isChanged.assign(m_faces.size(), 0);
  bool first = true;
  for (const QVRDylFace* face : changed) {
    const auto at = m_index.find(face);
    if (at == m_index.end()) return false;
    isChanged[at->second] = 1;
    for (int k = 1; k <= face->GetNbEdges(); ++k) {
      const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
      const double xyz[3] = {p.x(), p.y(), p.z()};
      for (int c = 0; c < 3; ++c) {
        low[c] = first ? xyz[c] : std::min(low[c], xyz[c]);
        high[c] = first ? xyz[c] : std::max(high[c], xyz[c]);
      }
      first = false;
    }
  }
  return !first;
}

bool PullMeasure::Affected(std::size_t i, const std::vector<char>& isChanged, const double low[3],
                           const double high[3]) const {
  const double was = m_pointDistance[i];
  if (was < 0.0) return false;
  if (m_pointFace[i] >= 0 && isChanged[m_pointFace[i]]) return true;
  const QVRMathPoint& p = (*m_points)[i];
  const double xyz[3] = {p.x(), p.y(), p.z()};
  double square = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double out = std::max({0.0, low[c] - xyz[c], xyz[c] - high[c]});
    square += out * out;
  }
  return square < was * was;
}

bool PullMeasure::MayBeNearer(const std::vector<QVRDylFace*>& changed, std::vector<Farthest>& sampled) const {
  sampled.clear();
  const double largest = m_sides.Largest();
  std::vector<char> isChanged;
  double low[3], high[3];
  if (largest < 0.0 || !Mark(changed, isChanged, low, high)) return false;
  // The mesh to the surface: the faces not changed as measured, the others anew.
  for (std::size_t f = 0; f < m_faces.size(); ++f)
    if (!isChanged[f] && m_faceFarthest[f].distance >= largest) return false;
  // The surface to the mesh: a surface vertex as far as the largest that the faces changed cannot
  // come nearer stays so.
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < m_points->size(); ++i) {
    const bool affected = Affected(i, isChanged, low, high);
    if (!affected && m_pointDistance[i] >= largest) return false;
    if (affected) near.push_back(i);
  }
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  std::vector<QVRMathPoint> samples;
  for (const QVRDylFace* face : changed) {
    samples.clear();
    SampleFace(face, samples, m_spacing);
    Farthest farthest;
    for (const QVRMathPoint& p : samples) {
      QVRPolyPointMeshDistanceRecord record;
      if (distance.Run(p, *m_surface, record) != 0) continue;
      if (record.distance >= largest) return false;
      if (record.distance > farthest.distance) farthest = {record.distance, p, record.foot};
    }
    sampled.push_back(farthest);
  }
  // Those the faces changed may reach, measured to them and their neighbours.
  if (near.empty()) return true;
  std::vector<QVRDylVertex*> corners;
  for (const QVRDylFace* face : changed)
    for (int k = 1; k <= face->GetNbEdges(); ++k)
      if (std::find(corners.begin(), corners.end(), face->GetVertex(k)) == corners.end())
        corners.push_back(face->GetVertex(k));
  const auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  for (const QVRDylFace* face : FacesAround(corners)) {
    const int n = face->GetNbEdges();
    std::vector<int> ids;
    for (int k = 1; k <= n; ++k) ids.push_back(fans->AddVertex(face->GetVertex(k)->GetPoint()));
    const int middle = fans->AddVertex(Centre(face));
    for (int k = 0; k < n; ++k) fans->AddTriangle(middle, ids[k], ids[(k + 1) % n]);
  }
  const auto local = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      QVRPolyPointMeshDistanceAccelerator::New(fans.Get(), nullptr));
  if (!local) return false;
  for (std::size_t i : near) {
    QVRPolyPointMeshDistanceRecord record;
    if (distance.Run((*m_points)[i], *local.Get(), record) != 0) return false;
    const bool nearestChanged = m_pointFace[i] >= 0 && isChanged[m_pointFace[i]];
    if ((nearestChanged ? record.distance : std::min(m_pointDistance[i], record.distance)) >= largest) return false;
  }
  return true;
}

bool PullMeasure::Update(const std::vector<QVRDylFace*>& changed, const std::vector<Farthest>* sampled) {
  std::vector<char> isChanged;
  double low[3], high[3];
  if (!Mark(changed, isChanged, low, high)) return false;
  if (sampled && sampled->size() == changed.size()) {
    for (std::size_t k = 0; k < changed.size(); ++k) m_faceFarthest[m_index.at(changed[k])] = (*sampled)[k];
  } else {
    std::vector<QVRMathPoint> samples;
    for (std::size_t f = 0; f < m_faces.size(); ++f)
      if (isChanged[f]) {
        samples.clear();
        SampleFace(m_faces[f], samples, m_spacing);
        m_faceFarthest[f] = FarthestSample(*m_surface, samples);
      }
  }
  // The surface vertices to measure again, chosen before the measures change.
  std::vector<std::size_t> again;
  for (std::size_t i = 0; i < m_points->size(); ++i)
    if (Affected(i, isChanged, low, high)) again.push_back(i);
  Fans();
  if (m_tree)
    for (std::size_t i : again) MeasurePoint(i);
  Gather();
  return true;
}

// Moves vertices to new places and keeps them there when no face round them turns by kPullTurn
// or more, no corner of those faces leaves `least`..180 - `least` degrees or goes farther
// outside, `better(faces, false)` (the faces round them, a quick measure) lets it be, the mesh
// stays valid and `better(faces, true)` keeps it; else puts them back.
// New places of some vertices.
using Moves = std::vector<std::pair<QVRDylVertex*, QVRMathPoint>>;

template <typename Better>
bool TryMove(const Moves& moves, double least, QVRDylMesh* mesh,
             Better better) {
  std::vector<QVRDylVertex*> moved;
  for (const auto& move : moves) moved.push_back(move.first);
  const std::vector<QVRDylFace*> faces = FacesAround(moved);
  std::vector<QVRMathVector> before;
  std::vector<double> outsideBefore;
  for (const QVRDylFace* face : faces) {
    before.push_back(face->AreaVector());
    CornersOutside(face, least, outsideBefore);
  }
  const Positions was = PositionsOf(moved);
  for (const auto& [v, to] : moves) v->SetPoint(to);
  bool refused = false;
  for (std::size_t f = 0; f < faces.size() && !refused; ++f) {
    const QVRMathVector after = faces[f]->AreaVector();
    const double norms = before[f].Norm() * after.Norm();
    refused = norms <= 0.0 || before[f] * after < kPullTurn * norms;
  }
  if (!refused) {
    std::vector<double> outsideAfter;
    for (const QVRDylFace* face : faces) CornersOutside(face, least, outsideAfter);
    for (std::size_t c = 0; c < outsideAfter.size() && !refused; ++c) refused = outsideAfter[c] > outsideBefore[c];
  }
  if (!refused && better(faces, false) && QVRMeshValidity(mesh).IsValid() && better(faces, true)) return true;
  for (const auto& [v, p] : was) v->SetPoint(p);
  return false;
}

// The base mesh's vertices pulled, one at a time, onto the farthest point of its distance to the
// surface while it is farther than `goal` by the pull's measure (below): where the mesh
// misses a part of the surface (a tip between its vertices, a jag of the border between its
// border vertices) one of the nearest vertices moves onto that surface point or part of the way;
// where a face leaves the surface (across a hole, over a hollow), one moves towards the surface
// point nearest to it. A border vertex moves only along its own border loop, an inner vertex only
// to inner points. Where the vertex alone would bend a corner of its faces too far, its
// neighbours (and theirs) are dragged along part of its way, or its inner neighbours relaxed to
// the middle of their own, onto the surface; where no vertex can move towards the target, the
// nearest inner ones try to move by the way from the farthest point to it. A move is kept when no
// face round the moved vertices turns by kPullTurn or more, no corner of those faces leaves the bound
// of kPullCorners (or goes farther outside), the mesh stays valid and its distance falls, measured
// kDenseSpacing of the diagonal apart on its faces and on the triangles its quads are read as too (a
// vertex pulled onto a tip warps its quads: the split read must keep near the surface, not only the
// fan that SurfaceDistance measures; a coarser grid misses the jags of a noisy border between two
// border vertices and the bumps under a face). With `bend` (a
// mesh already pulled so, still farther than the aim) the corner bound widens in steps
// (kPullCorners) until the mesh is within `goal`. Returns the number of moves kept.
int PullToFarthest(QVRDylMesh* mesh, QVRFyrPolygon* polygon, const OpenInput& input, double goal, bool bend) {
  if (!mesh || input.loops.empty()) return 0;
  const QVRMeshValidity report(mesh);
  if (!report.IsValid() || !report.SameTopologyAs(input.validity)) return 0;
  const auto surface = SurfaceTree(polygon);
  if (!surface) return 0;
  const std::vector<QVRMathPoint> surfaceVertices = PolygonVertices(polygon);
  const BorderLoops loops(input.loops);
  // A point of the surface within this of a border loop lies on it.
  const double onBorder = 1.0e-9 * polygon->GetBoundingBox().GetDiagonal();
  QVRListPtrQVRDylVertex* list = nullptr;
  mesh->GetVertices(list);
  std::vector<QVRDylVertex*> vertices;
  for (QVRDylVertex* v : list->Vector())
    if (v) vertices.push_back(v);
  auto onSurface = [&](const QVRMathPoint& p) {
    int triangle = 0;
    QVRMathPoint corners[3], foot;
    double square = 0.0;
    return surface->Closest(p, triangle, corners, foot, square) ? foot : p;
  };
  // The neighbours of some vertices that are none of them and none of `besides`, in the order of
  // their edges.
  auto neighboursOf = [](const std::vector<QVRDylVertex*>& of, const std::vector<QVRDylVertex*>& besides) {
    std::vector<QVRDylVertex*> ring;
    for (QVRDylVertex* v : of) {
      QVRListPtrQVRDylEdge* edges = nullptr;
      v->GetEdges(edges);
      for (QVRDylEdge* e : edges->Vector()) {
        if (!e) continue;
        QVRDylVertex* other = e->GetStartVertex() == v ? e->GetEndVertex() : e->GetStartVertex();
        if (std::find(ring.begin(), ring.end(), other) == ring.end() &&
            std::find(of.begin(), of.end(), other) == of.end() &&
            std::find(besides.begin(), besides.end(), other) == besides.end())
          ring.push_back(other);
      }
    }
    return ring;
  };
  int moves = 0;
  // The pulled mesh is held to the split its quads are read as too: a vertex pulled onto a tip warps
  // them. A trial is measured on the faces round the moved vertices and the surface near them; a
  // move kept, on the whole mesh.
  auto measure = std::make_unique<PullMeasure>(mesh, *surface.Get(), surfaceVertices,
                                               kDenseSpacing * polygon->GetBoundingBox().GetDiagonal());
  TwoSided sides = measure->Sides();
  if (!sides.Measured() || sides.Largest() <= goal) return moves;
  // The farthest samples of the faces of a trial that the quick measure let be, for the whole one.
  std::vector<Farthest> sampled;
  auto better = [&](const std::vector<QVRDylFace*>& faces, bool keep) {
    if (!keep) return measure->MayBeNearer(faces, sampled);
    PullMeasure next = *measure;
    const bool updated = next.Update(faces, &sampled);
    sampled.clear();
    if (!updated || !next.Sides().Measured() || next.Sides().Largest() >= sides.Largest()) return false;
    *measure = std::move(next);
    sides = measure->Sides();
    return true;
  };
  // Without `bend` the first bounds of the corners in turn, kPullMoves in all; with it the others,
  // kPullMoves each.
  int kept = 0;
  for (int bound = 0; bound < static_cast<int>(std::size(kPullCorners)); ++bound) {
    if (bend == (bound < kPullKeptBounds)) continue;
    const double least = kPullCorners[bound];
    if (bend) kept = 0;
    for (; kept < kPullMoves && sides.Largest() > goal; ++kept, ++moves) {
      const bool missed = sides.back.distance >= sides.there.distance;
      // The point of the mesh at the farthest place, and the surface point it should reach.
      const QVRMathPoint& from = missed ? sides.back.foot : sides.there.at;
      const QVRMathPoint& target = missed ? sides.back.at : sides.there.foot;
      const LoopPlace place = loops.Nearest(target);
      const bool targetOnBorder = loops.At(place).DistanceTo(target) <= onBorder;
      // Vertices by distance, then by their order in the mesh (vertices may share a place).
      std::vector<std::pair<double, std::size_t>> nearest;
      for (std::size_t k = 0; k < vertices.size(); ++k)
        if (!targetOnBorder || vertices[k]->IsOnBorder()) nearest.push_back({vertices[k]->GetPoint().SquareDistanceTo(from), k});
      const std::size_t tries = std::min<std::size_t>(kPullTries, nearest.size());
      std::partial_sort(nearest.begin(), nearest.begin() + tries, nearest.end());
      bool moved = false;
      // When no vertex can move towards the target, the nearest inner vertices try to move by the
      // way from the farthest point to the target, onto the surface (a face beside the surface
      // rather than short of a part of it).
      std::vector<std::pair<double, std::size_t>> nearestInner;
      for (std::size_t k = 0; k < vertices.size(); ++k)
        if (!targetOnBorder && !vertices[k]->IsOnBorder())
          nearestInner.push_back({vertices[k]->GetPoint().SquareDistanceTo(from), k});
      const std::size_t innerTries = std::min<std::size_t>(kPullTries, nearestInner.size());
      std::partial_sort(nearestInner.begin(), nearestInner.begin() + innerTries, nearestInner.end());
      for (std::size_t t = 0; t < tries + innerTries && !moved; ++t) {
        const bool by = t >= tries;
        QVRDylVertex* v = vertices[by ? nearestInner[t - tries].second : nearest[t].second];
        // A border vertex moves along its loop towards the place nearest to the target.
        const LoopPlace own = v->IsOnBorder() ? loops.Nearest(v->GetPoint()) : LoopPlace();
        if (v->IsOnBorder() && own.loop != place.loop) continue;
        // Its neighbours, and theirs, dragged along a smaller share of its way.
        const std::vector<QVRDylVertex*> ring = neighboursOf({v}, {});
        const std::vector<QVRDylVertex*> outer = neighboursOf(ring, {v});
        std::vector<QVRDylVertex*> inside = ring;
        inside.push_back(v);
        const std::vector<QVRDylVertex*> third = neighboursOf(outer, inside);
        for (const double share : kPullShares) {
          QVRMathPoint to = target;
          double shift = 0.0;  // along the loop, for a border vertex
          if (v->IsOnBorder()) {
            const double length = loops.Length(place.loop);
            shift = share * (BorderLoops::Wrap(place.at - own.at + 0.5 * length, length) - 0.5 * length);
            to = loops.At({place.loop, own.at + shift});
          } else if (by) {
            to = onSurface(v->GetPoint() + (target - from) * share);
          } else if (share < 1.0) {
            to = onSurface(v->GetPoint() + (target - v->GetPoint()) * share);
          }
          const QVRMathVector way = to - v->GetPoint();
          // Inner vertices of `group` follow `part` of the way onto the surface; with `along`,
          // border vertices of the moved one's loop follow that part of its shift along the loop;
          // the others stay.
          auto drag = [&](const std::vector<QVRDylVertex*>& group, double part, bool along, Moves& set) {
            for (QVRDylVertex* u : group) {
              if (!u->IsOnBorder()) {
                set.push_back({u, onSurface(u->GetPoint() + way * part)});
              } else if (along && v->IsOnBorder()) {
                const LoopPlace at = loops.Nearest(u->GetPoint());
                if (at.loop == place.loop) set.push_back({u, loops.At({at.loop, at.at + part * shift})});
              }
            }
          };
          // Inner vertices of `group` relaxed `rounds` times towards the middle of their
          // neighbours, onto the surface, the moved vertex at its new place.
          auto relax = [&](const std::vector<QVRDylVertex*>& group, int rounds, Moves& set) {
            const Positions was = PositionsOf(group);
            const QVRMathPoint at = v->GetPoint();
            v->SetPoint(to);
            for (int round = 0; round < rounds; ++round) {
              std::vector<QVRMathPoint> next;
              for (QVRDylVertex* u : group) {
                QVRListPtrQVRDylEdge* edges = nullptr;
                u->GetEdges(edges);
                QVRMathVector mean(0.0, 0.0, 0.0);
                int count = 0;
                for (QVRDylEdge* e : edges->Vector()) {
                  if (!e) continue;
                  const QVRDylVertex* other = e->GetStartVertex() == u ? e->GetEndVertex() : e->GetStartVertex();
                  mean = mean + (other->GetPoint() - u->GetPoint());
                  ++count;
                }
                next.push_back(u->IsOnBorder() || !count ? u->GetPoint() : onSurface(u->GetPoint() + mean * (1.0 / count)));
              }
              for (std::size_t k = 0; k < group.size(); ++k) group[k]->SetPoint(next[k]);
            }
            for (QVRDylVertex* u : group)
              if (!u->IsOnBorder()) set.push_back({u, u->GetPoint()});
            for (const auto& [u, p] : was) u->SetPoint(p);
            v->SetPoint(at);
          };
          // The vertex alone (0); its inner neighbours dragged half its way (1); its border
          // neighbours too (2); theirs a quarter (3); its inner neighbours relaxed once (4); three
          // rings dragged, the nearer the farther (5, 6); two rings relaxed thrice (7). The first
          // set kept wins; a set that moves no vertex more than the one it adds to is not tried.
          std::vector<Moves> sets(8, Moves{{v, to}});
          drag(ring, kPullDrag, false, sets[1]);
          drag(ring, kPullDrag, true, sets[2]);
          sets[3] = sets[2];
          drag(outer, kPullDrag * kPullDrag, true, sets[3]);
          relax(ring, 1, sets[4]);
          drag(ring, 0.75, true, sets[5]);
          drag(outer, 0.5, true, sets[5]);
          drag(third, 0.25, true, sets[5]);
          drag(ring, 1.0, true, sets[6]);
          drag(outer, 2.0 / 3.0, true, sets[6]);
          drag(third, 1.0 / 3.0, true, sets[6]);
          std::vector<QVRDylVertex*> rings = ring;
          rings.insert(rings.end(), outer.begin(), outer.end());
          relax(rings, 3, sets[7]);
          for (std::size_t k = 0; k < sets.size() && !moved; ++k)
            if (k == 0 || sets[k].size() > sets[k == 2 || k == 3 ? k - 1 : 0].size())
              moved = TryMove(sets[k], least, mesh, better);
          if (moved) break;
        }
      }
      if (!moved) break;
    }
    if (sides.Largest() <= goal) break;
  }
  return moves;
}

// A base mesh that a conversion may hand out: no fault, the mesh's topology, and its borders
// where the mesh's are. `why` says what is wrong otherwise.
bool Acceptable(QVRDylMesh* mesh, const OpenInput& input, std::string& why) {
  const QVRMeshValidity report(mesh);
  if (!report.IsValid()) {
    why = report.Failure();
    return false;
  }
  if (!report.SameTopologyAs(input.validity, &why)) return false;
  if (FollowsTheBorder(mesh, input)) return true;
  why = "a border of the base mesh leaves the mesh's border by more than a border edge";
  return false;
}

// One conversion with every border a constraint, gradient flows `spacing` apart and iso flows `iso`
// apart (`spacing` when not positive).
MeshHolder ExplicitRun(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const OpenInput& input, double spacing,
                       std::string& why, double iso = 0.0) {
  std::vector<ConstraintHolder> constraints;
  BorderConstraints(factory, polygon, constraints);
  std::unique_ptr<QVRTqmPolygonToBaseMesh> conversion(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
  if (!conversion) return MeshHolder();
  conversion->SetDistance(1, spacing);
  conversion->SetDistance(2, iso > 0.0 ? iso : spacing);
  for (ConstraintHolder& constraint : constraints) conversion->AddConstraint(constraint.Get());
  std::string failed;
  int code = 0;
  const auto addFlows = [&](QVRTqmPolygonToBaseMesh& counted) { AddInnerBorderFlows(counted, input, spacing); };
  if (!RunConversion(*conversion, false, failed, code, addFlows)) {
    why = "the " + failed + " run failed (code " + std::to_string(code) + ")";
    return MeshHolder();
  }
  return MeshHolder::Adopt(conversion->GetBaseMesh());
}

// One border-driven conversion starting from `flows` flows of each kind.
MeshHolder BorderRun(QVRGeoFactory& factory, QVRFyrPolygon* polygon, int flows, std::string& why) {
  std::vector<QVRFyrPolygon*> left;
  MeshHolder mesh;
  {
    QVRTqmConvertMesh conversion(&factory, polygon);
    conversion.SetNumberOfFlows(1, flows);
    conversion.SetNumberOfFlows(0, flows);
    const int rc = conversion.Run();
    if (rc == 0) mesh = MeshHolder::Adopt(conversion.GetBaseMesh());
    if (!mesh) why = "the border-driven conversion failed (code " + std::to_string(rc) + ")";
    // The polygons the run leaves for its caller are read by its operator until it is gone.
    for (QVRFyrPolygon* p : {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()})
      if (p) left.push_back(p);
  }
  for (QVRFyrPolygon* p : left) factory.Remove(p);
  return mesh;
}

// One field-aligned remesher run asking for `faces` faces, aligned to the borders.
MeshHolder RemeshRun(QVRGeoFactory& factory, QVRIPolyMesh* input, int faces, std::string& why) {
  std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, input));
  if (!op) {
    why = "the remesher could not be created";
    return MeshHolder();
  }
  op->SetSurfaceDensity(faces, 0);
  op->SetParameters(true, false, true, 2);
  MeshHolder mesh;
  if (op->Run() == 0) mesh = MeshHolder::Adopt(op->GetBaseMesh());
  if (!mesh) why = "the remesher failed";
  return mesh;
}

constexpr int kAllAims = 4;

// Whether no more than kIrregularShare of the base mesh's vertices are inner ones of a valence
// other than 4.
double IrregularShare(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  int irregular = 0;
  for (QVRDylVertex* v : vertices->Vector())
    if (v && !v->IsOnBorder() && v->GetNbEdges() != 4) ++irregular;
  return vertices->Size() > 0 ? static_cast<double>(irregular) / vertices->Size() : 0.0;
}

bool FewIrregular(QVRDylMesh* mesh) { return IrregularShare(mesh) <= kIrregularShare; }

// By how much a base mesh of `distance` to the surface misses the aims it misses, each as a share
// of its aim, summed: 0 when it meets every aim.
double Shortfall(QVRDylMesh* mesh, QVRFyrPolygon* polygon, int faces, double distance) {
  const QVRMeshValidity report(mesh);
  const int count = mesh->GetNbFaces();
  const double deviation = kDefaultDeviation * polygon->GetBoundingBox().GetDiagonal();
  const double quads = count > 0 ? static_cast<double>(report.GetNbQuads()) / count : 0.0;
  return std::max(0.0, std::abs(count - faces) / (kFaceTolerance * faces) - 1.0) +
         std::max(0.0, distance / deviation - 1.0) + std::max(0.0, 1.0 - quads / kQuadShare) +
         std::max(0.0, IrregularShare(mesh) / kIrregularShare - 1.0);
}

// How many of the kAllAims aims a base mesh meets for `faces` faces on the polygon: the face count
// within its tolerance, the surface within the default deviation, quads only or nearly, and few
// irregular inner vertices; the distance to the surface and whether it is quads or nearly come
// out too. With `measured` not negative, that is the distance (else SurfaceDistance).
int AimsMet(QVRDylMesh* mesh, QVRFyrPolygon* polygon, int faces, double& distance, bool& quads, double measured = -1.0) {
  const QVRMeshValidity report(mesh);
  distance = measured >= 0.0 ? measured : SurfaceDistance(mesh, polygon);
  const int count = mesh->GetNbFaces();
  quads = report.GetNbQuads() >= kQuadShare * count;
  return (std::abs(count - faces) <= kFaceTolerance * faces) +
         (distance <= kDefaultDeviation * polygon->GetBoundingBox().GetDiagonal()) + quads + FewIrregular(mesh);
}

// The aims a base mesh meets for `faces` faces on the polygon, as a function of the mesh.
auto AimsFor(QVRFyrPolygon* polygon, int faces) {
  return [polygon, faces](QVRDylMesh* mesh) {
    double distance = 0.0;
    bool quads = false;
    return AimsMet(mesh, polygon, faces, distance, quads);
  };
}

// The best acceptable base mesh of one road for `faces` faces. `size` is the road's size setting
// (a spacing or a number of flows) and `scale(size, ratio)` the setting for `ratio` times as many
// faces; `aims(mesh)` counts the aims the mesh meets and `polish(mesh)` may replace an acceptable
// mesh within the count's tolerance by a better one (the settings follow the mesh as made). Every base mesh made, acceptable or
// not, tells the setting expected to give `faces`; a refused or failed run is retried a little off
// that setting, since the layout of the flows, and with it the faults of a base mesh, changes with
// the setting. So is a run near the count that misses another aim: the valences and the share of
// quads change from one setting to the next as well. A setting already tried is passed over (the
// runs are deterministic). The mesh within the face count's tolerance comes first, as in the
// choice between roads, then the one meeting more aims, of equals the first near the count (else
// the nearer); the runs end once the best is near and meets all.
template <typename Run, typename Scale, typename Aims, typename Polish>
MeshHolder BestOfRoad(const OpenInput& input, int faces, double size, Run run, Scale scale, Aims aims, Polish polish,
                      std::string& why, int attempts = kAttempts) {
  static const double kNudges[] = {1.0, 0.96, 1.04, 0.92, 1.08, 0.88, 1.12, 0.84, 1.16};
  constexpr int kNbNudges = sizeof(kNudges) / sizeof(kNudges[0]);
  constexpr double kNear = 0.5 * kFaceTolerance;
  MeshHolder best;
  double bestGap = 0.0, expected = size;
  int bestAims = -1;
  int nudge = 0;
  std::vector<double> tried;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (std::find(tried.begin(), tried.end(), size) != tried.end()) {
      size = scale(expected, kNudges[++nudge % kNbNudges]);
      continue;
    }
    tried.push_back(size);
    MeshHolder mesh = run(size, why);
    ++nudge;
    if (mesh) {
      const double ratio = static_cast<double>(faces) / std::max(1, mesh->GetNbFaces());
      expected = scale(size, ratio);
      if (Acceptable(mesh.Get(), input, why)) {
        if (std::abs(mesh->GetNbFaces() - faces) <= kFaceTolerance * faces) polish(mesh);
        const double gap = std::fabs(static_cast<double>(mesh->GetNbFaces()) / faces - 1.0);
        const int met = aims(mesh.Get());
        const bool count = gap <= kFaceTolerance, bestCount = best && bestGap <= kFaceTolerance;
        if (!best || count > bestCount ||
            (count == bestCount && (met > bestAims || (met == bestAims && bestGap > kNear && gap < bestGap)))) {
          best = std::move(mesh);
          bestGap = gap;
          bestAims = met;
        }
        if (bestGap <= kNear && bestAims == kAllAims) break;
        if (gap > kNear) nudge = 0;
      }
    }
    size = scale(expected, kNudges[nudge % kNbNudges]);
  }
  return best;
}

// A candidate of one road: its best acceptable base mesh, or why there is none.
struct Candidate {
  const char* road;
  MeshHolder mesh;
  std::string why;
  int aims = -1;          // aims its mesh meets, once judged
  double shortfall = 0.0; // by how much it misses the others (Shortfall), once judged
  double distance = 0.0;  // its mesh's distance to the surface, once judged
  bool quads = false;     // whether its mesh is quads or nearly, once judged
};

// A triangle whose corner between two border sides opens this flat (the corner's distance to the
// third side over that side's length at most this) is cut off with its corner.
constexpr double kFlatEar = 0.2;

// The mesh without its flat border ears: a triangle of two border sides whose corner between them
// belongs to no other face and lies within kFlatEar of the third side, an inner edge, goes with
// that corner; the third side becomes border. Null when there is none (or the mesh is not read
// back).
MeshHolder WithoutFlatEars(QVRDylMesh* mesh) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(mesh, obj, error)) return MeshHolder();
  const auto key = [](int a, int b) { return (uint64_t(std::min(a, b)) << 32) | uint32_t(std::max(a, b)); };
  std::map<uint64_t, int> sides;
  std::vector<int> facesOf(obj.GetNbVertices(), 0);
  for (const std::vector<int>& c : obj.faces)
    for (std::size_t k = 0; k < c.size(); ++k) {
      ++sides[key(c[k], c[(k + 1) % c.size()])];
      ++facesOf[c[k]];
    }
  const auto point = [&](int v) { return QVRMathPoint(obj.xyz[3 * v], obj.xyz[3 * v + 1], obj.xyz[3 * v + 2]); };
  std::vector<std::vector<int>> kept;
  std::vector<char> gone(obj.GetNbVertices(), 0);
  for (const std::vector<int>& c : obj.faces) {
    bool ear = false;
    for (std::size_t k = 0; c.size() == 3 && k < 3 && !ear; ++k) {
      const int before = c[(k + 2) % 3], corner = c[k], after = c[(k + 1) % 3];
      if (facesOf[corner] != 1 || sides[key(before, after)] != 2 || gone[before] || gone[after]) continue;
      const Segment third{point(before), point(after)};
      const double length = third.first.DistanceTo(third.second);
      ear = length > 0.0 && std::sqrt(SquaredDistanceToSegment(point(corner), third)) <= kFlatEar * length;
      if (ear) gone[corner] = 1;
    }
    if (!ear) kept.push_back(c);
  }
  if (kept.size() == obj.faces.size()) return MeshHolder();
  // The corners cut off leave the vertex list; the others keep their order.
  std::vector<int> index(obj.GetNbVertices(), -1);
  QVRObjFile cut;
  for (int v = 0; v < obj.GetNbVertices(); ++v)
    if (!gone[v]) {
      index[v] = cut.GetNbVertices();
      cut.xyz.insert(cut.xyz.end(), obj.xyz.begin() + 3 * v, obj.xyz.begin() + 3 * v + 3);
    }
  for (std::vector<int>& c : kept) {
    for (int& v : c) v = index[v];
    cut.faces.push_back(std::move(c));
  }
  return MeshHolder::Adopt(QVRObjBaseMeshIO::FromObj(cut, "without ears", error));
}

// Changes of no gain a pair move of the relaxed clean-up may chain.
constexpr int kPairDepth = 3;

// The mesh without its flat border ears, kept when no farther from the surface, then through the
// local clean-up of valences (CleanUpBaseMesh: border vertices stay, each held to the valence of
// its corner's turn); each step kept when the mesh stays acceptable and meets as many aims. The
// earless mesh cleaned up again with deeper pair moves and a change refused as the points are
// tried with its free corners relaxed onto the surface takes the place of that only when it meets
// more aims. With `within` not negative (a pulled mesh) each step is also kept only when the mesh
// is then no farther than `within` or than it was.
void CleanUp(MeshHolder& ioMesh, QVRFyrPolygon* polygon, const OpenInput& input, int faces, double within = -1.0) {
  if (!ioMesh) return;
  double distance = 0.0;
  bool quads = false;
  int met = AimsMet(ioMesh.Get(), polygon, faces, distance, quads);
  // `cleaned` replaces the mesh when acceptable, of as many aims (with `more`, of more) and, with
  // `nearer`, no farther.
  const auto keepIfBetter = [&](MeshHolder& cleaned, bool nearer, bool more) {
    std::string why;
    if (!cleaned || cleaned.Get() == ioMesh.Get() || !Acceptable(cleaned.Get(), input, why)) return;
    double cleanedDistance = 0.0;
    const int cleanedMet = AimsMet(cleaned.Get(), polygon, faces, cleanedDistance, quads);
    if (cleanedMet < met + (more ? 1 : 0) || (nearer && cleanedDistance > distance)) return;
    if (within >= 0.0 && cleanedDistance > std::max(within, distance)) return;
    ioMesh = std::move(cleaned);
    met = cleanedMet;
    distance = cleanedDistance;
  };
  MeshHolder earless = WithoutFlatEars(ioMesh.Get());
  keepIfBetter(earless, true, false);
  const MeshHolder start = ioMesh;
  const double startDistance = distance;
  MeshHolder cleaned = start;
  CleanUpBaseMesh(polygon, cleaned, startDistance);
  keepIfBetter(cleaned, false, false);
  if (met == kAllAims) return;
  MeshHolder relaxed = start;
  CleanUpBaseMesh(polygon, relaxed, startDistance, kPairDepth, true);
  if (relaxed.Get() != start.Get()) keepIfBetter(relaxed, false, true);
}

// The best acceptable base mesh with every border a constraint, the spacing adjusted to the count.
MeshHolder EveryBorderRoad(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const OpenInput& input, int faces,
                           std::string& why) {
  const auto aims = AimsFor(polygon, faces);
  return BestOfRoad(
      input, faces, std::sqrt(Area(polygon) / faces),
      [&](double s, std::string& failed) {
        MeshHolder mesh = ExplicitRun(factory, polygon, input, s, failed);
        FitToSurface(mesh.Get(), polygon, input, false);
        return mesh;
      },
      [](double s, double ratio) { return s / std::sqrt(ratio); }, aims,
      [&](MeshHolder& mesh) { CleanUp(mesh, polygon, input, faces); }, why);
}

// Every road, and the base mesh that meets more aims (the nearer to the surface of equals): every
// border a constraint keeps the inner borders of a patch as they are, the border-driven
// conversion lays a more regular grid on a patch with one border, the field-aligned remesher
// follows a curved or noisy surface with few irregular vertices. Without `pull` each road's layout
// is judged as it comes (the default size: the count is searched instead).
OpenConversion ConvertToFaces(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const OpenInput& input,
                              int faces, bool pull = true) {
  OpenConversion result;
  std::vector<Candidate> candidates;
  candidates.push_back({kExplicitRoad, MeshHolder(), {}});
  candidates.back().mesh = EveryBorderRoad(factory, polygon, input, faces, candidates.back().why);
  // With more than two borders the border-driven conversion closes the inner ones (the holes to
  // trim of its caller): no base mesh of it could keep them.
  candidates.push_back({kBorderRoad, MeshHolder(), {}});
  if (input.validity.GetNbBorderLoops() <= 2) {
    candidates.back().mesh = BestOfRoad(
        input, faces, FlowsForFaces(faces),
        [&](double flows, std::string& why) {
          MeshHolder mesh = BorderRun(factory, polygon, static_cast<int>(flows), why);
          FitToSurface(mesh.Get(), polygon, input, false);
          return mesh;
        },
        [](double flows, double ratio) { return std::max(2.0, std::round((flows - 1.0) * std::sqrt(ratio)) + 1.0); },
        AimsFor(polygon, faces), [](MeshHolder&) {}, candidates.back().why);
  } else {
    candidates.back().why = "the border-driven conversion closes the inner borders of a mesh with more than two";
  }
  // Each mesh is pulled onto the surface where a user could measure it farther than kSampledMargin
  // of the deviation aimed at (JudgedDistance), until it is within kPullMargin of it (with `bend`,
  // within kSampledMargin), then judged once; the remesher's many attempts are spent only when
  // neither road above meets every aim.
  const double aim = kDefaultDeviation * polygon->GetBoundingBox().GetDiagonal();
  auto judge = [&](Candidate& candidate, bool bend) {
    if (!candidate.mesh) return;
    double distance = JudgedDistance(candidate.mesh.Get(), polygon);
    if (pull && distance > kSampledMargin * aim &&
        PullToFarthest(candidate.mesh.Get(), polygon, input,
                       (bend ? kSampledMargin : kPullMargin) * UserAim(candidate.mesh.Get(), polygon), bend)) {
      if (candidate.road != kBorderRoad && std::abs(candidate.mesh->GetNbFaces() - faces) <= kFaceTolerance * faces)
        CleanUp(candidate.mesh, polygon, input, faces, aim);
      distance = JudgedDistance(candidate.mesh.Get(), polygon);
    }
    candidate.aims = AimsMet(candidate.mesh.Get(), polygon, faces, candidate.distance, candidate.quads, distance);
    candidate.shortfall = Shortfall(candidate.mesh.Get(), polygon, faces, candidate.distance);
  };
  bool allAimsMet = false;
  for (Candidate& candidate : candidates) {
    judge(candidate, false);
    if (candidate.aims == kAllAims) allAimsMet = true;
  }
  QVRIPolyMesh* copy = nullptr;
  if (!allAimsMet) QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, copy);
  auto triangles = QVRRefHolder<QVRIPolyMesh>::Adopt(copy);
  candidates.push_back({kRemeshRoad, MeshHolder(), {}});
  if (allAimsMet) {
    candidates.back().why = "not tried: another road meets every aim";
  } else if (triangles) {
    candidates.back().mesh = BestOfRoad(
        input, faces, faces,
        [&](double asked, std::string& why) {
          MeshHolder mesh = RemeshRun(factory, triangles.Get(), static_cast<int>(asked), why);
          FitToSurface(mesh.Get(), polygon, input, true);
          return mesh;
        },
        [](double asked, double ratio) { return std::max(1.0, std::round(asked * ratio)); }, AimsFor(polygon, faces),
        [&](MeshHolder& mesh) { CleanUp(mesh, polygon, input, faces); }, candidates.back().why, kRemeshAttempts);
    judge(candidates.back(), false);
    triangles.Reset();
  } else {
    candidates.back().why = "the mesh could not be copied for the remesher";
  }
  // When none is within the aim with its corners kept, or none meets every aim, each is pulled
  // further, its corners bent (a result that misses only the distance may then meet every aim, as
  // may one whose triangles are moved below).
  if (pull && (std::none_of(candidates.begin(), candidates.end(),
                            [&](const Candidate& c) { return c.mesh && c.distance <= aim; }) ||
               std::none_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.aims == kAllAims; })))
    for (Candidate& candidate : candidates) judge(candidate, true);
  // When none meets every aim, a result within the count of too many irregular inner vertices has
  // its triangles moved (no farther than kMoveRoom of the aim beyond the aim or than it was, then
  // pulled back as the bent pull does), kept when it stays acceptable and meets as many aims.
  if (pull && std::none_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.aims == kAllAims; }))
    for (Candidate& candidate : candidates) {
      if (!candidate.mesh || std::abs(candidate.mesh->GetNbFaces() - faces) > kFaceTolerance * faces ||
          FewIrregular(candidate.mesh.Get()))
        continue;
      MeshHolder moved = candidate.mesh;
      MoveTriangles(polygon, moved, std::max(candidate.distance, aim) + kMoveRoom * aim);
      std::string why;
      double distance = 0.0;
      bool quads = false;
      if (moved.Get() == candidate.mesh.Get() || !Acceptable(moved.Get(), input, why)) continue;
      double judged = JudgedDistance(moved.Get(), polygon);
      if (judged > std::max(candidate.distance, kSampledMargin * aim)) {
        PullToFarthest(moved.Get(), polygon, input, kSampledMargin * UserAim(moved.Get(), polygon), true);
        if (!Acceptable(moved.Get(), input, why)) continue;
        judged = JudgedDistance(moved.Get(), polygon);
      }
      const int met = AimsMet(moved.Get(), polygon, faces, distance, quads, judged);
      if (met < candidate.aims) continue;
      candidate.mesh = std::move(moved);
      candidate.aims = met;
      candidate.shortfall = Shortfall(candidate.mesh.Get(), polygon, faces, distance);
      candidate.distance = distance;
      candidate.quads = quads;
    }
  // The face count asked comes first; of the meshes within it, those farther from the surface than
  // the nearest one by more than kDistanceSlack of the diagonal drop out (no other aim is worth
  // that distance); then the number of aims met, then by how little it misses the others
  // (Shortfall), then quads (a base mesh to subdivide), then the distance.
  const auto withinCount = [&](const Candidate& candidate) {
    return std::abs(candidate.mesh->GetNbFaces() - faces) <= kFaceTolerance * faces;
  };
  double nearest = -1.0;
  for (const Candidate& candidate : candidates)
    if (candidate.mesh && withinCount(candidate) && (nearest < 0.0 || candidate.distance < nearest))
      nearest = candidate.distance;
  const double farthest = nearest + kDistanceSlack * polygon->GetBoundingBox().GetDiagonal();
  Candidate* chosen = nullptr;
  bool chosenCount = false;
  for (Candidate& candidate : candidates) {
    if (!candidate.mesh) continue;
    const bool count = withinCount(candidate);
    if (count && candidate.distance > farthest) continue;
    if (!chosen || count > chosenCount ||
        (count == chosenCount &&
         (candidate.aims > chosen->aims ||
          (candidate.aims == chosen->aims && candidate.shortfall < chosen->shortfall) ||
          (candidate.aims == chosen->aims && candidate.shortfall == chosen->shortfall &&
           (candidate.quads > chosen->quads ||
            (candidate.quads == chosen->quads && candidate.distance < chosen->distance)))))) {
      chosen = &candidate;
      chosenCount = count;
    }
  }
  if (!chosen) {
    for (const Candidate& candidate : candidates)
      result.failure += (result.failure.empty() ? "" : "; ") + candidate.why;
    return result;
  }
  result.road = chosen->road;
  result.mesh = std::move(chosen->mesh);
  return result;
}

// A copy of the polygon's points and triangles in `factory`, or null.
QVRFyrPolygon* CopyInto(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int* indices = nullptr;
  if (!polygon->GetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices)) return nullptr;
  const std::unique_ptr<double[]> ownedXyz(xyz);
  const std::unique_ptr<int[]> ownedIndices(indices);
  QVRFyrPolygon* copy = factory.CreateFyrPolygon();
  if (!copy) return nullptr;
  if (!copy->SetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices)) {
    factory.Remove(copy);
    return nullptr;
  }
  copy->Refresh();
  return copy;
}

// The default size: from faces of a sixteenth of the diagonal a side, twice as many faces at a
// time until the base mesh keeps within the deviation of the surface as a user measures it
// (JudgedDistance) or the faces would be smaller than the polygon's triangles. The layouts are not
// pulled onto the surface: a coarse layout pulled within the deviation keeps skewed faces.
OpenConversion ConvertToDefaultSize(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const OpenInput& input) {
  const double diagonal = polygon->GetBoundingBox().GetDiagonal();
  const double area = Area(polygon);
  const int most = std::max(1, polygon->GetNbTriangles(false) / 2);
  int faces = std::clamp(static_cast<int>(area / (diagonal * diagonal / 256.0)), 1, most);
  OpenConversion result = ConvertToFaces(factory, polygon, input, faces, false);
  const auto far = [&](QVRDylMesh* mesh) {
    const double distance = JudgedDistance(mesh, polygon);
    return distance < 0.0 || distance > kDefaultDeviation * diagonal;
  };
  while (result.mesh && faces < most && far(result.mesh.Get())) {
    faces = std::min(most, 2 * faces);
    OpenConversion finer = ConvertToFaces(factory, polygon, input, faces, false);
    if (!finer.mesh) break;
    result = std::move(finer);
  }
  return result;
}

void Report(QVRDylMesh* mesh, const char* road) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector()) ++bySides[face->GetNbEdges()];
  std::printf("road: %s\n", road);
  std::printf("base mesh: %d faces, %d edges, %d vertices\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices());
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

int ConvertAndWrite(QVRFyrPolygon* polygon, const BorderOptions& options) {
  int faces = options.faces;
  if (faces <= 0 && options.edgeLength > 0.0)
    faces = std::max(1, static_cast<int>(Area(polygon) / (options.edgeLength * options.edgeLength)));
  OpenConversion conversion = ConvertOpenPolygon(polygon, faces);
  if (!conversion.mesh) {
    std::fprintf(stderr, "qvrtqm: no base mesh keeps the borders of the mesh: %s\n", conversion.failure.c_str());
    return kConversionError;
  }
  Report(conversion.mesh.Get(), conversion.road.c_str());
  const QVRMeshValidity validity(conversion.mesh.Get());
  if (!ValidBeforeWriting(validity)) return kConversionError;
  std::string error;
  const bool written = QVRObjBaseMeshIO::Write(conversion.mesh.Get(), options.output, error);
  conversion.mesh.Reset();
  if (!written) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", options.output.c_str());
  ReportValidity(validity, std::cout);
  return 0;
}

// The conversion of `polygon` by `convert(factory, copy, input)`, on a copy.
template <typename Convert>
OpenConversion ConvertCopy(QVRFyrPolygon* polygon, Convert convert) {
  OpenConversion result;
  OpenInput input(polygon);
  if (!input.validity.IsValid()) {
    result.failure = "the mesh itself is not valid: " + input.validity.Failure();
    return result;
  }
  // The conversions run on a copy in a factory whose resolution follows the size of the mesh,
  // not the caller's: a resolution near the mesh's edge lengths merges flows and nodes apart.
  QVRGeoFactory own(kRelativeResolution * polygon->GetBoundingBox().GetDiagonal());
  QVRFyrPolygon* copy = CopyInto(own, polygon);
  if (!copy) {
    result.failure = "the mesh could not be copied";
    return result;
  }
  ReadBorder(own, copy, input);
  result = convert(own, copy, input);
  own.Remove(copy);
  return result;
}

}  // namespace

OpenConversion ConvertOpenPolygon(QVRFyrPolygon* polygon, int faces) {
  return ConvertCopy(polygon, [faces](QVRGeoFactory& factory, QVRFyrPolygon* copy, const OpenInput& input) {
    return faces > 0 ? ConvertToFaces(factory, copy, input, faces) : ConvertToDefaultSize(factory, copy, input);
  });
}

OpenConversion ConvertOpenPolygonEveryBorder(QVRFyrPolygon* polygon, int faces) {
  return ConvertCopy(polygon, [faces](QVRGeoFactory& factory, QVRFyrPolygon* copy, const OpenInput& input) {
    OpenConversion result;
    result.mesh = EveryBorderRoad(factory, copy, input, std::max(1, faces), result.failure);
    if (result.mesh) {
      result.road = kExplicitRoad;
      result.failure.clear();
    }
    return result;
  });
}

OpenConversion ConvertOpenPolygonAtSpacings(QVRFyrPolygon* polygon, double gradient, double iso) {
  return ConvertCopy(polygon, [gradient, iso](QVRGeoFactory& factory, QVRFyrPolygon* copy, const OpenInput& input) {
    OpenConversion result;
    MeshHolder mesh = ExplicitRun(factory, copy, input, gradient, result.failure, iso);
    if (!mesh) return result;
    FitToSurface(mesh.Get(), copy, input, false);
    if (!Acceptable(mesh.Get(), input, result.failure)) return result;
    result.mesh = std::move(mesh);
    result.road = kExplicitRoad;
    result.failure.clear();
    return result;
  });
}

double SurfaceDistance(QVRDylMesh* mesh, QVRFyrPolygon* polygon) {
  const auto surface = SurfaceTree(polygon);
  if (!surface) return -1.0;
  return Distances(mesh, *surface.Get(), PolygonVertices(polygon)).Largest();
}

int RunBorderConvert(int argc, char** argv, DriverInput& input) {
  BorderOptions options;
  std::string error;
  if (argc < 4 || !ParseBorderOptions(argc, argv, options, error)) return kNotTheBorderRoad;
  if (!error.empty()) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return -1;
  }
  int result = 0;
  QVRFyrPolygon* polygon = input.Readable(result);
  if (!polygon) return result;
  if (input.WithoutTriangle()) return kNotTheBorderRoad;  // the explicit road reports an input without triangle
  std::optional<QuietDebugStream> quiet;
  if (options.quiet) quiet.emplace();
  result = kNotTheBorderRoad;
  if (HasBorder(input.Factory(), polygon)) {
    std::printf("mesh: %s (%d vertices, %d triangles, %d border loops)\n", options.input.c_str(),
                polygon->GetNbVertices(), polygon->GetNbTriangles(false), QVRMeshValidity(polygon).GetNbBorderLoops());
    result = ConvertAndWrite(polygon, options);
  } else if (options.faces > 0 || options.edgeLength > 0.0) {
    std::fprintf(stderr, "qvrtqm: --faces and --edge-length need a mesh with borders\n");
    result = -1;
  }
  return result;
}
