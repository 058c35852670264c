#include "QVRTqmFillAllHoles.h"

#include "QVRTqmBandAroundLoop.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmConfigurationRule.h"
#include "QVRTqmExtrudeBorder.h"
#include "QVRTqmFairFill.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmFilledHoleFailure.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefineFill.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXDebug.h"
#include "QVRPWXOutput.h"
#include "QVRParallelFor.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTaskGroup.h"
#include "QVRTimes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kTimer = 1;
constexpr int kTotalTimer = 2;
constexpr int kFirstBandRings = 2;
constexpr int kSecondBandRings = 5;
constexpr int kFairingPasses = 3;
// Rounds of merging narrow vertices of a sound fill, each followed by relaxation and flips.
constexpr int kWideningRounds = 3;
// Holes of a batch, whose bands are filled at once; the bands and patches of two batches at most
// are held at a time.
constexpr int kBandsAtOnce = 64;

void Show(QVRFyrPolygon* polygon) {
  QVRPWXDebug::NoShow();
  polygon->SetShowMode(8);
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
}

// Everything of a band a fill reads: its vertices (number, point, position), its triangles
// (corners, orientation) and whether it surrounds its hole.
void PrintOfBand(QVRFyrPolygon* band, bool inner, std::vector<int>& cells, std::vector<double>& xyz) {
  cells.assign({inner ? 1 : 0, band->GetMaxVertexNumber(), band->GetNbTriangles(true), band->GetNbPoints(true)});
  xyz.clear();
  for (int v = 1; v <= band->GetMaxVertexNumber(); ++v) {
    if (!band->IsAVertex(v)) continue;
    double p[3] = {0.0, 0.0, 0.0};
    band->GetVertexCoordinates(v, p);
    cells.push_back(v);
    cells.push_back(band->GetPointOfVertex(v));
    xyz.insert(xyz.end(), p, p + 3);
  }
  for (int t = 1; t <= band->GetNbTriangles(true); ++t) {
    int c[3] = {0, 0, 0};
    bool orientation = false;
    if (!band->GetTriangle(t, c, orientation)) continue;
    cells.insert(cells.end(), {t, c[0], c[1], c[2], orientation ? 1 : 0});
  }
}

// Marks of polygon vertices in a table indexed by vertex number, kept all zero between uses.
class TableOfMarks {
public:
  explicit TableOfMarks(std::vector<unsigned char>& table) : m_table(table) {}
  unsigned char& operator[](int w) {
    const auto k = static_cast<std::size_t>(w);
    if (k >= m_table.size()) m_table.resize(k + 1, 0);
    return m_table[k];
  }

private:
  std::vector<unsigned char>& m_table;
};

// Marks of the few polygon vertices one band reaches, for a trace taken on a worker thread.
class FewMarks {
public:
  unsigned char& operator[](int w) { return m_marks[w]; }

private:
  std::unordered_map<int, unsigned char> m_marks;
};

