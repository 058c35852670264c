/*
 * Flattens a triangulated patch into a plane and lays an enlarged, tessellated domain round it.
 * Run reads the mesh arrays, parameterises them, turns the (u, v) values into points near the
 * patch, builds the textured polygon from these and measures the frame from which
 * ComputeExtendedDomain makes the domain polygon. With a given plane the parameterisation is
 * skipped and the input polygon itself serves as the textured one. The steps hand on the domain
 * plane, aspect ratio, extrapolation ratio and edge length through members, so their order
 * matters. Without the border check a run ends before the frame is measured.
 */
#include "QVRTqmCreateTexturedPolygon.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRBuildAveragePlane.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMathToolUtilities.h"
#include "QVRMathTransformation.h"
#include "QVRParamOperator.h"
#include "QVRPolyFitPlaneToPointsOper.h"
#include "QVRResult.h"
#include "QVRTimes.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kParameterisationTimer = 7;

// |larger| / |smaller| of two extents, at least 1; infinite when the smaller one is zero.
double Elongation(double a, double b) {
  a = std::fabs(a);
  b = std::fabs(b);
  const double lo = std::min(a, b), hi = std::max(a, b);
  // Two zero extents count as alike and give 1, while 5 by 0 gives infinity and so exceeds the
  // finite limits set by the callers.
  if (hi == 0.0) return 1.0;
  return lo > 0.0 ? hi / lo : QVRMathInfinite;
}

// Fitted axes and normals have no sign: the angle between two of them is the one of their lines.
double LineAngle(const QVRMathVector& a, const QVRMathVector& b) {
  const double angle = a.GetAngleTo(b);
  return std::min(angle, QVRPI - angle);
}

// Through memory: g++ 12 at -O2 drops the round trip to float of a vectorised pair of values.
float Rounded(double x) {
  volatile float rounded = static_cast<float>(x);
  return rounded;
}

QVRMathSetOfPoints PointSet(int n, const double* xyz) {
  QVRMathSetOfPoints points(n);
  for (int i = 0; i < n; ++i) points.SetPoint(i, QVRMathPoint(xyz + 3 * i));
  return points;
}

// Plane and (u, v) box of an average-plane fit.
struct PlaneFit {
  QVRMathPlane plane;
  double limits[4] = {0.0, 0.0, 0.0, 0.0};  // uMin, vMin, uMax, vMax
  double Area() const { return std::fabs((limits[2] - limits[0]) * (limits[3] - limits[1])); }
  double Aspect() const { return Elongation(limits[2] - limits[0], limits[3] - limits[1]); }
};

bool Fit(QVRBuildAveragePlane& builder, int n, const double* xyz, PlaneFit& fit) {
  // A failed computation leaves `fit` untouched, so its figures mean nothing after false.
  if (builder.Compute(PointSet(n, xyz), 0, 1) != 0) return false;
  builder.GetLimits(fit.limits[0], fit.limits[1], fit.limits[2], fit.limits[3]);
  builder.GetPlane(fit.plane);
  return true;
}

}  // namespace

// The polygon's arrays, freed with the run.
struct QVRTqmCreateTexturedPolygon::MeshArrays {
  int vertexCount = 0;
  int triangleCount = 0;
  std::unique_ptr<double[]> xyz;
  std::unique_ptr<int[]> vertexData;
  std::unique_ptr<int[]> triangles;
  std::unique_ptr<int[]> triangleData;

  bool Read(QVRFyrPolygon* polygon) {
    double* points = nullptr;
    int *vertices = nullptr, *indices = nullptr, *data = nullptr;
    const bool ok = polygon->GetMeshArrays(vertexCount, points, vertices, triangleCount, indices, data, true, false);
    // The arrays are taken over before the result is tested, so that a failed read releases them
    // too. Coordinates, triangle indices and positive counts are required; the two data arrays may
    // be null.
    xyz.reset(points);
    vertexData.reset(vertices);
    triangles.reset(indices);
    triangleData.reset(data);
    return ok && xyz && triangles && vertexCount > 0 && triangleCount > 0;
  }
};

