/*
 * Reads the OBJ file once, in the constructor, and answers later calls from what that left: a
 * polygon, or a null pointer with the reason in m_error. The checks build on one another, so a
 * reading error is reported before a missing triangle.
 */
#include "qvrtqm_driver_input.h"

#include <cstdio>

#include "QVRFyrPolygon.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kInputError = 2;
constexpr int kNoTriangleError = 4;

}  // namespace

DriverInput::DriverInput(const std::string& path) : m_path(path) {
  m_polygon = QVRObjPolygonIO::Read(&m_factory, m_path, m_error);
}

bool DriverInput::WithoutTriangle() const { return m_polygon && m_polygon->GetNbTriangles(false) == 0; }

QVRFyrPolygon* DriverInput::Readable(int& code) const {
  if (m_polygon) return m_polygon;
  std::fprintf(stderr, "qvrtqm: %s\n", m_error.c_str());
  code = kInputError;
  return nullptr;
}

QVRFyrPolygon* DriverInput::WithTriangles(int& code) const {
  QVRFyrPolygon* polygon = Readable(code);
  if (!polygon || !WithoutTriangle()) return polygon;
  code = RefuseWithoutTriangle();
  return nullptr;
}

int DriverInput::RefuseWithoutTriangle() const {
  std::fprintf(stderr, "qvrtqm: %s: no triangle to convert (an empty file, vertices only, or not a text OBJ file)\n",
               m_path.c_str());
  return kNoTriangleError;
}

// Clearing the pointer makes a second call do nothing, but Readable then returns null with code 2.
void DriverInput::Drop() {
  if (m_polygon) m_factory.Remove(m_polygon);
  m_polygon = nullptr;
}