// Everything the two-ring band of `loop` is built from, read from the polygon in the order the
// band reads it: each front vertex with its fan (triangle, whether it is one, corners), then the
// number and point of every band vertex and the points of the loop. Equal traces give the same
// band. The marks (all zero) are left all zero.
template <class Marks>
void TraceOfBand(const QVRFyrPolygon* polygon, const QVRRawCollint& loop, Marks&& marks, std::vector<int>& ints,
                 std::vector<double>& xyz) {
  constexpr unsigned char kInFront = 1, kInBand = 2;
  ints.clear();
  xyz.clear();
  std::vector<int> front(loop.Vector().begin(), loop.Vector().end()), next, vertices;
  auto mark = [&marks](int w, unsigned char bit) {
    if (w < 0) return false;
    unsigned char& m = marks[w];
    if (m & bit) return false;
    m |= bit;
    return true;
  };
  QVRRawCollint around;
  for (int ring = 1; ring <= kFirstBandRings; ++ring) {
    next.clear();
    for (int v : front) {
      around.RemoveAll();
      polygon->GetTrianglesAroundVertex(v, around);
      ints.push_back(v);
      ints.push_back(around.Size());
      for (int t : around.Vector()) {
        int c[3] = {0, 0, 0};
        const bool isTriangle = polygon->GetTriangle(t, c);
        ints.push_back(t);
        ints.push_back(isTriangle ? 1 : 0);
        ints.push_back(c[0]);
        ints.push_back(c[1]);
        ints.push_back(c[2]);
        if (!isTriangle) continue;
        for (int w : c)
          if (w != v && mark(w, kInFront)) next.push_back(w);
        for (int w : c)
          if (mark(w, kInBand)) vertices.push_back(w);
      }
    }
    for (int w : next) marks[w] &= static_cast<unsigned char>(~kInFront);
    front.swap(next);
  }
  for (int w : vertices) {
    marks[w] = 0;
    double p[3] = {0.0, 0.0, 0.0};
    polygon->GetVertexCoordinates(w, p);
    ints.push_back(w);
    xyz.insert(xyz.end(), p, p + 3);
  }
  for (int v : loop.Vector()) {
    double p[3] = {0.0, 0.0, 0.0};
    polygon->GetVertexCoordinates(v, p);
    xyz.insert(xyz.end(), p, p + 3);
  }
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Sends the calling thread's debug text to a stream while alive.
class SinkOfThread {
public:
  explicit SinkOfThread(std::ostream* sink) : m_previous(QVRPWXOutput::GetOut().SetSink(sink)) {}
  ~SinkOfThread() { QVRPWXOutput::GetOut().SetSink(m_previous); }
  SinkOfThread(const SinkOfThread&) = delete;
  SinkOfThread& operator=(const SinkOfThread&) = delete;

private:
  std::ostream* m_previous;
};

// Merges the narrow vertices of a sound fill away where that widens their angles, relaxing their
// neighbours after each round; puts the fill back as it was when the result is not sound.
void WidenSoundFill(QVRFyrPolygon* polygon, const QVRRawCollint& hole, int triangleBound, int vertexBound) {
  std::vector<std::pair<int, std::array<int, 3>>> triangles;
  std::vector<std::pair<int, QVRMathPoint>> points;
  for (int t = triangleBound + 1; t <= polygon->GetNbTriangles(true); ++t) {
    std::array<int, 3> c;
    if (polygon->GetTriangle(t, c.data())) triangles.push_back({t, c});
  }
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (polygon->IsAVertex(v) && polygon->GetVertexCoordinates(v, p)) points.push_back({v, p});
  }
  int round = 0;
  std::vector<int> around;
  for (; round < kWideningRounds && QVRTqmMergeNarrowFillVertices(polygon, triangleBound, vertexBound, &around) > 0;
       ++round) {
    QVRTqmRelaxFill(polygon, vertexBound, &around);
    around.clear();
  }
  if (round == 0) return;
  std::vector<int> newTriangles, newVertices;
  QVRTqmAddedSince(polygon, triangleBound, vertexBound, newTriangles, newVertices);
  if (QVRTqmFilledHoleFailure(polygon, hole, newTriangles, newVertices).empty()) return;
  // Merged vertices come back under new numbers, their triangles too.
  std::map<int, int> renumbered;
  for (const auto& [v, p] : points) {
    if (polygon->IsAVertex(v))
      polygon->SetVertexCoordinates(v, p);
    else
      renumbered[v] = polygon->AddPoint(p);
  }
  for (auto [t, c] : triangles) {
    for (int& k : c)
      if (const auto found = renumbered.find(k); found != renumbered.end()) k = found->second;
    if (polygon->IsATriangle(t))
      polygon->SetTriangle(t, c.data());
    else
      polygon->AddTriangle(c[0], c[1], c[2]);
  }
}

}  // namespace

// A two-ring band filled ahead of its hole's turn, on a factory of its own with the tolerance of
// the run's factory: its print (taken by the thread that fills it, before the fill), the fill's
// code and patch (brought back to the polygon's scale), and the debug text the fill wrote. `code`
// stays kNotFilled when the band was not filled; `wanted` is false for a band not to be filled.
// The thread that takes `claimed` first fills it, or drops it when its hole no longer needs it;
// `done` (under the hand-off's lock) tells the walk that the fill's results are written.
struct QVRTqmFillAllHoles::BandFill {
  static constexpr int kNotFilled = 2;
  std::unique_ptr<QVRGeoFactory> factory;
  QVRFyrPolygon* band = nullptr;
  QVRFyrPolygon* patch = nullptr;
  bool wanted = false;
  bool inner = false;
  std::vector<int> cells;
  std::vector<double> xyz;
  int code = kNotFilled;
  std::string text;
  std::atomic<bool> claimed{false};
  bool done = false;
  // The trace of the band's build when the build wrote no text; empty otherwise.
  std::vector<int> trace;
  std::vector<double> traceXyz;
};

// The fills running on the worker threads while the walk goes on: those of the batch walked
// (`tasks`) and those of the next batch (`nextTasks`, `next`, from hole `nextBegin` on), built
// ahead from the polygon as the batch walked found it. `dropped` keeps the fills of the batch
// walked given up at its start until `tasks` has ended.
struct QVRTqmFillAllHoles::FillsAhead {
  std::mutex lock;
  std::condition_variable ended;
  std::unique_ptr<QVRTaskGroup> tasks, nextTasks;
  int nextBegin = 0;
  std::vector<std::unique_ptr<BandFill>> next, dropped;
};