// Figures of the parameterisation that the later steps of a run read.
struct QVRTqmCreateTexturedPolygon::Flattening {
  double minDistortion = 0.0, maxDistortion = 0.0;
  bool twisted = false;
  double lu = 0.0, lv = 0.0, biggestSide = 0.0, sizeRatio = 1.0;
  QVRMathPlane fitted;  // plane fitted to the patch's points
  bool fitOk = false;
  bool fallback = false;  // the fitted plane replaces the parameterisation
  double aspect = 1.0;    // elongation of the flattened points' box
};

QVRTqmCreateTexturedPolygon::QVRTqmCreateTexturedPolygon(QVRGeoFactory* factory,
                                                         QVRSoftwareConfiguration* configuration,
                                                         QVRFyrPolygon* polygon)
    : _Factory(factory), _Polygon(polygon) {
  if (_Factory) {
    const QVRTolerance* tolerance = _Factory->GetToleranceObject();
    if (!tolerance->IsValid()) QVRToleranceError(tolerance);
    _Resolution = tolerance->GetResolution();
  }
  int level = 0;
  m_configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration, level);
}

QVRTqmCreateTexturedPolygon::~QVRTqmCreateTexturedPolygon() { DropResults(); }

void QVRTqmCreateTexturedPolygon::DropResults() {
  delete _ParamOperator;
  _ParamOperator = nullptr;
  // The textured polygon goes back to the factory only when this object made it. After a planar
  // run it is the caller's input polygon, and removing that would destroy an object owned
  // elsewhere.
  if (_TexturedPolygon && m_ownsTexturedPolygon && _Factory) _Factory->RemoveObject(_TexturedPolygon, 1);
  _TexturedPolygon = nullptr;
  m_ownsTexturedPolygon = false;
  if (_DomainPolygon && _Factory) _Factory->RemoveObject(_DomainPolygon, 1);
  _DomainPolygon = nullptr;
}

void QVRTqmCreateTexturedPolygon::SetExtrapolationRatio(double ratio, std::int32_t rule) {
  _ExtrapolationRatio = ratio;
  _EdgeRule = rule;
}

void QVRTqmCreateTexturedPolygon::SetExtrapolationMode(std::int32_t mode) {
  // The unsigned comparison catches negative modes as well: -1 becomes 4294967295, exceeds 2 and
  // selects mode 0.
  _ExtrapolationMode = static_cast<std::uint32_t>(mode) > 2u ? 0 : mode;
}

void QVRTqmCreateTexturedPolygon::SetLevelOfExtrapolation(std::int32_t level) {
  _Level = level;
  // Level 1 alone is the default; 0 or 2 switch on the advanced rules just as higher levels do.
  _AdvancedLevel = level != 1;
}

void QVRTqmCreateTexturedPolygon::SetCircularMode(bool circular) { _CircularMode = circular; }

void QVRTqmCreateTexturedPolygon::SetCheckBorders(bool check) { _CheckBorders = check; }

void QVRTqmCreateTexturedPolygon::SetPlane(QVRMathPlane const& plane) {
  _GivenPlane = plane;
  // This flag sends Run down the planar path; the plane itself is copied into the domain plane
  // there.
  _PlanarCase = true;
}

void QVRTqmCreateTexturedPolygon::SetSecondTry(bool secondTry) { _SecondTry = secondTry; }

// The length is a request rather than a guarantee. ComputeExtendedDomain replaces it when it is
// almost zero, not finite or far below its own estimate, and for elongated patches at an advanced
// level; BuildGrid may still halve it. GetEdgeTessel then tells the length in force. The frame of
// the last run is reused, so a run must have made a textured polygon before.
int QVRTqmCreateTexturedPolygon::SetEdgeTesselAndRebuild(double edge) {
  _EdgeTessel = edge;
  if (_DomainPolygon && _FactoryProtected) _FactoryProtected->RemoveObject(_DomainPolygon, 0);
  _DomainPolygon = nullptr;
  return ComputeExtendedDomain();
}

