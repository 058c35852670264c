// Command-line driver of the library: reads a triangle mesh and reports on it, converts it to a
// quad-dominant base mesh or segments it into regions.
//   qvrtqm info IN.obj
//   qvrtqm convert IN.obj OUT.obj [options] [--mapping FILE]
//   qvrtqm segment IN.obj OUT.obj [options]
//   qvrtqm fill IN.obj OUT.obj

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "qvrtqm_border_convert.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_explicit_road.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "QVRFyrCell.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRRefHolder.h"

namespace {

// Exit codes shared by the subcommands in this file. An output that cannot be written also ends in
// kInputError, and -1 serves inside the driver as the mark of a usage error, which main turns into
// kUsageError.
constexpr int kUsageError = 1;
constexpr int kInputError = 2;
constexpr int kConversionError = 3;

// The whole text is passed as a printf format, so each literal percent sign in it has to be
// doubled. The stream is a parameter because asked-for help goes to stdout and a usage error to
// stderr.
void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: qvrtqm info IN.obj [--quiet]\n"
               "       qvrtqm convert IN.obj OUT.obj [--faces N | --edge-length L] [--quiet]\n"
               "       qvrtqm convert IN.obj OUT.obj --by-regions [--gradient N] [--iso N] [--quiet]\n"
               "       qvrtqm convert IN.obj OUT.obj [--constraints FILE] [--gradient N | --gradient-spacing D]\n"
               "                                     [--iso N | --iso-spacing D] [--mapping FILE] [--quiet]\n"
               "       qvrtqm remesh IN.obj OUT.obj --faces N [--crease DEGREES] [--no-boundary-alignment]\n"
               "                                    [--reduce-singularities] [--quiet]\n"
               "       qvrtqm segment IN.obj OUT.obj [--regions N] [--sharp-angle DEG] [--contour-tracking] [--quiet]\n"
               "       qvrtqm fill IN.obj OUT.obj [--quiet]\n"
               "       qvrtqm quadcover IN.obj OUT.obj [--quiet]\n"
               "       qvrtqm extrapolate IN.obj OUT.obj [--quiet]\n"
               "  info      read a triangle mesh (Wavefront OBJ) and report its vertices, triangles, border loops,\n"
               "            connected components and area; a file of polygons is judged valid on its faces\n"
               "  convert   convert a triangle mesh into a quad-dominant base mesh written as OBJ (quads as quads)\n"
               "            --constraints FILE  lines 'loop VALUE V1 V2 ...' (closed) or 'chain VALUE V1 V2 ...'\n"
               "                                (open) of 1-based vertex numbers; '#' starts a comment. Without it\n"
               "                                every border loop is a closed constraint, the first of value 0,\n"
               "                                the others 1\n"
               "            --gradient N, --iso N             number of gradient (iso) flow lines kept\n"
               "            --gradient-spacing D, --iso-spacing D  their spacing in model units (default: a\n"
               "                                sixteenth of the bounding box diagonal)\n"
               "            --mapping FILE      also write the mapping between the base mesh and the triangles:\n"
               "                                per vertex 'VERTEX FACE U V', FACE the number of the base-mesh\n"
               "                                face it lies on in OUT.obj, (U, V) its parameters on that face:\n"
               "                                (s, t) from corner 1 along edges 1 and 4 of a quad, the weights\n"
               "                                of corners 2 and 3 on a triangle\n"
               "            --quiet             no debug output of the conversion runs, only the report\n"
               "            A mesh with borders given none of these options is converted by its borders (every\n"
               "            border a constraint, border-driven or field-aligned remesher, the one meeting more aims):\n"
               "            --faces N           about N faces (default: 30 flow lines of each kind)\n"
               "            --edge-length L     faces of about L model units a side\n"
               "            A mesh without border given none but these and --quiet is remeshed by the\n"
               "            field-aligned remesher (as remesh, with --crease 30 when the mesh has feature\n"
               "            lines); by default to the fewest faces, searched from the estimated count, whose\n"
               "            result keeps every component and its topology within 1 %% of the diagonal;\n"
               "            a mesh with feature lines of up to 30 000 triangles is also converted region by\n"
               "            region at the count of that result, written instead when it holds 98 %% quads\n"
               "            and fewer irregular vertices, within 10 %% of the count and 1 %% of the diagonal\n"
               "            (or when the remesher gives none at the count asked)\n"
               "            --by-regions        segment the mesh into regions of homogeneous curvature, convert\n"
               "                                each region with constraints of its own and join them;\n"
               "                                --gradient N, --iso N flows per region, by default the fewest\n"
               "                                of 25, 38 and 57 each whose result lies within 0.5 %% of the\n"
               "                                diagonal (else the nearest); a closed mesh of genus 0 left\n"
               "                                as one region is also converted on the six patches of a box\n"
               "                                around it (also 17, 11 flows), the better result written\n"
               "  remesh    remesh a triangle mesh into a quad base mesh of about N faces (OBJ) with the\n"
               "            field-aligned remesher, its field aligned to the borders; a result that is not\n"
               "            valid, changes the components, their Euler characteristics or border loops, or\n"
               "            is more than 10 %% off N is tried again, else the run fails (exit 3) naming the\n"
               "            smallest count that keeps the topology\n"
               "            --crease DEGREES    also align to the edges sharper than this dihedral angle\n"
               "            --no-boundary-alignment  leave the field free along the borders\n"
               "            --reduce-singularities  one level of singularity reduction in the remesher, with\n"
               "                                the repairs that go with it (every run gives the same mesh,\n"
               "                                with or without it)\n"
               "            --quiet             no debug lines of the library\n"
               "  segment   cut a triangle mesh into regions of homogeneous curvature, written as OBJ with one group\n"
               "            'region_LABEL' per region, and report each region's triangles, area and kind (flat when\n"
               "            its triangle normals stay within 2 degrees of their mean, else curved; artefact when\n"
               "            it was found as a sliver to merge)\n"
               "            --regions N          merge regions down to N, however far apart (default: stop at the\n"
               "                                 default merging distance)\n"
               "            --sharp-angle DEG    dihedral angle above which an edge is sharp (default 30)\n"
               "            --contour-tracking   close the region boundaries by contour tracking\n"
               "            --quiet              no progress text from the library\n"
               "  fill      close every inner hole of a triangle mesh (the largest border is its outline and stays\n"
               "            open) with triangles that follow the surface around it, write the result as OBJ, and\n"
               "            report the holes found, filled and left open\n"
               "  quadcover cut a triangle mesh open along the cut graph of its smoothed curvature cross field\n"
               "            and write the template (one disc per component) with its least-squares (u, v) as\n"
               "            texture coordinates\n"
               "  extrapolate extend a triangle patch beyond its outer border through its flattened domain and\n"
               "            write the extended patch as OBJ\n"
               "Every subcommand accepts --quiet (no debug lines of the library) and ends its report with\n"
               "the validity line of its result (components, borders, pinched vertices, non-manifold edges,\n"
               "repeated corners, faces without area, folds); an invalid result is not written.\n"
               "exit codes: 1 usage, 2 unreadable input or unwritable output, 3 failed conversion or\n"
               "            invalid result, 4 input without a triangle\n");
}

