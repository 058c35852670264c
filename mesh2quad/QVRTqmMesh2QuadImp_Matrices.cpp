#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmRefHolder.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmMatchBordersImp.h"
#include "QVRTqmMesh2QuadPrint.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"
#include "QVRTimes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int kTimerSlot = 7;


// Prints the CPU time of one step of the base-mesh conversion under the debug switch.
class StepTimer {
public:
  StepTimer() { QVRResetTimes(kTimerSlot); }
  void Report(const char* step) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kTimerSlot, wall, cpu);
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << "                          PrintCPUQhn ----> cpu For QVRTqmMesh2QuadImp - matricesToMesh/" << step
           << cpu / 1000.0 << "\n";
    QVRResetTimes(kTimerSlot);
  }
};

// Face list of the mesh conversions: 1-based vertex numbers, -1 after each face, 0 at the end.
struct FaceList {
  std::vector<double> coordinates;
  std::vector<int> entries;
  int count = 0;

  void Add(std::initializer_list<int> corners) {
    for (int number : corners) entries.push_back(number);
    entries.push_back(-1);
    ++count;
  }
};

bool IsUndefinedColumn(const QVRRemeshVertexMatrix& vertices, int column) {
  for (int row = 0; row < 3; ++row)
    if (!std::isfinite(vertices(row, column))) return true;
  return false;
}

// The output vertices that the base mesh keeps and their new 1-based numbers: fan centres and
// vertices with an undefined coordinate are dropped (the base mesh refuses such vertices).
class VertexRenumbering {
public:
  VertexRenumbering(const QVRRemeshVertexMatrix& vertices, const std::vector<bool>& dropped) {
    m_number.assign(vertices.cols(), 0);
    int next = 0;
    for (int column = 0; column < vertices.cols(); ++column) {
      if (dropped[column]) continue;
      m_number[column] = ++next;
      for (int row = 0; row < 3; ++row) m_coordinates.push_back(vertices(row, column));
    }
  }
  /// 1-based number of a kept column, 0 for a dropped one.
  int Number(uint32_t column) const { return m_number[column]; }
  bool Kept(std::initializer_list<uint32_t> columns) const {
    for (uint32_t column : columns)
      if (m_number[column] == 0) return false;
    return true;
  }
  std::vector<double>& Coordinates() { return m_coordinates; }

private:
  std::vector<int> m_number;
  std::vector<double> m_coordinates;
};

// The triangles (a, b, v, v) that the remesher writes around a centre v for each polygon that is
// not a quad.
struct Fan {
  std::vector<std::pair<uint32_t, uint32_t>> edges;  // a -> b, in column order
  bool valid = true;
  std::vector<uint32_t> corners;  // walk order, when valid
};

// A fan is merged only when its edges form one closed cycle of 3 to 8 corners and its centre is
// used by no other face; any other fan keeps its triangles and its centre.
void ValidateFan(uint32_t centre, Fan& fan, const std::vector<bool>& usedAsCorner) {
  std::map<uint32_t, uint32_t> next;
  for (const auto& edge : fan.edges) {
    if (edge.first == edge.second || edge.first == centre || edge.second == centre ||
        !next.emplace(edge.first, edge.second).second)
      fan.valid = false;
  }
  if (usedAsCorner[centre] || next.size() < 3 || next.size() > 8) fan.valid = false;
  if (!fan.valid) return;
  const uint32_t start = next.begin()->first;
  uint32_t current = start;
  for (size_t step = 0; step < next.size(); ++step) {
    fan.corners.push_back(current);
    auto it = next.find(current);
    if (it == next.end()) break;
    current = it->second;
    if (current == start) break;
  }
  fan.valid = current == start && fan.corners.size() == next.size();
}

double CornerSkew(const QVRRemeshVertexMatrix& vertices, uint32_t previous, uint32_t corner, uint32_t following) {
  double in[3], out[3], dot = 0.0, inLength = 0.0, outLength = 0.0;
  for (int row = 0; row < 3; ++row) {
    in[row] = double(vertices(row, corner)) - double(vertices(row, previous));
    out[row] = double(vertices(row, following)) - double(vertices(row, corner));
    dot += in[row] * out[row];
    inLength += in[row] * in[row];
    outLength += out[row] * out[row];
  }
  const double lengths = std::sqrt(inLength) * std::sqrt(outLength);
  return lengths > 0.0 ? std::fabs(dot) / lengths : 0.0;
}

