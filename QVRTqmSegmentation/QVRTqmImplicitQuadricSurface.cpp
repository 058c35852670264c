/*
 * Evaluates an implicit quadric, ten coefficients applied to fixed monomials, and sums its error
 * over a set of points. Both error methods pass their own term to SumOverPoints, which recentres
 * and scales each point first; the polynomial itself is computed by QVRTqmQuadricMonomials. The
 * bounding box is stored and handed back, and does not limit where the quadric is evaluated.
 * Objects are reference counted, and copies carry the coefficients, box and last errors.
 */
#include "QVRTqmImplicitQuadricSurface.h"

#include "QVRTqmQuadricMonomials.h"
#include "QVRTqmSegmentationPrint.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kMonomialNames[QVRTqmQuadricMonomials::kCount] = {"x²", "y²", "z²", "xy", "xz",
                                                                    "yz", "x",  "y",  "z",  ""};

// Sum over the active points of term(q), q = (p - centre) multiplied by `factor`, or divided by
// it when `divide`.
template <class Term>
QVRDylDiag SumOverPoints(const double* xyz, const unsigned char* active, int n, const double* centre, double factor,
                         bool divide, double& error, Term term) {
  // Zeroed before the checks, so a refused call leaves 0 rather than an old value; the return code
  // tells it from a perfect fit.
  error = 0.0;
  if (!xyz || !centre) return QVRDylDiag_MissingArgument;
  if (divide && factor == 0.0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ EvalOrthogonalError: zero factor\n";
    return QVRDylDiag_MissingArgument;
  }
  for (int i = 0; i < n; ++i) {
    // A null active array means that every point counts.
    if (active && !active[i]) continue;
    const double* p = xyz + 3 * i;
    double q[3];
    // With p = 5, centre 1 and factor 2, the algebraic error sees q = 8 and the orthogonal one q =
    // 2.
    for (int k = 0; k < 3; ++k) q[k] = divide ? (p[k] - centre[k]) / factor : (p[k] - centre[k]) * factor;
    error += term(q[0], q[1], q[2]);
  }
  return QVRDylDiag_OK;
}

}  // namespace

QVRTqmImplicitQuadricSurface::QVRTqmImplicitQuadricSurface(const double* coefficients, double xmin, double xmax,
                                                           double ymin, double ymax, double zmin, double zmax)
    : m_box{xmin, xmax, ymin, ymax, zmin, zmax} {
  // Null coefficients give the zero polynomial, which vanishes everywhere.
  for (int k = 0; k < QVRTqmQuadricMonomials::kCount; ++k) m_coeff[k] = coefficients ? coefficients[k] : 0.0;
}

// m_refCount is not copied, because it counts the holders of the other object.
QVRTqmImplicitQuadricSurface::QVRTqmImplicitQuadricSurface(const QVRTqmImplicitQuadricSurface& other)
    : m_lastError(other.m_lastError), m_lastMeanError(other.m_lastMeanError) {
  std::copy(other.m_coeff, other.m_coeff + 10, m_coeff);
  std::copy(other.m_box, other.m_box + 6, m_box);
}

QVRTqmImplicitQuadricSurface& QVRTqmImplicitQuadricSurface::operator=(const QVRTqmImplicitQuadricSurface& other) {
  std::copy(other.m_coeff, other.m_coeff + 10, m_coeff);
  std::copy(other.m_box, other.m_box + 6, m_box);
  m_lastError = other.m_lastError;
  m_lastMeanError = other.m_lastMeanError;
  return *this;
}

int QVRTqmImplicitQuadricSurface::AddRef() { return static_cast<int>(++m_refCount); }

void QVRTqmImplicitQuadricSurface::Release() {
  // Tested before decrementing: a count of 0 or 1 deletes, 2 drops to 1. The object must come from
  // new and not be used after its last Release.
  if (m_refCount <= 1) {
    delete this;
    return;
  }
  --m_refCount;
}

double QVRTqmImplicitQuadricSurface::ImplicitEval(double x, double y, double z) const {
  return QVRTqmQuadricMonomials::Eval(m_coeff, x, y, z);
}

QVRDylDiag QVRTqmImplicitQuadricSurface::EvalAlgebraicError(const double* xyz, const unsigned char* active, int n,
                                                            const double* centre, double factor, double& error) {
  return SumOverPoints(xyz, active, n, centre, factor, false, error, [this](double x, double y, double z) {
    const double f = ImplicitEval(x, y, z);
    return f * f;
  });
}

QVRDylDiag QVRTqmImplicitQuadricSurface::EvalOrthogonalError(const double* xyz, const unsigned char* active, int n,
                                                             const double* centre, double factor, double& error) {
  return SumOverPoints(xyz, active, n, centre, factor, true, error, [this](double x, double y, double z) {
    return QVRTqmQuadricMonomials::OrthogonalTerm(m_coeff, x, y, z);
  });
}

void QVRTqmImplicitQuadricSurface::GetBoundingBox(double& xmin, double& xmax, double& ymin, double& ymax,
                                                  double& zmin, double& zmax) const {
  xmin = m_box[0]; xmax = m_box[1];
  ymin = m_box[2]; ymax = m_box[3];
  zmin = m_box[4]; zmax = m_box[5];
}

void QVRTqmImplicitQuadricSurface::Dump() const {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << m_coeff[0] << kMonomialNames[0];
  // The sign goes into the separator and the absolute value follows: coefficients 1 and -2 print
  // as 1x² - 2y².
  for (int k = 1; k < QVRTqmQuadricMonomials::kCount; ++k)
    out << (m_coeff[k] >= 0.0 ? " + " : " - ") << std::fabs(m_coeff[k]) << kMonomialNames[k];
  out << " = 0";
}