QVRTqmFillAllHoles::QVRTqmFillAllHoles(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_polygon(polygon) {
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmDefaultConfiguration(owned);
  m_ownsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

QVRTqmFillAllHoles::QVRTqmFillAllHoles(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                       QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_polygon(polygon) {
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmSettleConfiguration(configuration, owned);
  m_ownsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

QVRTqmFillAllHoles::~QVRTqmFillAllHoles() {
  // The session opened on the working polygon is closed whatever options were used.
  if (m_sessionOpened && m_workingPolygon && m_factory && m_factory->Owns(m_workingPolygon))
    m_workingPolygon->EndSession();
  EndFillsAhead();
  m_holes.reset();
  m_holeCount = 0;
  m_largestBorder.RemoveAll();
  m_directionVertices.RemoveAll();
  m_directions.RemoveAll();
  m_directionMap.reset();
  if (m_ownsConfiguration && m_configuration) m_configuration->Release();
  m_configuration = nullptr;
}

void QVRTqmFillAllHoles::SetFillLargestHole(bool fill) { m_fillLargestHole = fill; }

void QVRTqmFillAllHoles::SetFillBandsAtOnce(bool atOnce) { m_prefill = atOnce; }

void QVRTqmFillAllHoles::SetExtrudeBorders(bool extrude, bool extrudeOnly) {
  m_extrudeBorders = extrude;
  m_extrudeOnly = extrudeOnly;
}

void QVRTqmFillAllHoles::ImposedExtrudeDirections(QVRRawCollint& vertices, QVRListValQVRMathVector& displacements) {
  m_directionVertices = vertices;
  m_directions = displacements;
  m_directionMap = std::make_unique<QVRMapOfIntToInt>();
  for (int k = 1; k <= vertices.Size(); ++k) m_directionMap->Insert(vertices[k], k);
  m_imposedDirections = true;
  m_extrudeOnly = true;
}

QVRFyrPolygon* QVRTqmFillAllHoles::GetPolygon() { return m_workingPolygon; }

void QVRTqmFillAllHoles::GetCharacteristic(double& area, int& borderCount) {
  area = m_area;
  borderCount = m_borderCount;
}

int QVRTqmFillAllHoles::GetNbHolesLeftOpen() const { return m_holesLeftOpen; }

bool QVRTqmFillAllHoles::DistancePtToBoundary(QVRMathPoint& point, QVRFyrPolygon*, int n, QVRMathPoint* points,
                                              int* used, int& index) {
  index = -1;
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; points && used && i < n; ++i) {
    if (used[i] != 0) continue;
    const double d = point.SquareDistanceTo(points[i]);
    if (d <= best) {
      best = d;
      index = i;
    }
  }
  if (index < 0 || !m_factory) return false;
  const double r = m_factory->GetResolution(0);
  return best <= r * r;
}

int QVRTqmFillAllHoles::Run() {
  if (!m_polygon) return kRunFailed;
  QVRResetTimes(kTotalTimer);
  if (m_imposedDirections)
    if (const int code = ExtrudePolygon()) return code;
  m_protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!m_protectedFactory) return kRunFailed;
  // The worker threads wake up while the copy is made and its holes listed.
  if (m_prefill) {
    EndFillsAhead();
    m_fillsAhead = std::make_unique<FillsAhead>();
    m_fillsAhead->tasks = std::make_unique<QVRTaskGroup>();
    m_fillsAhead->tasks->Run([] {});
  }
  if (CopyFyrPolygon_(m_factory, m_polygon, m_workingPolygon, 1) != 0 || !m_workingPolygon) {
    if (m_workingPolygon) m_protectedFactory->RemoveObject(m_workingPolygon, 0);
    m_workingPolygon = nullptr;
    return kRunFailed;
  }
  if (m_extrudeBorders) {
    // The mean edge sets the strip height only: a walk over every edge of the copy.
    double meanEdge = 0.0;
    QVRTqmBaseMeshServices::EstimateMeanEdgeOfMesh(m_workingPolygon, meanEdge);
    if (const int code = ExtrudeWorkingBorders(meanEdge)) return code;
    if (m_extrudeOnly) return kRunDone;
  }
  m_workingPolygon->BeginSession();
  m_sessionOpened = true;
  if (const int code = ListHoles()) return code;

  // The removal of an unsound fill relies on a polygon without numbering gaps.
  m_workingPolygon->Compact();
  int failures = 0;
  m_holesLeftOpen = 0;
  bool largestLeftOpen = false;
  for (int begin = 0; begin < m_holeCount; begin += kBandsAtOnce) {
    const int end = std::min(m_holeCount, begin + kBandsAtOnce);
    // A lone hole gains nothing from the worker threads.
    if (m_prefill && end - begin > 1) PrefillBands(begin, end);
    for (int i = begin; i < end; ++i)
      if (!FillHole(i, failures) && i == 0 && m_fillLargestHole) largestLeftOpen = true;
    EndBatch();
  }
  EndFillsAhead();
  QVRTqmServicesAlwaysOut() << " Infos Filling Nb KO  = " << failures << "   sur un total de trous interne = "
                            << m_holeCount << "\n";
  QVRTqmServicesAlwaysOut() << " Temps Pour Fill les bords Internes = " << QVRCpuSeconds(kTotalTimer) << "\n";
  Show(m_workingPolygon);
  if (largestLeftOpen) {
    QVRTqmServicesAlwaysOut() << " ----- the largest border could not be filled\n";
    m_workingPolygon->EndSession();
    m_sessionOpened = false;
    m_protectedFactory->RemoveObject(m_workingPolygon, 0);
    m_workingPolygon = nullptr;
    return kRunFailed;
  }
  ComputeCharacteristics();
  return kRunDone;
}

// Every hole of the input is widened along its imposed displacements. All holes are checked
// before any is extruded, so that a refusal leaves the input as it was.
int QVRTqmFillAllHoles::ExtrudePolygon() {
  if (!m_polygon || !m_directionMap) return 1;
  QVRTqmPolygonSession session(m_polygon);
  QVRIPolyMesh* raw = nullptr;
  if (!m_polygon->GetPolyMesh(raw, 0) || !raw) return 1;
  const QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
  QVRPolyGetHolesOper holes(mesh.Get());
  if (holes.Run() < 0 || holes.GetNbHoles() == 0) return 1;
  std::vector<QVRRawCollint> loops;
  std::vector<QVRListValQVRMathVector> displacements;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    QVRRawCollint loop = holes.GetHole(h);
    QVRListValQVRMathVector moves;
    for (int v : loop.Vector()) {
      // A hole vertex without a displacement would leave the list shorter than the loop.
      if (!m_directionMap->Contains(v)) return 1;
      const int k = m_directionMap->Locate(v);
      if (k < 1 || k > m_directions.Size()) return 1;
      moves.Append(m_directions[k]);
    }
    if (loop.Size() > 0 && loop[1] != loop[loop.Size()]) loop.Append(loop[1]);
    loops.push_back(loop);
    displacements.push_back(moves);
  }
  for (std::size_t h = 0; h < loops.size(); ++h) {
    QVRTqmExtrudeBorder strip(m_factory, m_polygon);
    strip.SetBorderAndDirections(loops[h], displacements[h]);
    strip.Run();
  }
  return 0;
}

// The copy's largest border and its inner borders; a copy whose borders cannot be listed goes,
// its session closed first.
int QVRTqmFillAllHoles::ReadWorkingBorders(int& count, std::unique_ptr<QVRRawCollint[]>& holes) {
  int* statuses = nullptr;
  QVRRawCollint* listed = nullptr;
  count = 0;
  const int code = ComputeBorders_(m_factory, m_workingPolygon, m_largestBorder, count, listed, statuses,
                                   m_configuration, false);
  delete[] statuses;
  holes.reset(listed);
  if (code != 0) {
    if (m_sessionOpened) m_workingPolygon->EndSession();
    m_sessionOpened = false;
    m_protectedFactory->RemoveObject(m_workingPolygon, 0);
    m_workingPolygon = nullptr;
  }
  return code;
}

int QVRTqmFillAllHoles::ExtrudeWorkingBorders(double meanEdge) {
  const bool opened = !m_workingPolygon->IsInSession();
  if (opened) m_workingPolygon->BeginSession();
  m_sessionOpened = opened;
  int count = 0;
  std::unique_ptr<QVRRawCollint[]> owned;
  if (const int code = ReadWorkingBorders(count, owned)) return code;
  for (int i = 0; i <= count; ++i) {
    QVRTqmExtrudeBorder strip(m_factory, m_workingPolygon);
    strip.SetBorder(i < count ? owned[i] : m_largestBorder);
    strip.SetHeight(2.0 * meanEdge);
    strip.Run();
  }
  if (m_sessionOpened) m_workingPolygon->EndSession();
  m_sessionOpened = false;
  return 0;
}

int QVRTqmFillAllHoles::ListHoles() {
  int count = 0;
  std::unique_ptr<QVRRawCollint[]> owned;
  if (const int code = ReadWorkingBorders(count, owned)) return code;
  const int offset = m_fillLargestHole ? 1 : 0;
  m_holeCount = count + offset;
  m_holes.reset(m_holeCount > 0 ? new QVRRawCollint[m_holeCount] : nullptr);
  if (m_fillLargestHole) {
    m_holes[0] = m_largestBorder;
    m_largestBorder.RemoveAll();
  }
  for (int i = 0; i < count; ++i) m_holes[i + offset] = owned[i];
  return 0;
}

// One hole: a band of two rings, then of five, through the polygon hole filler; last the
// platform's filler on the polygon itself. A road that leaves the hole open or broken is taken
// back and the next one is tried. True when the hole is filled.
bool QVRTqmFillAllHoles::FillHole(int i, int& failures) {
  QVRResetTimes(kTimer);
  const int triangleBound = m_workingPolygon->GetNbTriangles(true);
  const int vertexBound = m_workingPolygon->GetMaxVertexNumber();
  bool refused = false;
  const int first = FillWithBand(i, kFirstBandRings, !m_fillLargestHole, failures, refused);
  if (first == 0 && KeepSoundFill(i, triangleBound, vertexBound)) return true;
  if (refused || first < 0) {
    ++m_holesLeftOpen;
    return false;
  }
  const int second = FillWithBand(i, kSecondBandRings, false, failures, refused);
  if (second == 0 && KeepSoundFill(i, triangleBound, vertexBound)) return true;
  if (second < 0) {
    ++m_holesLeftOpen;
    return false;
  }
  QVRIPolyMesh* raw = nullptr;
  if (!m_workingPolygon->GetPolyMesh(raw, 0) || !raw) {
    ++m_holesLeftOpen;
    return false;
  }
  const QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
  const int added = QVRTqmGuardedCall(-1, [&] {
    QVRPolyFillHoleOper filler;
    filler.SetMesh(mesh.Get());
    return filler.Run(m_holes[i]);
  });
  if (added >= 0 && KeepSoundFill(i, triangleBound, vertexBound)) return true;
  if (added < 0) QVRTqmRemoveAddedSince(m_workingPolygon, triangleBound, vertexBound);
  ++failures;
  ++m_holesLeftOpen;
  QVRTqmServicesAlwaysOut() << " Temps Pour Remplir le Bord " << i << "   CPU = " << QVRCpuSeconds(kTimer) << "\n";
  return false;
}

// Whether what a road added for hole i closes it soundly; if not, it is taken back. The fill is
// first turned the polygon's way, its slivers flipped away and its triangles refined to the
// density of the polygon around it; then its new vertices are moved onto the fair surface through
// the polygon around them, the shapes of its triangles relaxed and its slivers flipped again (a
// sound fill then loses the new vertices its narrowest angles meet at, where that is sound); a
// fill left unsound is faired again from there (the weights taken at a folded lift may keep its
// fold), a few times, before its vertices go back to where the road and the refinement put them.
bool QVRTqmFillAllHoles::KeepSoundFill(int i, int triangleBound, int vertexBound) {
  QVRTqmOrientAlongHole(m_workingPolygon, m_holes[i], triangleBound);
  QVRTqmImproveFillAngles(m_workingPolygon, triangleBound);
  QVRTqmRefineFill(m_workingPolygon, triangleBound, vertexBound);
  std::vector<int> triangles, vertices;
  QVRTqmAddedSince(m_workingPolygon, triangleBound, vertexBound, triangles, vertices);
  std::vector<QVRMathPoint> lifted(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); ++k) m_workingPolygon->GetVertexCoordinates(vertices[k], lifted[k]);
  std::string why;
  for (int pass = 0; pass < kFairingPasses && QVRTqmFairFill(m_workingPolygon, vertexBound, 1, false); ++pass) {
    QVRTqmRelaxFill(m_workingPolygon, vertexBound);
    QVRTqmImproveFillAngles(m_workingPolygon, triangleBound);
    why = QVRTqmFilledHoleFailure(m_workingPolygon, m_holes[i], triangles, vertices);
    if (why.empty()) {
      WidenSoundFill(m_workingPolygon, m_holes[i], triangleBound, vertexBound);
      return true;
    }
  }
  for (std::size_t k = 0; k < vertices.size(); ++k) m_workingPolygon->SetVertexCoordinates(vertices[k], lifted[k]);
  why = QVRTqmFilledHoleFailure(m_workingPolygon, m_holes[i], triangles, vertices);
  if (why.empty()) return true;
  QVRTqmServicesAlwaysOut() << " ----- Fill of hole " << i << " taken back: " << why << "\n";
  QVRTqmRemoveAddedSince(m_workingPolygon, triangleBound, vertexBound);
  return false;
}