// Emits the polygon of a valid fan: a triangle, a quad, a pentagon cut into a triangle and a quad
// at its corner farthest from a right angle, or quads cut from the front of a longer polygon.
void EmitPolygon(const QVRRemeshVertexMatrix& vertices, std::vector<uint32_t> corners,
                 const VertexRenumbering& numbers, FaceList& faces) {
  auto n = [&](uint32_t column) { return numbers.Number(column); };
  while (corners.size() > 5) {
    faces.Add({n(corners[0]), n(corners[1]), n(corners[2]), n(corners[3])});
    corners.erase(corners.begin() + 1, corners.begin() + 3);
  }
  if (corners.size() == 3) {
    faces.Add({n(corners[0]), n(corners[1]), n(corners[2])});
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " ---- triangular faces  :  " << faces.count << "\n";
  } else if (corners.size() == 4) {
    faces.Add({n(corners[0]), n(corners[1]), n(corners[2]), n(corners[3])});
  } else {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " ---- Pentagonal faces :  " << 5 << "\n";
    int m = 0;
    double best = -1.0;
    for (int j = 0; j < 5; ++j) {
      const double skew = CornerSkew(vertices, corners[(j + 4) % 5], corners[j], corners[(j + 1) % 5]);
      if (skew > best) best = skew, m = j;
    }
    auto c = [&](int k) { return n(corners[(m + k) % 5]); };
    faces.Add({c(0), c(1), c(2)});
    faces.Add({c(0), c(2), c(3), c(4)});
  }
}

bool IndicesInRange(const QVRRemeshFaceMatrix& faces, long columns) {
  for (long c = 0; c < faces.cols(); ++c)
    for (long r = 0; r < faces.rows(); ++r)
      if (faces(r, c) >= static_cast<uint64_t>(columns)) return false;
  return true;
}

// Faces of the default back end: the quads in column order, then the polygons rebuilt from the
// fans in ascending order of their centres.
void MergeFans(const QVRRemeshFaceMatrix& matrix, const QVRRemeshVertexMatrix& vertices,
               std::vector<bool> undefined, FaceList& faces) {
  std::map<uint32_t, Fan> fans;
  std::vector<bool> usedAsCorner(vertices.cols(), false);
  for (long c = 0; c < matrix.cols(); ++c) {
    const bool triangle = matrix(2, c) == matrix(3, c);
    if (triangle) fans[matrix(2, c)].edges.emplace_back(matrix(0, c), matrix(1, c));
    for (long r = 0; r < (triangle ? 2 : 4); ++r) usedAsCorner[matrix(r, c)] = true;
  }
  std::vector<bool> dropped = undefined;
  for (auto& [centre, fan] : fans) {
    ValidateFan(centre, fan, usedAsCorner);
    if (fan.valid) dropped[centre] = true;
  }
  VertexRenumbering numbers(vertices, dropped);
  for (long c = 0; c < matrix.cols(); ++c) {
    if (matrix(2, c) == matrix(3, c)) continue;
    if (!numbers.Kept({matrix(0, c), matrix(1, c), matrix(2, c), matrix(3, c)})) continue;
    faces.Add({numbers.Number(matrix(0, c)), numbers.Number(matrix(1, c)), numbers.Number(matrix(2, c)),
               numbers.Number(matrix(3, c))});
  }
  for (const auto& [centre, fan] : fans) {
    if (fan.valid) {
      bool kept = true;
      for (uint32_t corner : fan.corners) kept = kept && numbers.Kept({corner});
      if (kept) EmitPolygon(vertices, fan.corners, numbers, faces);
      continue;
    }
    QVRTqmMesh2QuadAlwaysOut() << "PrintQhn - Error in InstantMesh on Pentagones " << static_cast<int>(fan.edges.size())
                               << "\n";
    for (const auto& [a, b] : fan.edges)
      if (numbers.Kept({a, b, centre})) faces.Add({numbers.Number(a), numbers.Number(b), numbers.Number(centre)});
  }
  faces.coordinates = std::move(numbers.Coordinates());
}