// Border loops of the polygon: their number and the number of distinct vertices of each.
void ReportBorders(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const char* indent) {
  // The border search runs inside a session of the polygon, which is ended before the loops are
  // read. A null result counts as no border, so the count line is printed in either case.
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const int loops = borders ? borders->GetNbScans() : 0;
  std::printf("%sborder loops: %d\n", indent, loops);
  for (int k = 1; k <= loops; ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    // A closed loop repeats its first point as its last.
    int points = scan ? scan->GetNbPoints() : 0;
    // A square hole stored as five points is reported with 4 vertices. The test on points keeps an
    // empty closed scan at 0 instead of -1.
    if (scan && scan->IsClosed() && points > 0) --points;
    std::printf("%s  loop %d: %d vertices%s\n", indent, k, points, scan && scan->IsClosed() ? "" : " (open)");
  }
  // The set of borders belongs to the caller of GetBorders here and is given back through the
  // factory, once the last scan has been read.
  if (borders) factory.Remove(borders);
}

// Connected components (triangles joined by shared sides), the area, and each component's borders.
void ReportComponents(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  // One call fills all four results through its reference arguments, so they have to be declared
  // and zeroed before it.
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  std::printf("components: %d (closed %d)\n", components, closed);
  std::printf("area: %.6g\n", area);
  // A volume is printed just when every component is closed, as one open component leaves the
  // total without an enclosed space. The second test keeps a mesh of no components, where 0 equals
  // 0, from printing one.
  if (closed == components && components > 0) std::printf("volume: %.6g\n", volume);
  QVRListPtrQVRFyrCell cells;
  QVRTqmBaseMeshServices::SearchAllComponentConnexes(&factory, polygon, cells);
  for (int k = 1; k <= cells.Size(); ++k) {
    // The list holds general cells, so each is cast, and one that is no polygon (or null) is
    // passed over. The number k still advances, which keeps the printed numbers equal to the list
    // positions.
    QVRFyrPolygon* component = dynamic_cast<QVRFyrPolygon*>(cells[k]);
    if (!component) continue;
    std::printf("  component %d: %d triangles\n", k, component->GetNbTriangles(false));
    ReportBorders(factory, component, "    ");
    // Each component is a polygon made by the search, apart from the input mesh. It is removed
    // right after its report, and not used after that.
    factory.Remove(component);
  }
}