// 0 when the hole is filled; 1 when the filler failed (the next road may be tried); -1 when the
// hole is given up (no band, no patch, or a band refused as not inner: `refused`).
int QVRTqmFillAllHoles::FillWithBand(int i, int nRing, bool checkInner, int& failures, bool& refused) {
  refused = false;
  // An early band built from what the polygon still has is the band this turn would build.
  BandFill* early = nRing == kFirstBandRings ? UnchangedBand(i) : nullptr;
  if (early && checkInner && !early->inner) early = nullptr;
  if (!early) {
    bool inner = false;
    QVRFyrPolygon* band = Compute_NRingPolygon(m_workingPolygon, m_holes[i], nRing, inner);
    if (!band) return -1;
    if (checkInner && !inner) {
      QVRTqmServicesAlwaysOut() << " ----- Infos Error in Compute_NRingPolygon : " << i
                                << "     _LargestBorder.Size()  =" << m_largestBorder.Size()
                                << "      _InternalBoundaries[ii].Size() = " << m_holes[i].Size() << "\n";
      ++failures;
      refused = true;
      m_protectedFactory->RemoveObject(band, 0);
      return -1;
    }
    early = nRing == kFirstBandRings ? PrefilledBand(i, band, inner) : nullptr;
    if (!early) {
      QVRFyrPolygon* patch = nullptr;
      const int code = FillBand(m_factory, band, nRing, patch);
      return code != 0 ? code : WeldPatch(i, patch);
    }
    m_protectedFactory->RemoveObject(band, 0);
  }
  QVRTqmServicesAlwaysOut() << early->text;
  QVRFyrPolygon* patch = early->patch;
  early->patch = nullptr;
  return early->code != 0 ? early->code : WeldPatch(i, patch);
}

