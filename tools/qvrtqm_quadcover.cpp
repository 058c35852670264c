// qvrtqm quadcover IN.obj OUT.obj: the quad-cover parameterisation of a triangle mesh, written as
// the cut-open template mesh with (u, v) per vertex as texture coordinates.

#include "QVRTqmMeshToSubdivQuadCover.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_validity.h"

#include <cstdio>
#include <iostream>
#include <fstream>
#include <memory>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRRefHolder.h"

namespace {

constexpr int kInputError = 2;
// Returned when the operator gives no usable template and when the template fails the validity
// check.
constexpr int kQuadCoverError = 3;

struct OperatorDeleter {
  void operator()(QVRTqmMeshToSubdivQuadCover* op) const { delete op; }
};

// Template positions as "v", (u, v) as "vt", triangles as "f a/a b/b c/c".
bool WriteTemplate(QVRIPolyMesh* mesh, const double* u, const double* v, const std::string& path) {
  std::ofstream out(path);
  if (!out) return false;
  // 17 significant digits let a double be read back to the same value.
  out.precision(17);
  out << "# quad-cover template: (u, v) as texture coordinates\n";
  // Mesh vertices are numbered from 1, as in OBJ, so the corner numbers go into the faces below
  // unchanged.
  for (int i = 1; i <= mesh->GetNbVertices(); ++i) {
    QVRMathPoint p;
    mesh->GetVertexPosition(i, p);
    out << "v " << p.x() << ' ' << p.y() << ' ' << p.z() << '\n';
  }
  // The coordinate arrays start at 0: the pair of vertex i is u[i - 1], v[i - 1], written as the
  // i-th "vt".
  for (int i = 0; i < mesh->GetNbVertices(); ++i) out << "vt " << u[i] << ' ' << v[i] << '\n';
  for (int t = 1; t <= mesh->GetNbTriangles(); ++t) {
    int c[3];
    if (!mesh->GetTriangle(t, c)) continue;
    // Position and texture share one number because each template vertex has one (u, v) pair;
    // corners 5, 6, 9 give "f 5/5 6/6 9/9".
    out << "f " << c[0] << '/' << c[0] << ' ' << c[1] << '/' << c[1] << ' ' << c[2] << '/' << c[2] << '\n';
  }
  return static_cast<bool>(out);
}

// Runs the operator on a view of the input polygon, then checks, reports and writes its template.
// Failures after the operator is made set `result` instead of returning, so they all reach the
// release steps at the end.
int RunQuadCover(DriverInput& source, const std::string& output) {
  const std::string& input = source.Path();
  QVRGeoFactory& factory = source.Factory();
  int readCode = 0;
  QVRFyrPolygon* polygon = source.Readable(readCode);
  if (!polygon) return readCode;
  QVRIPolyMesh* polyMesh = nullptr;
  polygon->GetPolyMesh(polyMesh, 0);
  const auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(polyMesh);  // given back after the operator
  std::printf("mesh: %s (%d vertices, %d triangles)\n", input.c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  std::unique_ptr<QVRTqmMeshToSubdivQuadCover, OperatorDeleter> op(QVRTqmCreateMeshToSubdivQuadCover(&factory, mesh.Get()));
  int result = 0;
  // An operator that could not be made is given code 1 and so takes the same failure branch as a
  // failed run.
  const int code = op ? op->Run() : 1;
  QVRFyrPolygon* templ = nullptr;
  int count = 0;
  double *u = nullptr, *v = nullptr;
  if (op) {
    op->GetTemplatePolygon(templ);
    op->GetParameterCoordinates(1, 1, count, u);
    op->GetParameterCoordinates(1, 2, count, v);
  }
  QVRIPolyMesh* templateView = nullptr;
  // The order matters: the template is looked into only after a run that returned 0 and when
  // polygon, u and v are all there.
  const bool viewed = code == 0 && templ && u && v && templ->GetPolyMesh(templateView, 0);
  auto view = QVRRefHolder<QVRIPolyMesh>::Adopt(templateView);
  // WriteTemplate reads u and v once per vertex of the view, so a count that differs from the
  // number of vertices is refused here.
  if (!viewed || !view || view->GetNbVertices() != count) {
    std::fprintf(stderr, "qvrtqm: no quad-cover parameterisation (code %d%s)\n", code,
                 code == 0 ? ", empty cut graph" : "");
    result = kQuadCoverError;
  } else {
    int branchCount = 0;
    QVRMathPoint* branch = nullptr;
    op->GetBranchPoints(1, branchCount, branch);
    std::printf("terminals: %d\ntemplate: %d vertices, %d triangles\n", branchCount, view->GetNbVertices(),
                view->GetNbTriangles());
    const QVRMeshValidity validity(view.Get());
    if (!ValidBeforeWriting(validity)) {
      result = kQuadCoverError;
    } else if (WriteTemplate(view.Get(), u, v, output)) {
      std::printf("written: %s\n", output.c_str());
      ReportValidity(validity, std::cout);
    } else {
      std::fprintf(stderr, "qvrtqm: %s: cannot be written\n", output.c_str());
      result = kInputError;
    }
  }
  // The view of the template is given back before the operator it came from; the input mesh is
  // held until the function ends.
  view.Reset();
  op.reset();
  return result;
}

}  // namespace

int RunQuadcoverCommand(int argc, char** argv, DriverInput& input) {
  // The input path is not taken from argv here: RunQuadCover gets it from the driver input.
  if (argc != 4) return -1;
  return RunQuadCover(input, argv[3]);
}