void QVRTqmCreateTexturedPolygon::GetAnisotropy(bool& anisotropic, double& aspectRatio) const {
  anisotropic = _Anisotropic;
  aspectRatio = _AspectRatio;
}

void QVRTqmCreateTexturedPolygon::GetDomainFrame(double uRange[2], double vRange[2], QVRMathPoint corners[4],
                                                 QVRMathPlane& plane) const {
  uRange[0] = _UMin;
  uRange[1] = _UMax;
  vRange[0] = _VMin;
  vRange[1] = _VMax;
  for (int k = 0; k < 4; ++k) corners[k] = _DomainCorners[k];
  plane = _DomainPlane;
}

double QVRTqmCreateTexturedPolygon::GetEdgeTessel() const { return _EdgeTessel; }

QVRParamOperator* QVRTqmCreateTexturedPolygon::GetParamOperator() const { return _ParamOperator; }

QVRFyrPolygon* QVRTqmCreateTexturedPolygon::GetTexturedPolygon() const { return _TexturedPolygon; }

QVRFyrPolygon* QVRTqmCreateTexturedPolygon::GetDomainPolygon() const { return _DomainPolygon; }

bool QVRTqmCreateTexturedPolygon::GetDeviationFlag() const { return _Deviation; }

int QVRTqmCreateTexturedPolygon::Run() {
  _Anisotropic = false;
  _Deviation = false;
  _FactoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(_Factory);
  if (!_FactoryProtected || !_Polygon || !_Factory) return kRunFailed;
  // Earlier results must go before any new ones are stored, or the old objects would be lost
  // without being removed.
  DropResults();
  if (_PlanarCase) return RunPlanar();

  MeshArrays arrays;
  if (!arrays.Read(_Polygon)) return kRunFailed;
  Flattening flat;
  if (int code = Parameterise(arrays, flat)) return code;
  // A failed fit does not end the run: it only rules out the fallback and makes the advanced frame
  // test refuse.
  flat.fitOk = QVRPolyFitPlaneToPointsOper().Fit(arrays.vertexCount, arrays.xyz.get(), flat.fitted) == QVR_S_OK;
  DecideFallback(flat);
  std::vector<double> points(3 * static_cast<std::size_t>(arrays.vertexCount));
  FlattenPoints(arrays, flat, points.data());
  FitBestFrame(arrays, flat, points.data());
  if (MakeTexturedPolygon(arrays, points.data()) != 0) return kRunFailed;
  if (!_CheckBorders) return kRunDone;
  if (int code = ComputeFrame(_TexturedPolygon, true)) return code;
  return ComputeExtendedDomain();
}

int QVRTqmCreateTexturedPolygon::RunPlanar() {
  _TexturedPolygon = _Polygon;
  m_ownsTexturedPolygon = false;
  if (!_CheckBorders) return 0;
  // A copy is needed because SetFrameFromBox moves the origin of the domain plane; the given plane
  // stays as it was set for the next run.
  _DomainPlane = _GivenPlane;
  if (int code = ComputeFrame(_TexturedPolygon, false)) return code;
  return ComputeExtendedDomain();
}

