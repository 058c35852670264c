/*
 * Fits a quadric to points by least squares, its ten coefficients ordered x^2, y^2, z^2, xy, xz,
 * yz, x, y, z, 1. RunGradientOne and RunMinMax also use the normals, RunRAQ the points alone. Each
 * sums a 10x10 matrix over the active points in coordinates centred on their centroid, decomposes
 * it by SVD, brings the solution back with TranslateBack and stores it in m_quadric along with a
 * mean error. RunFilterPoints needs that quadric and switches off points in m_active, the mask
 * that later fits and error sums obey.
 */
#include "QVRTqmQuadricFittingOperator.h"

#include "QVRTqmImplicitQuadricSurface.h"
#include "QVRTqmQuadricMonomials.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathMxNMatrix.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

namespace Mono = QVRTqmQuadricMonomials;
constexpr int kN = Mono::kCount;
// A squared gradient deviation counts a hundredth of a squared residual of the equation.
constexpr double kGradientWeight = 0.01;

// Centroid and axis-aligned box (xmin, xmax, ymin, ymax, zmin, zmax) of the active points.
struct ActiveFrame {
  double centre[3] = {0.0, 0.0, 0.0};
  double box[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// Box and centroid are gathered in one pass; without an active point both stay at zero.
ActiveFrame MakeFrame(const double* points, const unsigned char* active, int n) {
  ActiveFrame frame;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (!active[i]) continue;
    const double* p = points + 3 * i;
    for (int k = 0; k < 3; ++k) {
      frame.centre[k] += p[k];
      // The first active point sets both bounds, since the initial zeros would otherwise stretch
      // the box to the origin.
      if (count == 0 || p[k] < frame.box[2 * k]) frame.box[2 * k] = p[k];
      if (count == 0 || p[k] > frame.box[2 * k + 1]) frame.box[2 * k + 1] = p[k];
    }
    ++count;
  }
  if (count > 0)
    for (double& c : frame.centre) c /= count;
  return frame;
}

// Coefficients of the equation L^2 g((p - c) / L) = 0 in the operator's coordinates, g having
// the coefficients a in coordinates centred on c and divided by L.
void TranslateBack(const double a[kN], const double c[3], double length, double out[kN]) {
  const double cx = c[0], cy = c[1], cz = c[2];
  for (int k = 0; k < 6; ++k) out[k] = a[k];
  out[6] = -2.0 * a[0] * cx - a[3] * cy - a[4] * cz + a[6] * length;
  out[7] = -2.0 * a[1] * cy - a[3] * cx - a[5] * cz + a[7] * length;
  out[8] = -2.0 * a[2] * cz - a[4] * cx - a[5] * cy + a[8] * length;
  out[9] = a[0] * cx * cx + a[1] * cy * cy + a[2] * cz * cz + a[3] * cx * cy + a[4] * cx * cz + a[5] * cy * cz -
           length * (a[6] * cx + a[7] * cy + a[8] * cz) + a[9] * length * length;
}

// V S' U^T of a = U S V^T, where S' inverts the singular values above 1e-4 (they make the rank)
// and keeps the others as they are.
bool PseudoInverse(const QVRMathMxNMatrix& a, bool verbose, QVRMathMxNMatrix& inverse, int& rank) {
  QVRMathMxNMatrix u, v;
  std::vector<double> s;
  if (!a.SVD(u, s, v)) return false;
  rank = 0;
  for (double& value : s) {
    // The cut is absolute, not relative to the largest value. Inverting 1e-6 would amplify
    // rounding noise a million times; left as it is, that direction adds almost nothing to the
    // solution.
    if (std::fabs(value) > 1e-4) {
      value = 1.0 / value;
      ++rank;
    } else if (verbose) {
      QVRTqmSegmentationAlwaysOut() << "Valeur écartée: " << value << "\n";
    }
  }
  inverse = QVRMathMxNMatrix(v.GetNbRows(), u.GetNbRows());
  for (int i = 0; i < v.GetNbRows(); ++i)
    for (int j = 0; j < u.GetNbRows(); ++j) {
      double sum = 0.0;
      // Column k of v and column k of u belong to s[k], so the three must keep the same order.
      for (int k = 0; k < static_cast<int>(s.size()); ++k) sum += v(i, k) * s[k] * u(j, k);
      inverse(i, j) = sum;
    }
  return true;
}

// Adds weight x x^T, which keeps m symmetric; summing such terms point by point avoids storing a
// matrix with a column per point.
void AddOuter(QVRMathMxNMatrix& m, const double x[kN], double weight) {
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) m(i, j) += weight * x[i] * x[j];
}