// Reports the input twice over, as a whole and by component, and ends with one validity line. The
// polygon stays with the input object, so nothing here removes it; when there is none, readCode
// already holds the exit code to return.
int RunInfo(DriverInput& input) {
  QVRGeoFactory& factory = input.Factory();
  int readCode = 0;
  QVRFyrPolygon* polygon = input.Readable(readCode);
  if (!polygon) return readCode;
  std::printf("mesh: %s\n", input.Path().c_str());
  std::printf("vertices: %d\n", polygon->GetNbVertices());
  std::printf("triangles: %d\n", polygon->GetNbTriangles(false));
  ReportBorders(factory, polygon, "");
  ReportComponents(factory, polygon);
  // A polygon file (a written base mesh) is judged on its faces as given, not on their fans.
  QVRObjFile obj;
  std::string error;
  // Counts the faces of four or more corners in the file as written. A file that this second
  // reader refuses counts as 0, so the report then falls back on the polygon read before.
  const long long longer = obj.Read(input.Path(), error) ? std::count_if(obj.faces.begin(), obj.faces.end(),
                                                                          [](const auto& f) { return f.size() > 3; })
                                                         : 0;
  if (longer == 0) {
    ReportValidity(QVRMeshValidity(polygon), std::cout);
    return 0;
  }
  std::printf("faces: %zu (%lld of more than three corners)\n", obj.faces.size(), longer);
  std::vector<QVRMathPoint> points;
  points.reserve(obj.xyz.size() / 3);
  // The coordinates lie flat, three to a vertex: six numbers give the points (0, 1, 2) and (3, 4,
  // 5). Testing k + 2 against the size, and not k against size - 2, avoids wrapping below zero on
  // an empty array.
  for (size_t k = 0; k + 2 < obj.xyz.size(); k += 3) points.emplace_back(obj.xyz[k], obj.xyz[k + 1], obj.xyz[k + 2]);
  ReportValidity(QVRMeshValidity(points, obj.faces), std::cout);
  return 0;
}

// Conversion settings of the command line.
struct ConvertOptions {
  // An empty constraints or mapping path means that the option was not given; RunConvert and
  // RunConvertCommand choose their course by that.
  std::string input, output, constraints, mapping;
  bool quiet = false;
  bool byRegions = false;
  // Per type (0 gradient, 1 iso): a number of flows (> 0) or a spacing (> 0), else the default.
  int number[2] = {0, 0};
  // When both a number and a spacing are given for one type, RunConvert uses the number. The zeros
  // double as "not given", which works because the parser accepts positive values only.
  double spacing[2] = {0.0, 0.0};
};

// Accepts the text only if strtod used up all of it, so "12abc" fails at the 'a' and an empty text
// fails as 0. A number too large for a double becomes infinite and is refused by isfinite. The
// value is overwritten even when the result is false.
bool ParsePositive(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && *end == '\0' && std::isfinite(value) && value > 0.0;
}

// Returns false in two ways: with an error text for a bad option, or with the text left empty when
// the two paths are missing. The caller prints a message in the first case and goes straight to
// the usage in the second. An option given twice keeps its last value.
bool ParseConvertOptions(int argc, char** argv, ConvertOptions& options, std::string& error) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; ++k) {
    const std::string name = argv[k];
    if (name == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (name == "--by-regions") {
      options.byRegions = true;
      continue;
    }
    // Past the two flags above, each option takes a value, so the check comes before the name is
    // looked at. An unknown option at the end of the line is therefore reported as lacking a
    // value.
    if (k + 1 >= argc) {
      error = "missing value after " + QVRObjFile::Quote(name);
      return false;
    }
    const char* text = argv[++k];
    double value = 0.0;
    if (name == "--constraints") {
      options.constraints = text;
    } else if (name == "--mapping") {
      options.mapping = text;
    } else if (name == "--gradient" || name == "--iso") {
      // The text is read as a real number and then compared with its floor: "2.5" is refused,
      // while "1e2" passes as 100.
      if (!ParsePositive(text, value) || value != std::floor(value)) {
        error = name + " needs a positive whole number, not " + QVRObjFile::Quote(text);
        return false;
      }
      // Slot 0 is gradient and slot 1 is iso, the order that RunConvert and the region road rely
      // on.
      options.number[name == "--gradient" ? 0 : 1] = static_cast<int>(value);
    } else if (name == "--gradient-spacing" || name == "--iso-spacing") {
      if (!ParsePositive(text, value)) {
        error = name + " needs a positive length, not " + QVRObjFile::Quote(text);
        return false;
      }
      options.spacing[name == "--gradient-spacing" ? 0 : 1] = value;
    } else {
      error = "unknown option " + QVRObjFile::Quote(name);
      return false;
    }
  }
  return true;
}