// Faces of the raw-mesh back ends: every column as it is, a triangle repeating its third corner.
void CopyFaces(const QVRRemeshFaceMatrix& matrix, const QVRRemeshVertexMatrix& vertices,
               const std::vector<bool>& undefined, FaceList& faces) {
  VertexRenumbering numbers(vertices, undefined);
  for (long c = 0; c < matrix.cols(); ++c) {
    if (!numbers.Kept({matrix(0, c), matrix(1, c), matrix(2, c), matrix(3, c)})) continue;
    if (matrix(2, c) == matrix(3, c))
      faces.Add({numbers.Number(matrix(0, c)), numbers.Number(matrix(1, c)), numbers.Number(matrix(2, c))});
    else
      faces.Add({numbers.Number(matrix(0, c)), numbers.Number(matrix(1, c)), numbers.Number(matrix(2, c)),
                 numbers.Number(matrix(3, c))});
  }
  faces.coordinates = std::move(numbers.Coordinates());
}

}  // namespace

long QVRTqmMesh2QuadImp::meshToMatrices(QVRIPolyMesh*& mesh, QVRRemeshFaceMatrix& faces,
                                        QVRRemeshVertexMatrix& vertices) {
  m_columnOfVertexNum.clear();
  if (!mesh) return QVR_E_FAIL;
  QVRIPolySurfaceIterator* iterator = nullptr;
  long hr = mesh->GetVertexIterator(iterator);
  const auto vertexIt = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(hr) || !vertexIt) return QVRFailed(hr) ? hr : QVR_E_FAIL;
  QVRIPolySurfaceVertexPositionLayer* positionLayer = nullptr;
  hr = mesh->GetVertexPositionLayer(positionLayer);
  const auto layer = QVRTqmRefHolder<QVRIPolySurfaceVertexPositionLayer>::Adopt(positionLayer);
  if (QVRFailed(hr) || !layer) return QVRFailed(hr) ? hr : QVR_E_FAIL;
  // Positions by vertex number, so that numbering gaps keep each vertex its own position.
  std::vector<QVRMathPoint> positions(mesh->GetMaxVertexNumber() + 1);
  std::vector<bool> read(positions.size(), false);
  for (vertexIt->Begin(); !vertexIt->End(); vertexIt->Next()) {
    const int vertexNum = vertexIt->Get();
    if (vertexNum > 0 && vertexNum < static_cast<int>(positions.size()) &&
        layer->GetPosition(vertexNum, positions[vertexNum]))
      read[vertexNum] = true;
  }
  iterator = nullptr;
  hr = mesh->GetTriangleIterator(iterator);
  const auto triangleIt = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(hr) || !triangleIt) return QVRFailed(hr) ? hr : QVR_E_FAIL;
  std::vector<int> columnOfVertexNum(positions.size(), -1);
  std::vector<int> usedVertexNums;
  std::vector<uint32_t> faceIndices;
  for (triangleIt->Begin(); !triangleIt->End(); triangleIt->Next()) {
    int corners[3];
    if (!mesh->GetTriangle(triangleIt->Get(), corners)) continue;
    for (int vertexNum : corners) {
      // A triangle that names a vertex without a position cannot be handed to the remesher.
      if (vertexNum < 1 || vertexNum >= static_cast<int>(positions.size()) || !read[vertexNum]) return QVR_E_FAIL;
      if (columnOfVertexNum[vertexNum] < 0) {
        columnOfVertexNum[vertexNum] = static_cast<int>(usedVertexNums.size());
        usedVertexNums.push_back(vertexNum);
      }
      faceIndices.push_back(static_cast<uint32_t>(columnOfVertexNum[vertexNum]));
    }
  }
  faces.resize(3, static_cast<long>(faceIndices.size() / 3));
  std::copy(faceIndices.begin(), faceIndices.end(), faces.data());
  vertices.resize(3, static_cast<long>(usedVertexNums.size()));
  for (size_t column = 0; column < usedVertexNums.size(); ++column)
    for (int row = 0; row < 3; ++row)
      vertices(row, static_cast<long>(column)) = static_cast<float>(positions[usedVertexNums[column]][row]);
  m_columnOfVertexNum = std::move(columnOfVertexNum);
  return QVR_S_OK;
}

int QVRTqmMesh2QuadImp::ColumnOfVertexNum(int vertexNum) const {
  if (vertexNum < 1 || vertexNum >= static_cast<int>(m_columnOfVertexNum.size())) return -1;
  return m_columnOfVertexNum[vertexNum];
}