// Free-border parameterisation of the patch, scaled to the patch's own size.
int QVRTqmCreateTexturedPolygon::Parameterise(const MeshArrays& arrays, Flattening& flat) {
  QVRMathBox box;
  for (int i = 0; i < arrays.vertexCount; ++i) box.AddInside(QVRMathPoint(&arrays.xyz[3 * i]));
  const QVRMathVector sides = box.GetHighLimit() - box.GetLowLimit();
  // The longest side of the patch's axis-aligned box is the yardstick against which the size of
  // the flattened map is judged.
  const double biggestSide = std::max({sides[0], sides[1], sides[2]});

  _ParamOperator = new (std::nothrow) QVRParamOperator(arrays.triangles.get(), arrays.triangleData.get(),
                                                       arrays.xyz.get(), arrays.triangleCount, arrays.vertexCount, 3,
                                                       m_configuration);
  if (!_ParamOperator) return 1;
  _ParamOperator->AcceptInternalBoundarie(1);
  QVRResetTimes(kParameterisationTimer);
  const int result = _ParamOperator->Run();
  double wall = 0.0, cpu = 0.0;
  QVRGetTimes(kParameterisationTimer, wall, cpu);
  if (result != 0) return 1;
  double ratio = 0.0;
  if (!_ParamOperator->ComputeDistortion(2, flat.minDistortion, flat.maxDistortion, ratio)) return 1;
  // A ratio of zero has no inverse, so the map is then left as it is. The correction comes before
  // the (u, v) limits are read, and the extents below therefore belong to the corrected map.
  if (ratio != 0.0 &&
      !_ParamOperator->ApplyCorrectionRatio(1.0 / ratio, flat.minDistortion, flat.maxDistortion, ratio))
    return 1;
  double uMin = 0.0, vMin = 0.0, uMax = 0.0, vMax = 0.0;
  _ParamOperator->GetUVLimits(uMin, vMin, uMax, vMax);
  flat.twisted = _ParamOperator->IsTwisted();
  flat.lu = uMax - uMin;
  flat.lv = vMax - vMin;
  flat.biggestSide = biggestSide;
  const double larger = std::max(std::fabs(flat.lu), std::fabs(flat.lv));
  flat.sizeRatio = biggestSide > 0.0 ? larger / biggestSide : 1.0;
  // Oversized and undersized maps are measured alike: a map a tenth of the patch's size gives 10,
  // just as one ten times larger does. A map without extent stays at 0 and cannot trigger the
  // fallback.
  if (flat.sizeRatio > 0.0 && flat.sizeRatio < 1.0) flat.sizeRatio = 1.0 / flat.sizeRatio;
  return 0;
}

// At an advanced level, a parameterisation far larger than the patch, badly distorted and folded
// is replaced by the projection on the fitted plane.
void QVRTqmCreateTexturedPolygon::DecideFallback(Flattening& flat) const {
  // All five conditions must hold. With a size ratio of 6 and a distortion of 150, a twisted map
  // falls back, but a distortion of exactly 100 keeps the parameterisation. The trace below plays
  // no part in the decision.
  flat.fallback = _AdvancedLevel && flat.fitOk && flat.sizeRatio > 5.0 && flat.maxDistortion > 100.0 && flat.twisted;
  QVRPWXOutput* trace = QVRTqmServicesTqmPrintOut();
  if (!flat.fallback || !trace) return;
  QVRPWXOutput& out = *trace;
  out << " ybz : 2D Domain : LU = " << flat.lu << "        LV = " << flat.lv
      << "     BiggestSide3D = " << flat.biggestSide << "\n";
  out << "- minDistortion/maxDistortion " << flat.minDistortion << " " << flat.maxDistortion << " "
      << (flat.twisted ? 1 : 0) << "\n";
  out << " Mise A Plat KO : On essaye un Plan Moyen pour les contraintes " << "\n";
}

