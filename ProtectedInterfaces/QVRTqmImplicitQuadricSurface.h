#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"

/// Implicit quadric f(x, y, z) = c0 x^2 + c1 y^2 + c2 z^2 + c3 xy + c4 xz + c5 yz + c6 x + c7 y +
/// c8 z + c9 = 0, with the box of the points it was fitted to and its last fitting errors (-1.0
/// until set).
///
/// Reference counted: born with the count 1, AddRef adds one, Release deletes the record when the
/// count falls below 1 (the destructor is protected). A copy is a new record with the count 1.
class QVRTQM_API QVRTqmImplicitQuadricSurface {
public:
  /// The ten coefficients in the order above (a null pointer gives ten zeros) and the box.
  QVRTqmImplicitQuadricSurface(const double* coefficients, double xmin, double xmax, double ymin, double ymax,
                               double zmin, double zmax);
  /// Copies coefficients, box and errors; the copy has its own count of 1.
  QVRTqmImplicitQuadricSurface(const QVRTqmImplicitQuadricSurface& other);
  /// Copies coefficients, box and errors; the target keeps its own count.
  QVRTqmImplicitQuadricSurface& operator=(const QVRTqmImplicitQuadricSurface& other);

  /// The new count.
  int AddRef();
  void Release();

  /// The ten coefficients.
  const double* GetCoeff() const { return m_coeff; }
  double ImplicitEval(double x, double y, double z) const;
  /// Sum over the points (xyz: n triples; only those whose `active` flag is set, all when null)
  /// of f(q)^2 with q = (p - centre) x factor. 0 with the sum; 1 (error 0.0) for null xyz or centre.
  QVRDylDiag EvalAlgebraicError(const double* xyz, const unsigned char* active, int n, const double* centre,
                                double factor, double& error);
  /// The same with f(q)^2 / |grad f(q)|^2 and q = (p - centre) / factor: a first-order estimate
  /// of the sum of squared distances to the surface.
  QVRDylDiag EvalOrthogonalError(const double* xyz, const unsigned char* active, int n, const double* centre,
                                 double factor, double& error);
  void GetBoundingBox(double& xmin, double& xmax, double& ymin, double& ymax, double& zmin, double& zmax) const;
  double GetLastComputedError() const { return m_lastError; }
  void SetLastComputedError(double error) { m_lastError = error; }
  double GetLastComputedMeanError() const { return m_lastMeanError; }
  void SetLastComputedMeanError(double error) { m_lastMeanError = error; }
  /// Writes the equation to the debug stream ("1x² - 2y² ... - 4 = 0").
  void Dump() const;

protected:
  virtual ~QVRTqmImplicitQuadricSurface() = default;

private:
  double m_coeff[10];
  double m_box[6];
  double m_lastError = -1.0;
  double m_lastMeanError = -1.0;
  unsigned int m_refCount = 1;
};