// Welds hole i's patch into the polygon and drops it; 0.
int QVRTqmFillAllHoles::WeldPatch(int i, QVRFyrPolygon* patch) {
  MergeMesh(m_workingPolygon, m_holes[i], patch);
  if (QVRGeoFactory* owner = patch->GetFactory()) owner->RemoveObject(patch, 0);
  QVRTqmServicesAlwaysOut() << " Temps Pour Remplir le Bord " << i << "   CPU = " << QVRCpuSeconds(kTimer) << "\n";
  return 0;
}

// The filler's part of a band road, on the band only (owned by `factory`, which it removes):
// 0 with the patch at the polygon's scale, 1 when the filler failed, -1 without a patch.
int QVRTqmFillAllHoles::FillBand(QVRGeoFactory* factory, QVRFyrPolygon* band, int nRing, QVRFyrPolygon*& patch) {
  patch = nullptr;
  {
    QVRTqmPolygonSession session(band);
    VertexNonManifold(factory, band);
  }
  // The band is filled at the scale its tolerances are made for, and the patch brought back.
  QVRMathPoint centre;
  const double factor = QVRTqmUnitScaleOf(band, factory->GetResolution(0), centre);
  QVRTqmScalePolygon(band, centre, factor);
  if (nRing == kFirstBandRings) QVRTqmServicesAlwaysOut() << " Tag du Polygon " << band->GetTag() << "\n";
  auto filler = std::unique_ptr<QVRTqmFillOneHole>(new (std::nothrow)
                                                        QVRTqmFillOneHole(factory, band, m_configuration));
  if (!filler) {
    factory->RemoveObject(band, 0);
    return -1;
  }
  // A fold of the lifted patch is mended by the fairing or refused by KeepSoundFill.
  filler->m_foldsLeftToCaller = true;
  if (filler->Run() != 0) {
    factory->RemoveObject(band, 0);
    return 1;
  }
  QVRFyrPolygon* hole = filler->GetHolePolygon();
  QVRFyrPolygon* filled = filler->GetPolygon();
  filler.reset();
  if (filled) factory->RemoveObject(filled, 0);
  factory->RemoveObject(band, 0);
  if (!hole) return -1;
  QVRTqmScalePolygon(hole, centre, 1.0 / factor);
  patch = hole;
  return 0;
}