// The constraints of a file: 'loop VALUE V1 V2 ...' or 'chain VALUE V1 V2 ...' per line.
bool ReadConstraintFile(const std::string& path, int vertexBound, std::vector<ConstraintHolder>& constraints,
                        std::string& error) {
  // Reads the file line by line and stops at the first bad line, naming its path and number.
  // Constraints read before that line remain in the vector, so a caller must not use it after a
  // false result.
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line. With one, the comment is cut
    // before the words are read, so a remark may follow the vertex numbers.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind;
    // Blank and comment-only lines are skipped here, after the loop has counted them, so the
    // numbers in the messages match the lines of the file.
    if (!(words >> kind)) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    double value = 0.0;
    // The value is read only once the keyword has been recognised, because the tests run from left
    // to right. It also has to be finite, as it becomes the value of the constraint.
    if ((kind != "loop" && kind != "chain") || !(words >> value) || !std::isfinite(value)) {
      error = where + "expected 'loop VALUE V1 V2 ...' or 'chain VALUE V1 V2 ...'";
      return false;
    }
    ConstraintHolder constraint = NewConstraint();
    long vertex = 0;
    while (words >> vertex) {
      // Vertex numbers start at 1 and the bound itself is allowed. As the bound is an int, a
      // number that passes also fits the cast to int below.
      if (vertex < 1 || vertex > vertexBound) {
        error = where + "vertex " + std::to_string(vertex) + " out of range";
        return false;
      }
      constraint->AddVertex(static_cast<int>(vertex));
    }
    // The loop above ends at the end of the line or at a word that is no number, and eof tells the
    // two apart: "loop 0 1 2 x" stops at the x and is refused. A line with a value but no vertex
    // is refused too.
    if (!words.eof() || constraint->GetNbVertices() == 0) {
      error = where + "expected vertex numbers after the value";
      return false;
    }
    constraint->SetValue(value);
    constraint->SetClosed(kind == "loop" ? 1 : 0);
    constraints.push_back(std::move(constraint));
  }
  // A file that holds nothing but comments is an error; it does not fall back on the borders,
  // which are used only when no file is named.
  if (constraints.empty()) {
    error = path + ": no constraint";
    return false;
  }
  return true;
}

// What to try after a failed run, on one line.
const char* FailureHint(const std::string& failed) {
  // The texts compared are the run names that RunConversion puts into its failed argument, so a
  // name changed there has to be changed here as well. An unlisted name gets the general advice at
  // the end.
  if (failed == "field")
    return "check that the mesh is manifold, or give the values of its borders with --constraints FILE";
  if (failed == "flow lines" || failed == "iso counts" || failed == "gradient counts")
    return "try other constraints (--constraints FILE) or fewer flows (--gradient N, --iso N)";
  return "try more or fewer flows (--gradient N, --iso N, or other spacings), or a constraints file";
}