// (u, v, 0) of every vertex, rounded to single precision, then shifted onto the patch's centre;
// the deviation flag tells whether the map sends a vertex's (u, v) back farther than the resolution
// from the vertex.
void QVRTqmCreateTexturedPolygon::FlattenPoints(const MeshArrays& arrays, Flattening& flat, double* points) {
  const double r = _Factory->GetResolution(0);
  std::vector<unsigned char> used(arrays.vertexCount, 0);
  // Vertices that no triangle uses are marked so that the round trip through the map is not tested
  // for them.
  for (int k = 0; k < 3 * arrays.triangleCount; ++k) used[arrays.triangles[k]] = 1;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  QVRMathVector meanInput, meanFlat;
  for (int i = 0; i < arrays.vertexCount; ++i) {
    const QVRMathPoint p(&arrays.xyz[3 * i]);
    double u = 0.0, v = 0.0;
    if (flat.fallback) {
      flat.fitted.Project(p, u, v);
    } else {
      _ParamOperator->GetUVforVertex(i, u, v);
      double back[3];
      // Comparing squares avoids a root per vertex. The flag is only ever raised here, since Run
      // lowered it beforehand, and it stays down with the fallback, where the map is not used.
      if (used[i] && _ParamOperator->GetXYZforUV(u, v, back) && QVRMathPoint(back).SquareDistanceTo(p) > r * r)
        _Deviation = true;
    }
    points[3 * i] = Rounded(u);
    points[3 * i + 1] = Rounded(v);
    points[3 * i + 2] = 0.0;
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], points[3 * i + k]);
      hi[k] = std::max(hi[k], points[3 * i + k]);
    }
    meanInput += p.AsVector();
    meanFlat += QVRMathVector(points + 3 * i);
  }
  // The box is measured before the shift, which moves all points alike. Extents of 24 by 2 give
  // 12, above the limit of 10: the patch is then anisotropic, and SetFrameFromBox ignores the
  // extrapolation mode.
  flat.aspect = Elongation(hi[0] - lo[0], hi[1] - lo[1]);
  if (flat.aspect > 10.0) {
    _Anisotropic = true;
    _AspectRatio = flat.aspect;
  }
  // The difference of the sums divided by the count is the difference of the two centres. Its z
  // part is added too, so the points stay in one plane of constant z, at the height of the patch's
  // centre.
  const QVRMathVector shift = (meanInput - meanFlat) / arrays.vertexCount;
  const double rounded[3] = {Rounded(shift[0]), Rounded(shift[1]), Rounded(shift[2])};
  for (int i = 0; i < arrays.vertexCount; ++i)
    for (int k = 0; k < 3; ++k) points[3 * i + k] += rounded[k];
}

// Moves the flattened points by the best affine map onto the patch when it passes the frame test,
// then lays them into their average plane.
void QVRTqmCreateTexturedPolygon::FitBestFrame(const MeshArrays& arrays, const Flattening& flat, double* points) {
  std::unique_ptr<QVRBuildAveragePlane> builder(CreateBuildAveragePlane(_Factory->GetToleranceObject(), 2));
  // Without a builder the shifted points are kept as they are, and the plane and aspect ratio are
  // not updated.
  if (!builder) return;
  const int n = arrays.vertexCount;
  QVRMathTransformation t;
  // A map that cannot be solved or is refused is no failure: the points then keep the place
  // FlattenPoints gave them.
  if (ComputeBestTransformation(n, points, arrays.xyz.get(), t) == 0 &&
      AcceptTransformation(*builder, n, points, t, flat))
    for (int i = 0; i < n; ++i) {
      const QVRMathPoint image = t * QVRMathPoint(points + 3 * i);
      for (int k = 0; k < 3; ++k) points[3 * i + k] = Rounded(image[k]);
    }
  PlaneFit average;
  // The ratio below is changed only after a successful fit, since it depends on the fitted box.
  if (!Fit(*builder, n, points, average)) return;
  _DomainPlane = average.plane;
  _AspectRatio = average.Aspect();
  // The two enlargements add up for long patches. With an aspect of 5 and a ratio of 0.1, the
  // first gives 0.125 and the advanced one 5 * 0.125 = 0.625; with an aspect of 3 only the second
  // applies and gives 0.3. The cap of 1 belongs to the advanced step alone.
  if (_AspectRatio > 4.0) _ExtrapolationRatio *= 1.25;
  if (_AdvancedLevel && _AspectRatio > 2.0) {
    _ExtrapolationRatio = std::min(_AspectRatio * _ExtrapolationRatio, 1.0);
    if (QVRPWXOutput* out = QVRTqmServicesTqmPrintOut())
      *out << " Augmentation du ration d'extrap : " << _ExtrapolationRatio << "\n";
  }
  for (int i = 0; i < n; ++i) {
    // Projecting onto the average plane removes what the affine map left out of plane; rounding to
    // float afterwards can bring back an offset of that precision.
    const QVRMathPoint foot = average.plane.Project(QVRMathPoint(points + 3 * i));
    for (int k = 0; k < 3; ++k) points[3 * i + k] = Rounded(foot[k]);
  }
}