// The two-ring bands of holes [begin, end) as the polygon has them now, handed to the worker
// threads to be filled while the walk goes on, and those of the next batch, built ahead from the
// polygon as it is now. A band built ahead at the previous batch's start is kept, its fill maybe
// under way or ended, when what it is built from is unchanged; otherwise it is built again. The
// bands are built at once on the worker threads while nothing writes the polygon. A band the
// first road would refuse is not filled. The text of building a band is dropped: the band is
// built again at its hole's turn, unless what it is built from is unchanged then and its build
// wrote no text. A build or fill that throws is left to that turn too.
void QVRTqmFillAllHoles::PrefillBands(int begin, int end) {
  if (!m_fillsAhead) m_fillsAhead = std::make_unique<FillsAhead>();
  FillsAhead& ahead = *m_fillsAhead;
  if (!ahead.tasks) ahead.tasks = std::make_unique<QVRTaskGroup>();
  const std::size_t count = static_cast<std::size_t>(end - begin);
  m_prefillBegin = begin;
  m_bandFills.clear();
  if (ahead.nextBegin == begin && ahead.next.size() == count) m_bandFills.swap(ahead.next);
  ahead.next.clear();
  // The builds and traces only read the polygon once its fans are built.
  m_workingPolygon->Refresh();
  std::vector<unsigned char> kept(count, 0);
  if (!m_bandFills.empty()) {
    QVRParallelFor(0, static_cast<int>(count), [this, begin, &kept](int k) {
      kept[static_cast<std::size_t>(k)] = UnchangedSinceBuilt(*m_bandFills[static_cast<std::size_t>(k)], begin + k);
    });
  }
  m_bandFills.resize(count);
  std::vector<std::pair<BandFill*, int>> builds;
  auto fresh = [this, &builds](std::unique_ptr<BandFill>& fill, int i) {
    fill = std::make_unique<BandFill>();
    fill->factory = std::make_unique<QVRGeoFactory>(*m_factory->GetToleranceObject());
    builds.push_back({fill.get(), i});
  };
  for (std::size_t k = 0; k < count; ++k) {
    if (kept[k]) continue;
    if (std::unique_ptr<BandFill>& old = m_bandFills[k]) {
      // Not filled when no worker has taken it yet; freed once the tasks that may hold it end.
      old->claimed.exchange(true);
      ahead.dropped.push_back(std::move(old));
    }
    fresh(m_bandFills[k], begin + static_cast<int>(k));
  }
  const std::size_t current = builds.size();
  const int nextEnd = std::min(m_holeCount, end + kBandsAtOnce);
  ahead.nextBegin = end;
  // As for the walk, a lone hole of the next batch is filled at its turn.
  if (nextEnd - end > 1) {
    ahead.next.resize(static_cast<std::size_t>(nextEnd - end));
    for (int i = end; i < nextEnd; ++i) fresh(ahead.next[static_cast<std::size_t>(i - end)], i);
    if (!ahead.nextTasks) ahead.nextTasks = std::make_unique<QVRTaskGroup>();
  }
  // A task reaches its own band only, so it may run while the other bands are built and while
  // the walk writes the polygon.
  auto handOut = [this, &ahead, &builds, current](std::size_t k) {
    BandFill* early = builds[k].first;
    if (early->wanted) (k < current ? ahead.tasks : ahead.nextTasks)->Run([this, early] { FillAhead(*early); });
  };
  // The first band the walk will wait for is filled while the others are built.
  const std::size_t first = current > 0 && builds[0].second == begin ? 1 : 0;
  if (first) {
    BuildAhead(*builds[0].first, begin);
    handOut(0);
  }
  QVRParallelFor(static_cast<int>(first), static_cast<int>(builds.size()), [this, &builds](int k) {
    BuildAhead(*builds[static_cast<std::size_t>(k)].first, builds[static_cast<std::size_t>(k)].second);
  });
  for (std::size_t k = first; k < builds.size(); ++k) handOut(k);
}