// The number of border loops is passed in because its source differs: the conversion counts its
// own holes, while a retried mesh has its loops counted by the validity check.
void ReportBaseMesh(QVRDylMesh* mesh, int holes) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  // An ordered map prints the side counts in rising order: 40 quads and 3 triangles give "3: 3 4:
  // 40".
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector()) ++bySides[face->GetNbEdges()];
  std::printf("base mesh: %d faces, %d edges, %d vertices, %d border loops\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices(), holes);
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

// The mapped base mesh sampled as triangles, each corner with its face and face parameters.
class MappedSamples {
public:
  // Grid points per side of a quad, and per side of each sub-quad of a triangle.
  static constexpr int kLevel = 3;

  // Adopt makes the holder the owner of the new, still empty mesh. Build has to run and succeed
  // before Locate can find anything, since the accelerator is made only at its end.
  MappedSamples() : m_mesh(QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New())) {}
  MappedSamples(const MappedSamples&) = delete;
  MappedSamples& operator=(const MappedSamples&) = delete;

  /// Samples every face; false when a mapping query fails.
  bool Build(QVRKyvSubdivisionMappingOperator& op, QVRDylMesh* base) {
    QVRListPtrQVRDylFace* faces = nullptr;
    base->GetFaces(faces);
    // Face numbers count from 1 in list order, and that same number is what the mapping file gives
    // for a vertex.
    for (int f = 1; f <= faces->Size(); ++f) {
      QVRDylFace* face = (*faces)[f];
      const bool quad = face->IsQuad() != 0;
      // A quad goes through the loop once, with subQuad 0. A triangle goes through it three times,
      // with 1 to 3, as it is covered by three sub-quads that meet at its centre.
      for (int subQuad = quad ? 0 : 1; subQuad <= (quad ? 0 : 3); ++subQuad)
        if (!AddGrid(op, face, f, subQuad)) return false;
    }
    using Accelerator = QVRPolyPointMeshDistanceAccelerator;
    // Made last, from a mesh that already holds the samples of all faces. When a query fails
    // earlier, the accelerator stays empty and Locate returns false.
    m_accelerator = QVRRefHolder<Accelerator>::Adopt(Accelerator::New(m_mesh.Get(), nullptr));
    return static_cast<bool>(m_accelerator);
  }
  /// Face number and parameters of the sample nearest to p; false when there is none.
  bool Locate(const QVRMathPoint& p, int& face, double& u, double& v) const {
    QVRPolyPointMeshDistanceRecord record;
    // The test for an accelerator comes first, because the query dereferences it. A negative
    // return of the query means that no nearest triangle was found, and the output arguments are
    // then left as they were.
    if (!m_accelerator || QVRPolyPointMeshDistance(0.0, 0.0).Run(p, *m_accelerator.Get(), record) < 0) return false;
    // Triangles are numbered from 1 in the record and from 0 in the vector.
    const Triangle& t = m_triangles[record.triangle - 1];
    face = t.face;
    u = v = 0.0;
    // Blends the parameters of the three corners with the weights of the nearest point. In the
    // first cell of a quad the corners are (0, 0), (0.125, 0) and (0.125, 0.125), so weights 0.5,
    // 0.25, 0.25 give u = 0.0625 and v = 0.03125.
    for (int k = 0; k < 3; ++k) {
      u += record.weights[k] * t.uv[k][0];
      v += record.weights[k] * t.uv[k][1];
    }
    return true;
  }

private:
  struct Triangle {
    int face;
    double uv[3][2];
  };

  // Parameters of grid point (s, t) of a quad, or of a sub-quad of a triangle as the weights of
  // its corners 2 and 3 (the sub-quads' closed forms).
  static void Parameters(int subQuad, double s, double t, double& u, double& v) {
    // Sub-quad 1 starts at corner 1: (s, t) = (0, 0) gives (0, 0), (1, 0) the middle of edge 1-2
    // at (1/2, 0), and (1, 1) the centre at (1/3, 1/3). Sub-quad 2 reaches corner 2 at (1, 0) and
    // sub-quad 3 reaches corner 3 at (1, 1). Neighbours agree on their common side, as with s = 1
    // in the first and s = 0 in the second.
    switch (subQuad) {
      case 0: u = s; v = t; return;
      case 1: u = (3 * s - s * t) / 6; v = (3 * t - s * t) / 6; return;
      case 2: u = (3 + 3 * s - t - 2 * s * t) / 6; v = (2 * t + s * t) / 6; return;
      default: u = (2 + s - 2 * t - s * t) / 6; v = (2 + s + t + 2 * s * t) / 6; return;
    }
  }

  // Samples one quad or sub-quad on a square grid and adds it to the mesh as triangles. Vertices
  // are not shared with the neighbouring grids, so each triangle belongs to one face and carries
  // the parameters of that face alone.
  bool AddGrid(QVRKyvSubdivisionMappingOperator& op, QVRDylFace* face, int number, int subQuad) {
    // With kLevel 3 a quad gets 8 cells a side (81 points) and a sub-quad 4 (25 points). Two
    // sub-quads lie along each side of a triangle, so that side has 8 cells as well.
    const int n = subQuad == 0 ? 1 << kLevel : 1 << (kLevel - 1);
    std::vector<int> vertex((n + 1) * (n + 1));
    std::vector<std::array<double, 2>> uv((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        double out[3];
        // The two overloads differ by the sub-quad argument, while the level passed is the same
        // for both. A result other than 0 is a failure and ends the sampling of the whole base
        // mesh.
        const QVRDylDiag diag = subQuad == 0 ? op.GetMappingPoint(face, i, j, kLevel, out)
                                             : op.GetMappingPoint(face, i, j, subQuad, kLevel, out);
        if (diag != 0) return false;
        vertex[j * (n + 1) + i] = m_mesh->AddVertex(QVRMathPoint(out[0], out[1], out[2]));
        // The cast comes before the division, since i / n in whole numbers would be 0 for all but
        // the last grid point.
        Parameters(subQuad, static_cast<double>(i) / n, static_cast<double>(j) / n, uv[j * (n + 1) + i][0],
                   uv[j * (n + 1) + i][1]);
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The corners of a cell run around it: for n = 8 the first cell has a = 0, b = 1, c = 10
        // and d = 9. Both triangles share the diagonal a-c and have the same winding.
        const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
        for (const std::array<int, 3>& corners : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
          m_mesh->AddTriangle(vertex[corners[0]], vertex[corners[1]], vertex[corners[2]]);
          Triangle t{number, {}};
          for (int k = 0; k < 3; ++k) {
            t.uv[k][0] = uv[corners[k]][0];
            t.uv[k][1] = uv[corners[k]][1];
          }
          // Pushed right after the matching AddTriangle, once for each; Locate depends on the two
          // staying in step.
          m_triangles.push_back(t);
        }
      }
    return true;
  }

  QVRRefHolder<QVRIPolyMesh> m_mesh;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_accelerator;
  // Entry i describes triangle i + 1 of m_mesh, so nothing may add a triangle to the mesh without
  // adding an entry here.
  std::vector<Triangle> m_triangles;
};

// Each vertex of the polygon located on the mapped base mesh, one line per vertex.
bool WriteMapping(QVRKyvSubdivisionMappingOperator& op, QVRDylMesh* base, QVRFyrPolygon* polygon,
                  const ConvertOptions& options, std::string& error) {
  // The sampling comes before the output file is opened, so a mapping that cannot be evaluated
  // leaves an existing file of that name untouched.
  MappedSamples samples;
  if (!samples.Build(op, base)) {
    error = "the mapping could not be evaluated on every face";
    return false;
  }
  std::ofstream out(options.mapping);
  if (!out) {
    error = options.mapping + ": cannot be written";
    return false;
  }
  out << "# P2Q mapping of " << options.input << " onto the faces of " << options.output << "\n"
      << "# VERTEX FACE U V: (U, V) = (s, t) on a quad, the weights of corners 2 and 3 on a triangle\n";
  out.precision(12);
  int written = 0;
  // Vertex numbers may have gaps, so the loop goes up to the largest number and asks for each
  // whether it is in use. A vertex that cannot be located gets no line, and the count printed at
  // the end shows how many were written.
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    int face = 0;
    double s = 0.0, t = 0.0;
    if (!polygon->IsAVertex(v) || !polygon->GetVertexCoordinates(v, p) || !samples.Locate(p, face, s, t)) continue;
    out << v << ' ' << face << ' ' << s << ' ' << t << '\n';
    ++written;
  }
  if (!out) {
    error = options.mapping + ": cannot be written";
    return false;
  }
  std::printf("mapping: %d vertices on %d faces\nwritten: %s\n", written, base->GetNbFaces(), options.mapping.c_str());
  return true;
}