// Rounding noise has to become an exact zero because SimplifyEquation compares coefficients with
// 0.0. The bound is absolute, which suits the singular vectors it is applied to, as these have
// length 1.
void ZeroSmall(double a[kN]) {
  for (int k = 0; k < kN; ++k)
    if (std::fabs(a[k]) < 1e-5) a[k] = 0.0;
}

void ReportSvdFailure() { QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur: échec de SVD\n"; }

}  // namespace

QVRTqmQuadricFittingOperator::QVRTqmQuadricFittingOperator(int n, const double* xyz, const double* normals,
                                                           double scale)
    : m_normals(normals), m_scale(scale) {
  // Each refusal leaves m_points empty, and the fits and error sums test for that before reading a
  // point. The coordinates are copied, but the normals are only pointed to, so the caller must
  // keep three values per point alive as long as the operator uses them.
  if (!xyz) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmQuadricFittingOperator: no coordinates\n";
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  if (n <= 0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmQuadricFittingOperator: no point\n";
    SetDiag(QVRDylDiag_NoRegion);
    return;
  }
  if (!std::isfinite(scale) || scale == 0.0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmQuadricFittingOperator: scale factor " << scale << " refused\n";
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  try {
    m_points.assign(xyz, xyz + 3 * static_cast<std::size_t>(n));
    m_active.assign(n, 1);
  } catch (const std::bad_alloc&) {
    m_points.clear();
    m_active.clear();
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  for (double& c : m_points) {
    if (!std::isfinite(c)) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmQuadricFittingOperator: non-finite coordinate\n";
      m_points.clear();
      m_active.clear();
      SetDiag(QVRDylDiag_MissingArgument);
      return;
    }
    // With scale 1000 a coordinate of 2500 is stored as 2.5. Fitted equations, boxes and errors
    // are therefore all in these divided units, while the normals are left unscaled.
    if (scale != 1.0) c /= scale;
  }
  // The counts are set last, once every coordinate has been accepted.
  m_nbPoints = m_nbActive = n;
}

QVRTqmQuadricFittingOperator::~QVRTqmQuadricFittingOperator() = default;

QVRDylDiag QVRTqmQuadricFittingOperator::Run() {
  // A diagnostic already held, such as a refusal by the constructor, ends the call before any
  // fitting. The other fits are not reached from here and have to be called by themselves.
  if (m_diag != QVRDylDiag_OK) return m_diag;
  return SetDiag(RunGradientOne());
}

QVRTqmImplicitQuadricSurface* QVRTqmQuadricFittingOperator::GetQuadricSurface() {
  // Detach acts on the temporary holder made by Share, so m_quadric keeps its surface for later
  // filtering.
  return QVRRefHolder<QVRTqmImplicitQuadricSurface>::Share(m_quadric.Get()).Detach();
}

QVRDylDiag QVRTqmQuadricFittingOperator::StoreQuadric(const double* coefficients, const double box[6]) {
  m_quadric = QVRRefHolder<QVRTqmImplicitQuadricSurface>::Adopt(
      new (std::nothrow) QVRTqmImplicitQuadricSurface(coefficients, box[0], box[1], box[2], box[3], box[4], box[5]));
  return m_quadric ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
}

// Minimises the sum of f^2 + w (grad f . n - 1)^2, which is quadratic in the coefficients and
// leads to one linear system. Asking for a slope of 1 along the normal rules out the all-zero
// equation that f^2 alone would accept, and fixes the sign of f. For points of the plane z = 0
// with normals (0, 0, 1), f = z makes both terms zero.
QVRDylDiag QVRTqmQuadricFittingOperator::RunGradientOne() {
  if (m_points.empty() || !m_normals) return QVRDylDiag_NoMemory;
  m_quadric.Reset();
  const ActiveFrame frame = MakeFrame(m_points.data(), m_active.data(), m_nbPoints);

  // A = sum m m^T + w sum g g^T and b = w sum g, g the gradient rows along the normal.
  QVRMathMxNMatrix a(kN, kN);
  double rhs[kN] = {};
  for (int i = 0; i < m_nbPoints; ++i) {
    // Inactive points are skipped, not removed, so index i still pairs a point with its normal
    // after filtering.
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    const double* n = m_normals + 3 * i;
    const double q[3] = {p[0] - frame.centre[0], p[1] - frame.centre[1], p[2] - frame.centre[2]};
    double m[kN], gx[kN], gy[kN], gz[kN], g[kN];
    Mono::Values(q[0], q[1], q[2], m);
    Mono::GradientRows(q[0], q[1], q[2], gx, gy, gz);
    for (int k = 0; k < kN; ++k) {
      g[k] = gx[k] * n[0] + gy[k] * n[1] + gz[k] * n[2];
      rhs[k] += kGradientWeight * g[k];
    }
    AddOuter(a, m, 1.0);
    AddOuter(a, g, kGradientWeight);
  }
  QVRMathMxNMatrix inverse;
  int rank = 0;
  if (!PseudoInverse(a, m_verbose, inverse, rank)) {
    ReportSvdFailure();
    return QVRDylDiag_OperationFailed;
  }
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Rang de Matrix_M = " << rank << " (dimension " << kN << ")\n";

  double centred[kN], coeff[kN];
  for (int i = 0; i < kN; ++i) {
    centred[i] = 0.0;
    for (int j = 0; j < kN; ++j) centred[i] += inverse(i, j) * rhs[j];
  }
  // Length 1.0, since q was shifted by the centroid but not scaled.
  TranslateBack(centred, frame.centre, 1.0, coeff);
  if (StoreQuadric(coeff, frame.box) != QVRDylDiag_OK) return QVRDylDiag_NoMemory;
  if (m_verbose) {
    QVRTqmSegmentationAlwaysOut() << "\nEquation implicite dans le repère cartésien: ";
    m_quadric->Dump();
  }

  // The coefficients now apply to the stored points directly, hence a zero centre. The mean kept
  // here is of the orthogonal error, whereas RunMinMax and RunRAQ keep a mean of f^2, so
  // m_meanError is not comparable between methods.
  const double origin[3] = {0.0, 0.0, 0.0};
  double orthogonal = 0.0;
  ComputeOrthoFittingError(coeff, origin, orthogonal);
  m_meanError = orthogonal / m_nbActive;
  m_quadric->SetLastComputedError(orthogonal);
  m_quadric->SetLastComputedMeanError(m_meanError);
  if (m_verbose) {
    double algebraic = 0.0, gradientOne = 0.0;
    ComputeFittingError(coeff, origin, 1.0, algebraic);
    EvalGradientOneError(coeff, kGradientWeight, origin, gradientOne);
    QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
    out << "\n\tErreur algébrique dans le repère cartesien = " << algebraic << ", moyenne: " << algebraic / m_nbActive
        << "\n";
    out << "\tErreur du fitting Gradient-One: " << gradientOne << ", moyenne: " << gradientOne / m_nbActive << "\n";
    out << "\tErreur du fitting orthogonale: " << orthogonal << ", moyenne: " << m_meanError << "\n";
  }
  return QVRDylDiag_OK;
}

// Unlike RunGradientOne, which constrains only the slope along the normal, this asks all three
// gradient components to match the normal's, so a tangential slope is penalised too.
QVRDylDiag QVRTqmQuadricFittingOperator::RunMinMax() {
  if (m_points.empty() || !m_normals) return QVRDylDiag_NoMemory;
  m_quadric.Reset();
  const ActiveFrame frame = MakeFrame(m_points.data(), m_active.data(), m_nbPoints);

  // P has, per active point, the column m(q) and the three gradient rows divided by the sum s of
  // |m(q)|, with the normal's components on the right-hand side r. P P^T and P r^T are summed
  // column by column.
  QVRMathMxNMatrix ppt(kN, kN);
  double prt[kN] = {};
  for (int i = 0; i < m_nbPoints; ++i) {
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    const double* n = m_normals + 3 * i;
    const double q[3] = {p[0] - frame.centre[0], p[1] - frame.centre[1], p[2] - frame.centre[2]};
    double m[kN], gx[kN], gy[kN], gz[kN];
    Mono::Values(q[0], q[1], q[2], m);
    Mono::GradientRows(q[0], q[1], q[2], gx, gy, gz);
    double s = 0.0;
    // The constant monomial contributes 1, so s is at least 1 and can divide. At q = (1, 2, 0) the
    // monomials 1, 4, 2, 1, 2 and 1 give s = 11; as the normal is not divided, the gradient wanted
    // there is 11 times the normal.
    for (double v : m) s += std::fabs(v);
    for (int k = 0; k < kN; ++k) {
      gx[k] /= s; gy[k] /= s; gz[k] /= s;
      // The column m(q) has 0 on its right-hand side, so only the gradient rows add to prt.
      prt[k] += gx[k] * n[0] + gy[k] * n[1] + gz[k] * n[2];
    }
    AddOuter(ppt, m, 1.0);
    AddOuter(ppt, gx, 1.0);
    AddOuter(ppt, gy, 1.0);
    AddOuter(ppt, gz, 1.0);
  }
  QVRMathMxNMatrix inverse;
  int rank = 0;
  if (!PseudoInverse(ppt, m_verbose, inverse, rank)) {
    ReportSvdFailure();
    return QVRDylDiag_OperationFailed;
  }
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Rang de Matrix_MMt = " << rank << " (dimension " << kN << ")\n";

  double centred[kN];
  for (int j = 0; j < kN; ++j) {
    centred[j] = 0.0;
    // Row vector times matrix: ppt is symmetric, so this solves the same kind of system as the
    // matrix times vector form in RunGradientOne.
    for (int i = 0; i < kN; ++i) centred[j] += prt[i] * inverse(i, j);
  }
  if (m_verbose) {
    const double* c = frame.centre;
    const auto local = QVRRefHolder<QVRTqmImplicitQuadricSurface>::Adopt(new QVRTqmImplicitQuadricSurface(
        centred, frame.box[0] - c[0], frame.box[1] - c[0], frame.box[2] - c[1], frame.box[3] - c[1],
        frame.box[4] - c[2], frame.box[5] - c[2]));
    QVRTqmSegmentationAlwaysOut() << "Equation implicite locale: ";
    local->Dump();
    double localError = 0.0;
    // The error function shifts the stored points itself, so local coefficients go with the
    // centroid and translated ones with the origin.
    ComputeFittingError(centred, c, 1.0, localError);
    QVRTqmSegmentationAlwaysOut() << "\n\tErreur dans le repère local = " << localError / m_nbActive;
  }

  double coeff[kN];
  TranslateBack(centred, frame.centre, 1.0, coeff);
  if (StoreQuadric(coeff, frame.box) != QVRDylDiag_OK) return QVRDylDiag_NoMemory;
  if (m_verbose) {
    QVRTqmSegmentationAlwaysOut() << "\nEquation implicite dans le repère cartésien: ";
    m_quadric->Dump();
  }
  const double origin[3] = {0.0, 0.0, 0.0};
  double algebraic = 0.0;
  ComputeFittingError(coeff, origin, 1.0, algebraic);
  m_meanError = algebraic / m_nbActive;
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "\n\tErreur moyenne dans le repère cartesien = " << m_meanError << "\n";
  return QVRDylDiag_OK;
}

// Minimises the sum of f^2 over coefficient vectors of length 1, which needs no normals: the
// minimum is the singular vector of the smallest singular value of the summed matrix. The length
// condition takes the place of the slope condition in excluding the all-zero equation.
QVRDylDiag QVRTqmQuadricFittingOperator::RunRAQ() {
  if (m_points.empty()) return QVRDylDiag_NoMemory;
  m_quadric.Reset();
  const ActiveFrame frame = MakeFrame(m_points.data(), m_active.data(), m_nbPoints);
  const double* c = frame.centre;
  // Dividing by the longest box side brings each local coordinate within -1 to 1, as the centroid
  // lies inside the box, so the fixed 0.01 limit below does not depend on the size of the part.
  // Sides 4, 10 and 2 give length 10 and h = 0.1.
  const double length = std::max({std::fabs(frame.box[1] - frame.box[0]), std::fabs(frame.box[3] - frame.box[2]),
                                  std::fabs(frame.box[5] - frame.box[4])});
  if (!(length > 0.0)) {
    // All points in one place: no scale for the local coordinates.
    QVRTqmSegmentationAlwaysOut() << "@@@@ RunRAQ: the points span no length\n";
    return QVRDylDiag_OperationFailed;
  }
  const double h = 1.0 / length;

  QVRMathMxNMatrix t(kN, kN);
  for (int i = 0; i < m_nbPoints; ++i) {
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    double m[kN];
    Mono::Values((p[0] - c[0]) * h, (p[1] - c[1]) * h, (p[2] - c[2]) * h, m);
    AddOuter(t, m, 1.0);
  }
  QVRMathMxNMatrix u, v;
  std::vector<double> s;
  if (!t.SVD(u, s, v)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@@@@@@ Erreur dans la décomposition SVD de Matrix_tPP\n";
    return QVRDylDiag_OperationFailed;
  }

  // Candidates: the singular values up to 0.01; without any, the smallest one.
  std::vector<int> candidates;
  int rank = 0, smallestIdx = -1;
  // The search starts from the first value and smallestIdx stays -1 unless a later one is strictly
  // smaller. That matters only when no value is within 0.01; ten equal values above it would end
  // in the failure below.
  double smallest = s[0];
  for (int k = 0; k < kN; ++k) {
    if (std::fabs(s[k]) <= 0.01) {
      candidates.push_back(k);
      if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Valeur écartée: " << s[k] << "\n";
    } else {
      ++rank;
    }
    if (k > 0 && s[k] < smallest) {
      smallest = s[k];
      smallestIdx = k;
    }
  }
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Rang de Matrix_tPP = " << rank << " (dimension 10)\n";
  if (candidates.empty()) {
    if (smallestIdx < 0) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur: impossible de trouver une plus petite valeur propre\n";
      return QVRDylDiag_OperationFailed;
    }
    candidates.push_back(smallestIdx);
    if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Plus petite valeur propre trouvée: " << s[smallestIdx] << "\n";
  }

  // Column k of v holds the ten coefficients of one candidate equation, still in local
  // coordinates.
  auto column = [&v](int k, double a[kN]) {
    for (int i = 0; i < kN; ++i) a[i] = v(i, k);
    ZeroSmall(a);
  };
  double lastLocalError = 0.0;
  if (m_printAllSolutions) {
    const int count = static_cast<int>(candidates.size());
    QVRTqmSegmentationAlwaysOut() << "Il y a " << count << " équations possibles:\n";
    for (int j = 1; j <= count; ++j) {
      double a[kN];
      column(candidates[j - 1], a);
      SimplifyEquation(a);
      const auto local = QVRRefHolder<QVRTqmImplicitQuadricSurface>::Adopt(new QVRTqmImplicitQuadricSurface(
          a, (frame.box[0] - c[0]) * h, (frame.box[1] - c[0]) * h, (frame.box[2] - c[1]) * h,
          (frame.box[3] - c[1]) * h, (frame.box[4] - c[2]) * h, (frame.box[5] - c[2]) * h));
      QVRTqmSegmentationAlwaysOut() << (j == count ? "(La plus sûre) " : "") << "Equation implicite #" << j << ": ";
      local->Dump();
      // Centre and factor repeat the shift and scaling used to build the matrix, so these
      // coefficients see the same local coordinates.
      ComputeFittingError(a, c, h, lastLocalError);
      lastLocalError /= m_nbActive;
      QVRTqmSegmentationAlwaysOut() << "\n\tErreur dans le repère local = " << lastLocalError << "\n";
    }
  }

  // The last candidate: with decreasing singular values, that of the smallest one.
  double a[kN], coeff[kN];
  column(candidates.back(), a);
  TranslateBack(a, c, length, coeff);
  // Simplified after the translation, because whether x, y or z factors out depends on where the
  // origin is. The stored surface and the error below both use the simplified equation.
  SimplifyEquation(coeff);
  if (StoreQuadric(coeff, frame.box) != QVRDylDiag_OK) return QVRDylDiag_NoMemory;
  if (m_verbose) {
    QVRTqmSegmentationAlwaysOut() << "\nEquation implicite dans le repère cartésien: ";
    m_quadric->Dump();
  }
  const double origin[3] = {0.0, 0.0, 0.0};
  double algebraic = 0.0;
  ComputeFittingError(coeff, origin, 1.0, algebraic);
  m_meanError = algebraic / m_nbActive;
  // TranslateBack multiplies f by length^2, so f^2 grows by length^4: with length 2, a local mean
  // of 0.01 matches 0.16 here, provided the listing above was on and no factor was dropped.
  if (m_verbose)
    QVRTqmSegmentationAlwaysOut() << "\n\tErreur moyenne dans le repère cartesien = " << m_meanError << "    (E*h^4 = "
                                  << std::pow(length, 4) * lastLocalError << ")\n";
  return QVRDylDiag_OK;
}