// Builds hole i's two-ring band on the fill's own factory from the polygon, which it only reads,
// with the trace of what the band is built from when the build wrote no text.
void QVRTqmFillAllHoles::BuildAhead(BandFill& fill, int i) {
  std::ostringstream text;
  try {
    SinkOfThread gathered(&text);
    fill.band = QVRTqmBandAroundLoop(fill.factory.get(), m_workingPolygon, m_holes[i], kFirstBandRings, fill.inner);
  } catch (...) {
    fill.band = nullptr;
  }
  fill.wanted = fill.band && (fill.inner || m_fillLargestHole);
  // A build that wrote text is done again at the hole's turn for its text.
  if (fill.wanted && text.tellp() == 0) TraceOfBand(m_workingPolygon, m_holes[i], FewMarks(), fill.trace, fill.traceXyz);
}

// Whether hole i's band built ahead into `fill` is still what the polygon gives: its build left
// a trace and the trace taken now is the same to the bit. Reads the polygon only.
bool QVRTqmFillAllHoles::UnchangedSinceBuilt(const BandFill& fill, int i) const {
  if (fill.trace.empty()) return false;
  std::vector<int> trace;
  std::vector<double> xyz;
  trace.reserve(fill.trace.size());
  xyz.reserve(fill.traceXyz.size());
  TraceOfBand(m_workingPolygon, m_holes[i], FewMarks(), trace, xyz);
  return trace == fill.trace && SameBits(xyz, fill.traceXyz);
}

// Fills the band unless another thread has taken it; the results are written to `fill` only.
void QVRTqmFillAllHoles::FillAhead(BandFill& fill) {
  if (!fill.claimed.exchange(true)) FillTaken(fill);
}

// Prints and fills a band taken by the calling thread.
void QVRTqmFillAllHoles::FillTaken(BandFill& fill) {
  std::ostringstream text;
  int code = BandFill::kNotFilled;
  QVRFyrPolygon* patch = nullptr;
  {
    SinkOfThread gathered(&text);
    try {
      if (fill.cells.empty()) PrintOfBand(fill.band, fill.inner, fill.cells, fill.xyz);
      code = FillBand(fill.factory.get(), fill.band, kFirstBandRings, patch);
    } catch (...) {
      code = BandFill::kNotFilled;
      patch = nullptr;
    }
  }
  {
    std::lock_guard<std::mutex> hold(m_fillsAhead->lock);
    fill.band = nullptr;
    fill.code = code;
    fill.patch = patch;
    fill.text = text.str();
    fill.done = true;
  }
  m_fillsAhead->ended.notify_all();
}

// Waits for the fills of the batch walked, then drops its bands, patches and factories; the
// fills of the next batch go on.
void QVRTqmFillAllHoles::EndBatch() {
  if (!m_fillsAhead) return;
  if (m_fillsAhead->tasks) m_fillsAhead->tasks->Wait();
  m_bandFills.clear();
  m_fillsAhead->dropped.clear();
  if (m_fillsAhead->nextTasks) m_fillsAhead->tasks = std::move(m_fillsAhead->nextTasks);
}

// Waits for every fill still running, then drops all bands, patches and factories.
void QVRTqmFillAllHoles::EndFillsAhead() {
  if (m_fillsAhead && m_fillsAhead->tasks) m_fillsAhead->tasks->Wait();
  if (m_fillsAhead && m_fillsAhead->nextTasks) m_fillsAhead->nextTasks->Wait();
  m_fillsAhead.reset();
  m_bandFills.clear();
}

// The early fill of hole i's two-ring band when `band`, built at the hole's turn, is the same to
// the bit as the band filled; null otherwise. A fill not started yet is printed here, then done
// here or dropped when the band has changed; one under way is waited for.
QVRTqmFillAllHoles::BandFill* QVRTqmFillAllHoles::PrefilledBand(int i, QVRFyrPolygon* band, bool inner) {
  const int k = i - m_prefillBegin;
  if (!m_fillsAhead || k < 0 || k >= static_cast<int>(m_bandFills.size())) return nullptr;
  BandFill* fill = m_bandFills[static_cast<std::size_t>(k)].get();
  if (!fill || !fill->wanted) return nullptr;
  std::vector<int> cells;
  std::vector<double> xyz;
  PrintOfBand(band, inner, cells, xyz);
  auto same = [&] { return cells == fill->cells && SameBits(xyz, fill->xyz); };
  if (!fill->claimed.exchange(true)) {
    PrintOfBand(fill->band, fill->inner, fill->cells, fill->xyz);
    if (!same()) return nullptr;
    FillTaken(*fill);
  }
  std::unique_lock<std::mutex> hold(m_fillsAhead->lock);
  m_fillsAhead->ended.wait(hold, [fill] { return fill->done; });
  return fill->code == BandFill::kNotFilled || !same() ? nullptr : fill;
}