// Frame test of the best affine map T: a rotation of the flattened frame between 5 and 45 degrees
// keeping the box area within a factor 1.5 (default level), or a plane brought closer to the
// fitted plane (advanced level); either way the box may not change its elongation by a factor 2.
bool QVRTqmCreateTexturedPolygon::AcceptTransformation(QVRBuildAveragePlane& builder, int n, const double* points,
                                                       const QVRMathTransformation& t, const Flattening& flat) const {
  const double determinant = std::fabs(t.Determinant());
  // Written as a negation so that a NaN determinant is refused too. The range keeps out maps that
  // nearly collapse the points or blow them up.
  if (!(determinant >= 1e-6 && determinant <= 1e6)) return false;
  std::vector<double> images(3 * static_cast<std::size_t>(n));
  // The images go to a separate array, so a refused map leaves the caller's points unchanged.
  for (int i = 0; i < n; ++i) (t * QVRMathPoint(points + 3 * i)).GetCoord(&images[3 * i]);
  PlaneFit before, after;
  if (!Fit(builder, n, points, before) || !Fit(builder, n, images.data(), after)) return false;
  bool accepted = true;
  if (!_AdvancedLevel) {
    // The larger turn of the two in-plane axes counts: turns of 3 and 12 degrees give 12.
    const double a = std::max(LineAngle(before.plane.GetFirstDirection(), after.plane.GetFirstDirection()),
                              LineAngle(before.plane.GetSecondDirection(), after.plane.GetSecondDirection())) *
                     180.0 / QVRPI;
    const double areas = Elongation(before.Area(), after.Area());
    if (QVRPWXOutput* out = QVRTqmServicesTqmPrintOut(); out && a < 5.0)
      *out << "Rotation du plan 2D Inferieur a 5 degre " << a << "\n";
    if (QVRPWXOutput* out = QVRTqmServicesTqmPrintOut(); out && a > 45.0)
      *out << "Rotation du plan 2D Superieur a 45 degre " << a << "\n";
    // A turn of 12 degrees with box areas of 2 and 3 passes, since 3 / 2 is just the limit of 1.5;
    // a turn of 4 degrees fails whatever the areas.
    accepted = a >= 5.0 && a <= 45.0 && areas <= 1.5;
  } else {
    // The comparison is strict, so a map that leaves the normal equally far from the fitted one is
    // refused.
    accepted = flat.fitOk && LineAngle(after.plane.GetNormal(), flat.fitted.GetNormal()) <
                                 LineAngle(before.plane.GetNormal(), flat.fitted.GetNormal());
  }
  // A second try overrides the tests of rotation, area and normal, but not the determinant and
  // fits above nor the elongation below.
  if (_SecondTry) accepted = true;
  const double a2 = after.Aspect();
  // The limit works both ways: from an elongation of 3, a box of 5 is accepted, while 7 or 1.4 is
  // refused.
  return accepted && !(a2 > 2.0 * flat.aspect || flat.aspect > 2.0 * a2);
}

int QVRTqmCreateTexturedPolygon::MakeTexturedPolygon(const MeshArrays& arrays, const double* points) {
  QVRFyrPolygon* polygon = _FactoryProtected->CreateFyrPolygon(nullptr);
  if (!polygon) return 1;
  if (!polygon->SetVertexAndTriangleArrays(arrays.vertexCount, points, arrays.triangleCount, arrays.triangles.get())) {
    // The polygon already belongs to the factory, so it has to be removed there; the member is set
    // only once the arrays are accepted.
    _FactoryProtected->RemoveObject(polygon, 1);
    return 1;
  }
  polygon->Finalize();
  polygon->Complete();
  _TexturedPolygon = polygon;
  m_ownsTexturedPolygon = true;
  return 0;
}