int QVRTqmMesh2QuadImp::CreatePolyMesh(std::vector<double>& coordinates, std::vector<int>& faces, int,
                                       QVRIPolyMesh* mesh) {
  if (!mesh) return 1;
  const int firstNum = mesh->GetLastVertexNumber();
  for (size_t i = 0; i + 2 < coordinates.size(); i += 3)
    if (mesh->AddVertex(QVRMathPoint(coordinates[i], coordinates[i + 1], coordinates[i + 2])) <= 0) return 1;
  int corners[3];
  int collected = 0;
  for (int entry : faces) {
    if (entry == 0) break;
    if (entry > 0) {
      // Only triangles: a fourth corner is refused.
      if (collected == 3) return 1;
      corners[collected++] = firstNum + entry;
      continue;
    }
    if (collected != 3 || mesh->AddTriangle(corners[0], corners[1], corners[2]) <= 0) return 1;
    collected = 0;
  }
  return 0;
}

long QVRTqmMesh2QuadImp::matricesToMesh(const QVRRemeshFaceMatrix& faces, const QVRRemeshVertexMatrix& vertices,
                                        QVRIPolyMesh*& mesh) {
  if (vertices.cols() < 1 || faces.cols() < 1) return QVR_E_EMPTYMATRICES;
  if (mesh) mesh->Release();
  mesh = QVRPolyMeshImpl::New(1, 0, 0);
  if (!mesh) return QVR_E_NORESULTMESH;
  std::vector<double> coordinates;
  coordinates.reserve(3 * vertices.cols());
  for (long c = 0; c < vertices.cols(); ++c)
    for (int r = 0; r < 3; ++r) coordinates.push_back(vertices(r, c));
  std::vector<int> list;
  for (long c = 0; c < faces.cols(); ++c) {
    for (long r = 0; r < faces.rows(); ++r)
      list.push_back(faces(r, c) < static_cast<uint64_t>(vertices.cols()) ? static_cast<int>(faces(r, c)) + 1 : 0);
    list.push_back(-1);
  }
  list.push_back(0);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << "Number of vertices (from matrices) : " << static_cast<long>(vertices.cols()) << "\n"
         << "Number of faces (from matrices) : " << static_cast<long>(faces.cols()) << "\n";
  // An index beyond the vertices ends the face early (its 0), which the walk refuses below.
  const int failed = IndicesInRange(faces, vertices.cols()) ? CreatePolyMesh(coordinates, list, 0, mesh) : 1;
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << "Number of vertices (from PolyMesh) : " << mesh->GetNbVertices() << "\n"
         << "Theorical number of faces (from PolyMesh) : " << static_cast<int>((list.size() - 1) / 4) << "\n"
         << "Number of faces (from PolyMesh) : " << mesh->GetNbTriangles() << "\n";
  return failed ? QVR_E_FAIL : QVR_S_OK;
}

long QVRTqmMesh2QuadImp::matricesToMesh(const QVRRemeshFaceMatrix& faces, const QVRRemeshVertexMatrix& vertices,
                                        QVRDylMesh*& mesh) {
  if (vertices.cols() < 1 || faces.cols() < 1) return QVR_E_EMPTYMATRICES;
  if (faces.rows() != 4) {
    QVRTqmMesh2QuadAlwaysOut() << "Error in matricesToMesh : Rows count of faces matrix != 4\n";
    return QVR_E_FAIL;
  }
  if (!IndicesInRange(faces, vertices.cols())) {
    QVRTqmMesh2QuadAlwaysOut() << "Error in matricesToMesh : face index beyond the vertices\n";
    return QVR_E_FAIL;
  }
  StepTimer timer;
  std::vector<bool> undefined(vertices.cols(), false);
  for (long c = 0; c < vertices.cols(); ++c) {
    undefined[c] = IsUndefinedColumn(vertices, static_cast<int>(c));
    if (undefined[c])
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " 1 - vertex non defini - ii = " << static_cast<long>(c + 1) << "\n";
  }
  FaceList list;
  if (UseRawMeshBackEnd)
    CopyFaces(faces, vertices, undefined, list);
  else
    MergeFans(faces, vertices, undefined, list);
  list.entries.push_back(0);
  timer.Report("computes faces : ");

  QVRRawColldouble coordinates;
  for (double value : list.coordinates) coordinates.Append(value);
  QVRRawCollint faceList;
  for (int entry : list.entries) faceList.Append(entry);
  QVRDylMesh* created = nullptr;
  QVRTqmBaseMeshServices::CreateBaseMesh(false, coordinates, faceList, list.count, created, nullptr);
  timer.Report("CreateBaseMesh : ");
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << "   output_faces_nb= " << list.count << "      ptr of oBaseMesh " << static_cast<const void*>(created) << "\n";
  if (created) RecoverClosedHoles(created);
  // A conversion that leaves no face is a failure, never an empty success.
  if (!created || created->GetNbFaces() < 1) {
    if (created) created->Release();
    return QVR_E_FAIL;
  }
  if (mesh) mesh->Release();
  mesh = created;
  return QVR_S_OK;
}

