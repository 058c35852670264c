#include "QVRFieldRemesher.h"

#include <cmath>

QVRFieldRemesher::QVRFieldRemesher(const QVRRemeshFaceMatrix& iFaces,
                                   const QVRRemeshVertexMatrix& iVertices)
    : m_faces(iFaces), m_vertices(iVertices) {}

QVRFieldRemesher::~QVRFieldRemesher() = default;

namespace {

bool InputIsValid(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices) {
  if (iFaces.rows() != 3 || iVertices.rows() != 3 || iFaces.cols() == 0 || iVertices.cols() == 0)
    return false;
  for (Eigen::Index i = 0; i < iVertices.size(); ++i)
    if (!std::isfinite(iVertices.data()[i])) return false;
  for (Eigen::Index i = 0; i < iFaces.size(); ++i)
    if (iFaces.data()[i] >= uint32_t(iVertices.cols())) return false;
  return true;
}

}  // namespace

QVRFieldRemesher::Status QVRFieldRemesher::Run() {
  m_result = QVRFieldRemesherResult();
  if (!InputIsValid(m_faces, m_vertices)) return kBadInput;
  // Each triangle becomes three quads around its centre.
  const uint32_t n = uint32_t(m_vertices.cols());
  for (uint32_t v = 0; v < n; ++v) m_result.Points.push_back(m_vertices.col(v));
  std::vector<std::pair<uint64_t, uint32_t>> midpoints;
  auto midpoint = [&](uint32_t a, uint32_t b) {
    uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
    for (auto& m : midpoints)
      if (m.first == key) return m.second;
    uint32_t id = uint32_t(m_result.Points.size());
    m_result.Points.push_back(0.5f * (m_result.Points[a] + m_result.Points[b]));
    midpoints.emplace_back(key, id);
    return id;
  };
  for (Eigen::Index f = 0; f < m_faces.cols(); ++f) {
    uint32_t c[3] = {m_faces(0, f), m_faces(1, f), m_faces(2, f)};
    uint32_t centre = uint32_t(m_result.Points.size());
    m_result.Points.push_back((m_result.Points[c[0]] + m_result.Points[c[1]] + m_result.Points[c[2]]) / 3.f);
    for (int k = 0; k < 3; ++k) {
      uint32_t quad[4] = {c[k], midpoint(c[k], c[(k + 1) % 3]), centre, midpoint(c[(k + 2) % 3], c[k])};
      m_result.FaceCorners.insert(m_result.FaceCorners.end(), quad, quad + 4);
      m_result.FaceStart.push_back(uint32_t(m_result.FaceCorners.size()));
    }
  }
  m_scale = 0.0;
  return kOk;
}