// Needs the quadric of an earlier fit and changes only m_active and m_nbActive. Points once
// switched off stay off, so repeated calls keep trimming what is left.
QVRDylDiag QVRTqmQuadricFittingOperator::RunFilterPoints() {
  if (m_points.empty() || m_active.empty() || !m_quadric) return QVRDylDiag_NoMemory;
  std::vector<double> values;
  values.reserve(m_nbActive);
  for (int i = 0; i < m_nbPoints; ++i)
    if (m_active[i]) values.push_back(m_quadric->ImplicitEval(m_points[3 * i], m_points[3 * i + 1], m_points[3 * i + 2]));
  // Threshold at the 1-based position trunc(0.97 x active count); none below 2 active points.
  const int position = static_cast<int>(0.97 * static_cast<double>(values.size()));
  if (position >= 1) {
    std::sort(values.begin(), values.end());
    const double threshold = values[position - 1];
    for (int i = 0; i < m_nbPoints; ++i) {
      if (!m_active[i]) continue;
      // Strictly greater, so ties with the threshold stay, as does the point that supplied it; the
      // means can go on dividing by m_nbActive.
      if (m_quadric->ImplicitEval(m_points[3 * i], m_points[3 * i + 1], m_points[3 * i + 2]) > threshold) {
        m_active[i] = 0;
        --m_nbActive;
      }
    }
  }
  if (m_verbose)
    QVRTqmSegmentationAlwaysOut() << "Nbre de points actifs après filtrage: " << m_nbActive << " sur " << m_nbPoints << "\n";
  return QVRDylDiag_OK;
}