// A base mesh whose report is `report` has the components and border loops of the mesh reported as
// `surface`.
bool KeepsTheBorders(const QVRMeshValidity& report, const QVRMeshValidity& surface) {
  // Compares two counts: a ring has one component and two loops, so a base mesh of it with a
  // single loop fails. RunConvert asks this twice, first to decide on a second attempt and then to
  // decide whether to write.
  return report.GetNbComponents() == surface.GetNbComponents() && report.GetNbBorderLoops() == surface.GetNbBorderLoops();
}

// Runs the explicit road: constraints, conversion, a second attempt where allowed, then checks and
// output. A base mesh is written only after it has passed both the validity and the border check.
// The time and the validity line come last, also for a failed run that got as far as converting.
int RunConvert(const ConvertOptions& options, DriverInput& input) {
  const auto start = std::chrono::steady_clock::now();
  // Held until the function returns, so the second attempt and the mapping queries are covered
  // too.
  std::optional<QuietDebugStream> quiet;
  if (options.quiet) quiet.emplace();
  QVRGeoFactory& factory = input.Factory();
  std::string error;
  int readCode = 0;
  QVRFyrPolygon* polygon = input.WithTriangles(readCode);
  if (!polygon) return readCode;
  std::vector<ConstraintHolder> constraints;
  if (!options.constraints.empty()) {
    // The largest vertex number is the bound, not the vertex count, because the numbering may have
    // gaps.
    if (!ReadConstraintFile(options.constraints, polygon->GetMaxVertexNumber(), constraints, error)) {
      std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
      return kInputError;
    }
  } else {
    BorderConstraints(factory, polygon, constraints);
  }
  std::printf("mesh: %s (%d vertices, %d triangles)\n", options.input.c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  std::printf("constraints: %d\n", static_cast<int>(constraints.size()));

  // The input is measured once, before the conversion; both later comparisons use this as their
  // reference.
  const QVRMeshValidity surface(polygon);
  std::unique_ptr<QVRTqmPolygonToBaseMesh> conversion(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
  const QVRMathBox box = polygon->GetBoundingBox();
  const double diagonal = box.GetDiagonal();
  for (int slot = 0; slot < 2; ++slot) {
    // The library numbers the types from 1 where the options count from 0: slot 0 (gradient) is
    // type 1 and slot 1 (iso) is type 2.
    const int type = slot == 0 ? 1 : 2;
    // A flow count goes before a spacing, and the default applies when neither is given: a
    // diagonal of 32 units makes a spacing of 2.
    if (options.number[slot] > 0)
      conversion->SetNbFlows(type, options.number[slot]);
    else
      conversion->SetDistance(type, options.spacing[slot] > 0.0 ? options.spacing[slot] : diagonal / 16.0);
  }
  // The conversion is handed plain pointers while the vector keeps the holders, so the vector is
  // cleared only after the conversion has been reset.
  for (ConstraintHolder& constraint : constraints) conversion->AddConstraint(constraint.Get());
  const bool withMapping = !options.mapping.empty();
  // The mapping has to be asked for before the run, as GetMappingOperator is called for its result
  // afterwards.
  if (withMapping) conversion->SetComputeP2QMapping();
  std::string failed;
  int code = 0;
  const bool converted = RunConversion(*conversion, withMapping, failed, code);
  // After a failed run the holder is empty, and the null mesh is what the steps below take as the
  // sign of failure.
  auto baseMesh = QVRRefHolder<QVRDylMesh>::Adopt(converted ? conversion->GetBaseMesh() : nullptr);
  QVRDylMesh* mesh = baseMesh.Get();
  std::optional<QVRMeshValidity> validity;
  if (mesh) validity.emplace(mesh);
  int loops = mesh ? conversion->GetNbHoles() : 0;
  // With every border a constraint at spacings, a conversion that fails, or loses or opens a border,
  // is tried again with gradient flows added through the wide gaps between the flow ends on each
  // inner border.
  if (options.constraints.empty() && !withMapping && options.number[0] <= 0 && options.number[1] <= 0 &&
      surface.GetNbBorderLoops() > 1 && !(validity && validity->IsValid() && KeepsTheBorders(*validity, surface))) {
    const auto spacing = [&](int slot) { return options.spacing[slot] > 0.0 ? options.spacing[slot] : diagonal / 16.0; };
    OpenConversion retried = ConvertOpenPolygonAtSpacings(polygon, spacing(0), spacing(1));
    // If the attempt gives no mesh, the first result stands and is judged below. If it does, mesh,
    // validity and loops are all renewed, since the old mesh is replaced and the plain pointer
    // would no longer be valid. The new mesh goes through the same checks as the first.
    if (retried.mesh) {
      std::printf("retried: gradient flows added on the inner borders\n");
      baseMesh = std::move(retried.mesh);
      mesh = baseMesh.Get();
      validity.emplace(mesh);
      loops = validity->GetNbBorderLoops();
    }
  }
  int result = 0;
  if (!mesh) {
    std::fprintf(stderr, "qvrtqm: conversion failed in the %s run (code %d): %s\n", failed.c_str(), code,
                 FailureHint(failed));
    result = kConversionError;
  } else {
    ReportBaseMesh(mesh, loops);
    if (!validity->IsValid()) {
      std::fprintf(stderr, "qvrtqm: the base mesh is not valid (%s); nothing written\n", validity->Failure().c_str());
      result = kConversionError;
    } else if (!KeepsTheBorders(*validity, surface)) {
      // Every border loop of the mesh is a border of the base mesh.
      std::fprintf(stderr,
                   "qvrtqm: the base mesh has %d border loops and %d components where the mesh has %d and %d: try "
                   "other spacings or flow counts; nothing written\n",
                   validity->GetNbBorderLoops(), validity->GetNbComponents(), surface.GetNbBorderLoops(),
                   surface.GetNbComponents());
      result = kConversionError;
    } else if (!QVRObjBaseMeshIO::Write(mesh, options.output, error)) {
      std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
      result = kInputError;
    } else {
      std::printf("written: %s\n", options.output.c_str());
    }
    // The mapping refers to the faces of the written file, so it is made only after that was
    // written. If it then fails, the run returns a conversion error although the base mesh is
    // already on disk.
    if (withMapping && result == 0) {
      const auto mapping = QVRRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(conversion->GetMappingOperator());
      if (!mapping) error = "the conversion made no mapping";
      if (!mapping || !WriteMapping(*mapping.Get(), mesh, polygon, options, error)) {
        std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
        result = kConversionError;
      }
    }
    baseMesh.Reset();  // before the conversion and the polygon it was made from
  }
  // The order matters: the conversion goes before the constraints it points to, and both before
  // the input gives up its polygon.
  conversion.reset();
  constraints.clear();
  input.Drop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("time: %.3f s\n", seconds);
  // Printed after the mesh and the polygon are gone, so a validity object must hold its results
  // itself and not look them up in the mesh.
  if (validity) ReportValidity(*validity, std::cout);
  return result;
}

int RunInfoCommand(int argc, char**, DriverInput& input) {
  // The count can be exact because RunCommand has already taken --quiet off the line; anything
  // left beyond the path is a usage error.
  if (argc != 3) return -1;
  return RunInfo(input);
}

// The roads of convert in turn, each handed the input read once.
int RunConvertCommand(int argc, char** argv, DriverInput& input) {
  // Each road looks at the command line and the input and returns its own marker value when the
  // case is not for it. Any other value is final, including a failure, so the later roads are not
  // tried after it.
  if (const int closed = RunClosedConvert(argc, argv, input); closed != kNotTheClosedRoad) return closed;
  if (const int border = RunBorderConvert(argc, argv, input); border != kNotTheBorderRoad) return border;
  ConvertOptions options;
  std::string error;
  if (ParseConvertOptions(argc, argv, options, error))
  {
    // Reached only when both roads above have declined. Without --by-regions the options go to the
    // explicit road as they are, with the borders as constraints if no file was named.
    if (!options.byRegions) return RunConvert(options, input);
    // The region road takes flow counts only; the other options of the explicit road are refused.
    if (options.constraints.empty() && options.mapping.empty() && options.spacing[0] <= 0.0 &&
        options.spacing[1] <= 0.0)
      return RunConvertByRegions(input, options.output, options.quiet, {options.number[0], options.number[1]});
    error = "--by-regions takes --gradient N and --iso N only";
  }
  // The text is empty when the paths are missing, in which case the usage alone is shown.
  if (!error.empty()) std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
  return -1;
}

/// Subcommands: a run returns the exit code, or -1 for a usage error (the usage is then printed).
/// A subcommand that does not read --quiet itself gets it taken off its command line, and its
/// library debug lines silenced. Every run is handed the input read from argv[2].
struct Command {
  // Compared as a whole with the first argument, so an abbreviated name is not recognised.
  const char* name;
  int (*run)(int argc, char** argv, DriverInput& input);
  // True for a run that parses --quiet itself, which then also has to silence the library itself.
  bool readsQuiet;
};

// A new subcommand is added by one entry here; main searches the table in order and stops at the
// first match.
constexpr Command kCommands[] = {
    {"info", RunInfoCommand, false},
    {"convert", RunConvertCommand, true},
    {"remesh", RunRemeshCommand, true},
    {"segment", RunSegmentCommand, true},
    {"fill", RunFillCommand, false},
    {"quadcover", RunQuadcoverCommand, false},
    {"extrapolate", RunExtrapolateCommand, false},
};

// The input is read once, here, and handed to the subcommand. Every subcommand refuses an input that
// reads as a mesh without a triangle (an empty file, vertices only, or bytes that are no OBJ text):
// 4. An input that cannot be read at all is left to the subcommand, which reports why.
int RunCommand(const Command& command, int argc, char** argv) {
  // A copy of the pointers, so that arguments can be taken out without changing argv. The strings
  // themselves are still those of argv.
  std::vector<char*> args(argv, argv + argc);
  std::optional<QuietDebugStream> quiet;
  if (!command.readsQuiet) {
    // The search starts after the program and subcommand names, which exist because main has
    // matched argv[1]. For "info IN.obj --quiet" four arguments become three, wherever the flag
    // stands among them.
    const auto end = std::remove_if(args.begin() + 2, args.end(), [](char* a) { return !std::strcmp(a, "--quiet"); });
    // Decided before the erase, because the comparison with args.end() shows whether a flag was
    // found. The object lives in this function, so the library stays quiet for the reading of the
    // input and the whole run.
    if (end != args.end()) quiet.emplace();
    args.erase(end, args.end());
  }
  // Made from the shortened arguments, so a --quiet placed before the path of such a subcommand is
  // not taken for the path. With no path at all it gets an empty one, and the run reports the
  // usage error.
  DriverInput input(args.size() >= 3 ? args[2] : "");
  // An argument that begins with '-' is taken as an option, not a path, and is left for the
  // subcommand to judge. The size is tested first, as args[2] may not exist.
  if (args.size() >= 3 && args[2][0] != '-' && input.WithoutTriangle()) return input.RefuseWithoutTriangle();
  return command.run(static_cast<int>(args.size()), args.data(), input);
}

}  // namespace

int main(int argc, char** argv) {
  // Help counts only as the sole argument; it goes to stdout and returns success, unlike the usage
  // printed after an error.
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    // The test on argc comes first, so that argv[1] is not read when no subcommand was given. All
    // entries are then passed over and the usage is printed.
    if (argc < 2 || std::strcmp(argv[1], command.name) != 0) continue;
    const int code = RunCommand(command, argc, argv);
    // Codes from 0 up are the exit codes of the run. A negative one leaves the loop and ends in
    // the same usage text and code as an unknown subcommand.
    if (code >= 0) return code;
    break;
  }
  PrintUsage(stderr);
  return kUsageError;
}