// The repair road, then the reopening of the working mesh's holes that the result no longer has.
void QVRTqmMesh2QuadImp::RecoverClosedHoles(QVRDylMesh*& mesh) {
  StepTimer timer;
  if (LevelReduceSingularities < 1)
    old_check_repair_BaseMesh(mesh);
  else
    CheckAndRepairBaseMesh(mesh);
  timer.Report("CheckAndRepairBaseMesh : ");
  if (mesh && LevelReduceSingularities >= 1 && !OnlyRemesh) ImproveBaseMesh(mesh);
  if (mesh && HolesMismatch && !DisableHoleCheckFlag && _working_polymesh) {
    FindHolesClosedByInstantMeshOper(GeoFactory, _working_polymesh, mesh);
    timer.Report("FindHolesClosedByInstantMeshOper : ");
  }
  if (mesh && !Modedominant && !UseRawMeshBackEnd) MergeTrianglePairs(mesh);
  if (mesh) UnfoldBaseMesh(mesh);
}

// At a singularity-reduction level: the borders are relaxed and the tangled regions remade; a
// result with failed checks or clearly more self-intersections gives way to the mesh before.
void QVRTqmMesh2QuadImp::ImproveBaseMesh(QVRDylMesh*& mesh) {
  StepTimer timer;
  if (LevelImproveCpu >= 1) {
    const QVRListPtrQVRDylEdge seeds = HoleSeeds(mesh);
    if (seeds.Size() > 0) {
      SmoothBorders(seeds);
      mesh->Check();
    }
    timer.Report("smooth_vertices_before_fill_hole : ");
  }
  MatchBorders(mesh);
  timer.Report("QVRTqmMatchBordersImp : ");
  auto copy = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(mesh, 0));
  timer.Report("copy basemesh : ");
  if (!copy) return;
  const int holesBefore = HoleSeeds(mesh).Size();
  const double distanceBefore = DistanceToWorkingMesh(LiveFacesOfMesh(mesh));
  int before = 0, after = 0;
  QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(GeoFactory, mesh, before);
  timer.Report("check_self_intersection_in_basemesh : ");
  RemoveSelfIntersectionOfBaseMesh(GeoFactory, 1, mesh);
  timer.Report("RemoveSelfIntersectionOfBaseMesh : ");
  bool worse = false;
  if (LevelImproveCpu >= 1) {
    QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(GeoFactory, mesh, after);
    worse = after > static_cast<int>(before * 1.25);
  }
  // A cut that was not refilled leaves a hole of its own, and a refill may stray from the input:
  // the mesh before comes back.
  if (mesh->Check() != QVRDylDiag_OK || mesh->CheckValidity() != QVRDylDiag_OK || worse ||
      HoleSeeds(mesh).Size() != holesBefore || DistanceToWorkingMesh(LiveFacesOfMesh(mesh)) > distanceBefore) {
    mesh->Release();
    mesh = copy.Detach();
  }
  copy.Reset();
  timer.Report("update base lesh : ");
}

// The borders put onto the working mesh's holes; the matched copy replaces the mesh when the
// matcher gives one.
void QVRTqmMesh2QuadImp::MatchBorders(QVRDylMesh*& mesh) {
  QVRTqmMatchBordersImp matcher(GeoFactory, SoftwareConfiguration, mesh, _working_polymesh);
  matcher.SetFixedPoints(ImposedFixedPts);
  const int result = matcher.Run();
  auto matched = QVRTqmRefHolder<QVRDylMesh>::Adopt(matcher.GetResult());
  if (result == 0 && matched) {
    mesh->Release();
    mesh = matched.Detach();
  }
}
