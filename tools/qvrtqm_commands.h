#pragma once

#include <string>

#include "QVRDylMesh.h"
#include "QVRRefHolder.h"

class DriverInput;
class QVRFyrPolygon;
class QVRGeoFactory;

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and the input mesh the driver read from argv[2], and returns the exit code,
// or -1 for a usage error.

/// qvrtqm remesh IN.obj OUT.obj --faces N [--crease DEGREES] [--no-boundary-alignment]
/// [--reduce-singularities] [--quiet]: the mesh remeshed into a quad base mesh of about N faces.
int RunRemeshCommand(int argc, char** argv, DriverInput& input);

/// The remesh road as the closed road of convert drives it: `faces` when given (above 0), else the
/// smallest count from `firstCount` whose result keeps the topology and lies within `fit` (a share
/// of the input's bounding-box diagonal) of the input; the result is then pulled onto the input until
/// it lies within `fit` of it. `crease` in degrees, none when not above 0.
/// With `regions`, the region-by-region road is also run at the count of the remesher's result
/// (ConvertByRegionsNear) and its result written in place of the remesher's when it counts as one
/// (valid, of the input's topology, within 10 % of that count and of `faces` when given, and within
/// `fit` of the input, or no farther than the remesher's), holds at least 98 % quads and has fewer
/// irregular inner vertices.
struct ClosedRemeshRequest {
  std::string output;
  int faces = 0;
  int firstCount = 0;
  double fit = 0.01;
  double crease = -1.0;
  bool regions = false;
  bool quiet = false;
};
int RunClosedRemesh(const ClosedRemeshRequest& request, DriverInput& input);
/// segment IN.obj OUT.obj [--regions N] [--sharp-angle DEG] [--contour-tracking] [--quiet]
int RunSegmentCommand(int argc, char** argv, DriverInput& input);
/// The border-driven road of `convert`: a mesh with borders and no explicit-constraints option
/// (only --faces N and --edge-length L) is converted by the border-driven operator. Returns the
/// exit code, -1 for a usage error, or kNotTheBorderRoad when the other road applies: another
/// option, a mesh without border, or a failed border-driven conversion given no size.
constexpr int kNotTheBorderRoad = -2;
int RunBorderConvert(int argc, char** argv, DriverInput& input);

/// fill IN OUT: closes the inner holes of a triangle mesh and writes the result.
int RunFillCommand(int argc, char** argv, DriverInput& input);
/// extrapolate IN OUT: the triangle patch extended beyond its outer border.
int RunExtrapolateCommand(int argc, char** argv, DriverInput& input);
/// qvrtqm quadcover IN.obj OUT.obj: the cut-open template with (u, v) as texture coordinates.
int RunQuadcoverCommand(int argc, char** argv, DriverInput& input);
/// convert IN.obj OUT.obj [--faces N | --edge-length L] [--quiet] on a mesh without border: the
/// remesh road with the face count given or estimated; kNotTheClosedRoad when the mesh has a
/// border, cannot be read or other options ask for another road.
constexpr int kNotTheClosedRoad = -3;
int RunClosedConvert(int argc, char** argv, DriverInput& input);

/// Gradient and iso flows per region of the region-by-region road; 0 for the default.
struct RegionFlows {
  int gradient = 0;
  int iso = 0;
};
/// convert IN.obj OUT.obj --by-regions [--gradient N] [--iso N] [--quiet]: segments the mesh,
/// converts it region by region and writes the joined base mesh; `quiet` hides all of the
/// library's debug text. With no flow count given, the counts grow from the library's while the
/// result lies farther than 0.5 % of the diagonal from the input. A closed surface of genus 0 that
/// segments into one region is also converted on the six patches of a box around it, and the better
/// of the two is written. Returns the exit code.
int RunConvertByRegions(DriverInput& input, const std::string& output, bool quiet, const RegionFlows& given);
/// The region-by-region road at about `faces` faces: the polygon segmented once (a closed surface of
/// genus 0 left as one region converted on its box layout), converted with the library's flow
/// counts per region and then with counts scaled by the square root of the faces asked over the
/// faces made, up to three conversions, until a result lies within 10 % of `faces`; then one flow
/// more and one fewer where their counts would lie within it too. Of the results within 10 % the
/// one of fewest irregular inner vertices, else the one nearest `faces`; null when no conversion
/// succeeds.
QVRRefHolder<QVRDylMesh> ConvertByRegionsNear(QVRGeoFactory& factory, QVRFyrPolygon* polygon, int faces);