// Domain plane and (u, v) box of the flattened polygon's vertices, then the frame. The mean plane
// of the vertices replaces the domain plane unless it was given.
int QVRTqmCreateTexturedPolygon::ComputeFrame(QVRFyrPolygon* polygon, bool meanPlane) {
  QVRTqmPolygonSession session(polygon);
  if (meanPlane) {
    QVRRawCollint border;
    // The border's vertices are not read here: the call serves as a check, and a polygon whose
    // border search fails ends the run with that code.
    if (int code = ComputeLargestBorder_(_Factory, polygon, border)) return code;
  }
  int count = 0;
  int* vertices = nullptr;
  polygon->GetVertices(count, vertices);
  // The vertex list is the caller's to free, hence the holder taken right after the call.
  std::unique_ptr<int[]> freeVertices(vertices);
  QVRMathSetOfPoints positions(count);
  std::vector<double> xyz(3 * static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    polygon->GetVertexCoordinates(vertices[k], positions.GetPoint(k));
    positions.GetPoint(k).GetCoord(&xyz[3 * k]);
  }
  if (meanPlane) {
    ComputeMeanPlane_(_Resolution, count, xyz.data(), _DomainPlane, _Anisotropic ? 1 : 0);
    if (_AdvancedLevel) {
      double box[6];
      int turned = 0;
      // The box returned here is not used; the limits are measured again below, against the plane
      // as this call leaves it.
      QVRMathToolUtilities::MinimizeUVBOX(positions, _DomainPlane, box, turned, 0.95, _Resolution, 0, 0);
    }
  }
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const QVRMathPoint& p : positions.Vector()) {
    double uv[2];
    _DomainPlane.Project(p, uv[0], uv[1]);
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], uv[k]);
      hi[k] = std::max(hi[k], uv[k]);
    }
  }
  // Without vertices the limits are still infinite and must not reach SetFrameFromBox.
  if (count == 0) return 1;
  SetFrameFromBox(lo[0], lo[1], hi[0], hi[1]);
  return 0;
}