// The early fill of hole i's two-ring band when what the band would be built from now is the same
// to the bit as when it was built ahead (so the band need not be built again); null otherwise.
QVRTqmFillAllHoles::BandFill* QVRTqmFillAllHoles::UnchangedBand(int i) {
  const int k = i - m_prefillBegin;
  if (!m_fillsAhead || k < 0 || k >= static_cast<int>(m_bandFills.size())) return nullptr;
  BandFill* fill = m_bandFills[static_cast<std::size_t>(k)].get();
  if (!fill || !fill->wanted || fill->trace.empty()) return nullptr;
  std::vector<int> trace;
  std::vector<double> xyz;
  trace.reserve(fill->trace.size());
  xyz.reserve(fill->traceXyz.size());
  TraceOfBand(m_workingPolygon, m_holes[i], TableOfMarks(m_traceMarks), trace, xyz);
  if (trace != fill->trace || !SameBits(xyz, fill->traceXyz)) return nullptr;
  return FinishedFill(fill);
}

// The fill once it has ended (done here when no worker has started it); null when not filled.
QVRTqmFillAllHoles::BandFill* QVRTqmFillAllHoles::FinishedFill(BandFill* fill) {
  FillAhead(*fill);
  std::unique_lock<std::mutex> hold(m_fillsAhead->lock);
  m_fillsAhead->ended.wait(hold, [fill] { return fill->done; });
  return fill->code == BandFill::kNotFilled ? nullptr : fill;
}

QVRFyrPolygon* QVRTqmFillAllHoles::Compute_NRingPolygon(QVRFyrPolygon* polygon, const QVRRawCollint& hole,
                                                        int nRing, bool& innerHole) {
  innerHole = false;
  if (!polygon || !m_protectedFactory) return nullptr;
  return QVRTqmBandAroundLoop(m_protectedFactory, polygon, hole, nRing, innerHole);
}

void QVRTqmFillAllHoles::VertexNonManifold(QVRGeoFactory* factory, QVRFyrPolygon* band) {
  RemoveNonManifoldVertices_(factory, band);
  Show(band);
}

// Welds the patch into the polygon: a patch vertex within the weld distance of a hole vertex not
// taken yet (the nearest, the later one on ties) becomes it; any other is added. Each hole vertex
// takes one patch vertex at most, so no patch triangle collapses. The weld distance is the
// factory's resolution, or a tenth of the hole's shortest side when that is smaller: at a small
// model scale the resolution would swallow whole sides.
void QVRTqmFillAllHoles::MergeMesh(QVRFyrPolygon* polygon, const QVRRawCollint& hole, QVRFyrPolygon* patch) {
  if (!polygon || !patch) return;
  QVRTqmPolygonSession session(patch);
  std::vector<QVRMathPoint> positions(hole.Size());
  std::vector<int> used(hole.Size(), 0);
  for (int k = 1; k <= hole.Size(); ++k) polygon->GetVertexCoordinates(hole[k], positions[k - 1]);
  // The closing repeat of the loop is the same vertex as its first entry: taken once.
  if (hole.Size() > 1 && hole[1] == hole[hole.Size()]) used.back() = 1;
  double shortest = std::numeric_limits<double>::infinity();
  for (int k = 1; k < hole.Size(); ++k)
    if (hole[k] != hole[k + 1]) shortest = std::min(shortest, positions[k - 1].DistanceTo(positions[k]));
  const double weld = m_factory ? std::min(m_factory->GetResolution(0), 0.1 * shortest) : 0.0;
  std::vector<int> image(patch->GetMaxVertexNumber() + 1, 0);
  for (int v = 1; v <= patch->GetMaxVertexNumber(); ++v) {
    if (!patch->IsAVertex(v)) continue;
    QVRMathPoint p;
    patch->GetVertexCoordinates(v, p);
    int index = -1;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < positions.size(); ++k) {
      if (used[k] != 0) continue;
      const double d = p.SquareDistanceTo(positions[k]);
      if (d <= best) {
        best = d;
        index = static_cast<int>(k);
      }
    }
    if (m_factory && index >= 0 && best <= weld * weld) {
      used[index] = 1;
      image[v] = hole[index + 1];
    } else {
      image[v] = polygon->AddPoint(p);
    }
  }
  for (int t = 1; t <= patch->GetNbTriangles(true); ++t) {
    int c[3];
    if (patch->GetTriangle(t, c)) polygon->AddTriangle(image[c[0]], image[c[1]], image[c[2]]);
  }
  // The adjacency follows every edit: the caches of the whole polygon are not rebuilt for each
  // hole, only once for the display at the end of the run. The weld only adds, and the polygon
  // is kept without numbering gaps, so it is already compact.
}

void QVRTqmFillAllHoles::ComputeCharacteristics() {
  QVRResetTimes(kTimer);
  QVRTqmAreaAndBorderCount(m_factory, m_workingPolygon, m_area, m_borderCount);
  QVRTqmServicesAlwaysOut() << " Temps Pour Compute Area = " << QVRCpuSeconds(kTimer) << "           Area Of Polygon = "
                            << m_area << "       , NbOfHoles = " << m_borderCount << "\n";
}