// Does no fit of its own: with filtering on, a quadric must already be stored.
QVRDylDiag QVRTqmQuadricFittingOperator::RunWithFilteringQSR() {
  return m_filtering ? RunFilterPoints() : QVRDylDiag_OK;
}

QVRDylDiag QVRTqmQuadricFittingOperator::RunWithFilteringRAQ() {
  const QVRDylDiag first = RunRAQ();
  if (first != QVRDylDiag_OK || !m_filtering) return first;
  const QVRDylDiag filter = RunFilterPoints();
  // The second fit sees only the points that passed the filter. RunRAQ resets m_quadric on entry,
  // so if this one fails the first surface is gone too.
  return filter == QVRDylDiag_OK ? RunRAQ() : filter;
}

QVRDylDiag QVRTqmQuadricFittingOperator::ComputeFittingError(const double* coefficients, const double* centre,
                                                            double factor, double& error) {
  // Zeroed before the checks, so a refused call leaves 0 and only the returned diagnostic tells it
  // from a perfect fit.
  error = 0.0;
  if (!coefficients || !centre) return QVRDylDiag_MissingArgument;
  if (m_points.empty() || m_active.empty()) return QVRDylDiag_NoMemory;
  for (int i = 0; i < m_nbPoints; ++i) {
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    // Centre and factor must describe the coordinates the coefficients belong to. For x^2 + y^2 +
    // z^2 - 1 and the point (2, 0, 0) with a zero centre, factor 1 gives f = 3 and adds 9, while
    // factor 0.5 gives f = 0.
    const double f = Mono::Eval(coefficients, (p[0] - centre[0]) * factor, (p[1] - centre[1]) * factor,
                                (p[2] - centre[2]) * factor);
    error += f * f;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmQuadricFittingOperator::ComputeOrthoFittingError(const double* coefficients, const double* centre,
                                                                 double& error) {
  error = 0.0;
  if (!coefficients || !centre) return QVRDylDiag_MissingArgument;
  if (m_points.empty() || m_active.empty()) return QVRDylDiag_NoMemory;
  for (int i = 0; i < m_nbPoints; ++i) {
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    // Takes a centre but no factor, so the coefficients must be in unscaled coordinates.
    error += Mono::OrthogonalTerm(coefficients, p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]);
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmQuadricFittingOperator::EvalGradientOneError(const double* coefficients, double weight,
                                                             const double* centre, double& error) {
  error = 0.0;
  if (!coefficients || !centre) return QVRDylDiag_MissingArgument;
  if (m_points.empty() || !m_normals || m_active.empty()) return QVRDylDiag_NoMemory;
  for (int i = 0; i < m_nbPoints; ++i) {
    if (!m_active[i]) continue;
    const double* p = &m_points[3 * i];
    const double* n = m_normals + 3 * i;
    const double q[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    const double f = Mono::Eval(coefficients, q[0], q[1], q[2]);
    double g[3];
    Mono::Gradient(coefficients, q[0], q[1], q[2], g);
    // Same objective as RunGradientOne minimises. For x^2 + y^2 + z^2 - 1 at (2, 0, 0) with normal
    // (1, 0, 0), f = 3 and the slope is 4, so d = 3 and weight 0.01 gives 9 + 0.09 = 9.09.
    const double d = g[0] * n[0] + g[1] * n[1] + g[2] * n[2] - 1.0;
    error += f * f + weight * d * d;
  }
  return QVRDylDiag_OK;
}

// Replaces a product of a coordinate and a plane by the plane alone, dropping the solutions where
// that coordinate is 0. 2x^2 + 4xy - 6x becomes 2x + 4y - 6. A nonzero constant rules out such a
// factor, hence the early return.
void QVRTqmQuadricFittingOperator::SimplifyEquation(double* c) {
  if (c[9] != 0.0) return;
  // f = x (c0 x + c3 y + c4 z + c6) when every term without x vanishes; likewise for y and z.
  const bool byX = c[1] == 0.0 && c[2] == 0.0 && c[5] == 0.0 && c[7] == 0.0 && c[8] == 0.0;
  const bool byY = c[0] == 0.0 && c[2] == 0.0 && c[4] == 0.0 && c[6] == 0.0 && c[8] == 0.0;
  const bool byZ = c[0] == 0.0 && c[1] == 0.0 && c[3] == 0.0 && c[6] == 0.0 && c[7] == 0.0;
  // A case applies only with its square term: otherwise the equation is kept whole rather than
  // losing its mixed terms.
  double plane[4];
  const char* message = nullptr;
  // For xy alone both byX and byY hold, yet it has no square term and stays a quadric.
  if (byX && c[0] != 0.0) {
    plane[0] = c[0]; plane[1] = c[3]; plane[2] = c[4]; plane[3] = c[6];
    message = "Simplification par X\n";
  } else if (byY && c[1] != 0.0) {
    plane[0] = c[3]; plane[1] = c[1]; plane[2] = c[5]; plane[3] = c[7];
    message = "Simplification par Y\n";
  } else if (byZ && c[2] != 0.0) {
    plane[0] = c[4]; plane[1] = c[5]; plane[2] = c[2]; plane[3] = c[8];
    message = "Simplification par Z\n";
  } else {
    return;
  }
  // The plane was copied out first because c[3] to c[5] are cleared here and c[6] to c[8] are
  // overwritten next; its constant lands in c[9].
  for (int k = 0; k < 6; ++k) c[k] = 0.0;
  for (int k = 0; k < 4; ++k) c[6 + k] = plane[k];
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << message;
}