// Origin at the box corner (Umin, Vmin), margins by the extrapolation mode, edge length from the
// margin when the edge rule asks for it.
void QVRTqmCreateTexturedPolygon::SetFrameFromBox(double uMin, double vMin, double uMax, double vMax) {
  const QVRMathPoint a = _DomainPlane.Project(_DomainPlane.EvalPoint(uMin, vMin));
  const QVRMathPoint b = _DomainPlane.Project(_DomainPlane.EvalPoint(uMax, vMax));
  _DomainPlane.SetOrigin(a);
  double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
  // Moving the origin changes the parameters of every point, so both corners are projected anew: a
  // box from u = 3 to u = 7 now runs from 0 to 4.
  _DomainPlane.Project(a, u0, v0);
  _DomainPlane.Project(b, u1, v1);
  _BoxCorners[0] = _DomainPlane.EvalPoint(u0, v0);
  _BoxCorners[1] = _DomainPlane.EvalPoint(u1, v0);
  _BoxCorners[2] = _DomainPlane.EvalPoint(u0, v1);
  _BoxCorners[3] = _DomainPlane.EvalPoint(u1, v1);

  const double du = std::fabs(u1 - u0), dv = std::fabs(v1 - v0), ratio = _ExtrapolationRatio;
  // The margin starts from the longer side, which is what mode 1 and every anisotropic patch keep.
  // For a box of 10 by 4 and a ratio of 0.1 that is 1 on all sides; mode 0 takes 0.4 on all sides,
  // and mode 2 takes 1 along u and 0.4 along v.
  double mu = ratio * std::max(du, dv), mv = mu;
  if (!_Anisotropic && _ExtrapolationMode == 0) mu = mv = ratio * std::min(du, dv);
  if (!_Anisotropic && _ExtrapolationMode == 2) {
    mu = ratio * du;
    mv = ratio * dv;
  }
  // The order is (min, min), (max, min), (min, max), (max, max), not a walk round the rectangle.
  // BuildDisc depends on it when it takes corners 1 and 2 as the ends of the two sides from corner
  // 0.
  _DomainCorners[0] = _DomainPlane.EvalPoint(u0 - mu, v0 - mv);
  _DomainCorners[1] = _DomainPlane.EvalPoint(u1 + mu, v0 - mv);
  _DomainCorners[2] = _DomainPlane.EvalPoint(u0 - mu, v1 + mv);
  _DomainCorners[3] = _DomainPlane.EvalPoint(u1 + mu, v1 + mv);
  double ignored = 0.0;
  _DomainPlane.Project(_DomainCorners[0], _UMin, _VMin);
  _DomainPlane.Project(_DomainCorners[1], _UMax, ignored);
  _DomainPlane.Project(_DomainCorners[2], ignored, _VMax);

  // The ratio is a divisor, so it must exceed the resolution. With a ratio of 0.25 and margins of
  // 3 and 4, the corners lie 5 apart and the edge becomes 1 * 5 / 10 = 0.5.
  if (_EdgeRule == 1 && _ExtrapolationRatio > _Factory->GetResolution(0))
    _EdgeTessel = (0.25 / _ExtrapolationRatio) * (a.DistanceTo(_DomainCorners[0]) / 10.0);
}

// Least squares: for each target coordinate k, the row c_k of [x y z 1] minimising the residuals
// solves M c_k = b_k with M = sum [x y z 1]^T [x y z 1] and b_k = sum target_k [x y z 1].
int QVRTqmCreateTexturedPolygon::ComputeBestTransformation(int n, const double* source, const double* target,
                                                           QVRMathTransformation& out) const {
  if (n < 1 || !source || !target) return 1;
  // Source and target are divided by the same scale, so the linear part is unaffected and only the
  // translation has to be multiplied back: at a scale of 0.001, a shift of 2 is solved as 2000 and
  // returned as 2.
  const double scale = _Resolution != 1.0 && _Resolution > 0.0 ? _Resolution : 1.0;
  QVRMathNxNFullSymMatrix normal(4);
  std::vector<double> rhs[3] = {std::vector<double>(4, 0.0), std::vector<double>(4, 0.0),
                                std::vector<double>(4, 0.0)};
  double sums[4][4] = {};
  for (int i = 0; i < n; ++i) {
    const double row[4] = {source[3 * i] / scale, source[3 * i + 1] / scale, source[3 * i + 2] / scale, 1.0};
    for (int a = 0; a < 4; ++a) {
      // The products are symmetric in a and b, so half of the sums is enough.
      for (int b = a; b < 4; ++b) sums[a][b] += row[a] * row[b];
      for (int k = 0; k < 3; ++k) rhs[k][a] += (target[3 * i + k] / scale) * row[a];
    }
  }
  for (int a = 0; a < 4; ++a)
    for (int b = a; b < 4; ++b) normal.Set(a, b, sums[a][b]);
  // Each right-hand side is overwritten by its solution, which the loop below reads. `out` is
  // written only when all three solve.
  for (auto& b : rhs)
    if (!normal.Solve(b)) return 1;
  double linear[9], translation[3];
  for (int k = 0; k < 3; ++k) {
    // Row k of the linear part yields target coordinate k, and the fourth unknown, the factor of
    // the constant 1, is its translation.
    for (int c = 0; c < 3; ++c) linear[3 * k + c] = rhs[k][c];
    translation[k] = rhs[k][3] * scale;
  }
  out = QVRMathTransformation(linear, translation);
  return 0;
}
