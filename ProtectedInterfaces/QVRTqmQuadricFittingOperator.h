#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRefHolder.h"

#include <vector>

class QVRTqmImplicitQuadricSurface;

/// Fits an implicit quadric (QVRTqmImplicitQuadricSurface) to points and their normals by least
/// squares: Run minimises the sum of f(q)^2 + 0.01 (grad f(q) . n - 1)^2 over the points, in
/// coordinates centred on their centroid, and gives the quadric in the operator's coordinates (the
/// caller's divided by the scale factor).
///
/// Diagnostics: 0 usable; 1 null coordinates or no memory; 16 no point; 50 a failed decomposition
/// of the unit-norm fit; 51 missing points, normals, flags or quadric. A diagnostic set by the
/// constructor or a Run is kept: Run then returns it without fitting. A decomposition that fails
/// in Run writes "@@@@ Erreur: échec de SVD\n" and leaves no quadric (Run still returns 0, and
/// GetQuadricSurface gives null).
class QVRTQM_API QVRTqmQuadricFittingOperator {
public:
  /// Copies the n points (xyz: n triples), each coordinate divided by `scale` unless it is exactly
  /// 1.0; keeps the normals (n triples, never scaled) by pointer: the caller keeps them alive
  /// while the operator runs. Every point starts active.
  QVRTqmQuadricFittingOperator(int n, const double* xyz, const double* normals, double scale);
  /// Releases the quadric.
  virtual ~QVRTqmQuadricFittingOperator();
  QVRTqmQuadricFittingOperator(const QVRTqmQuadricFittingOperator&) = delete;
  QVRTqmQuadricFittingOperator& operator=(const QVRTqmQuadricFittingOperator&) = delete;

  QVRDylDiag Run();
  /// The fitted quadric with a new reference that the caller releases; null before a successful
  /// fit.
  QVRTqmImplicitQuadricSurface* GetQuadricSurface();
  /// Mean error of the last fit (-1.0 before): the orthogonal one for Run.
  double GetMeanError() const { return m_meanError; }
  QVRDylDiag GetDiag() const { return m_diag; }

  /// Options; nothing clears them. Filtering is on from construction.
  void SetEnableFiltering() { m_filtering = true; }
  void SetVerbose() { m_verbose = true; }
  void SetPrintAllSolutions() { m_printAllSolutions = true; }

protected:
  QVRDylDiag SetDiag(QVRDylDiag diag) { return m_diag = diag; }

  // The least-squares fits; each releases the previous quadric first.
  QVRDylDiag RunGradientOne();
  /// Algebraic and normalised-gradient rows in one system; the mean error is algebraic.
  QVRDylDiag RunMinMax();
  /// Unit-norm fit: the right singular vector of the smallest singular value of sum m m^T.
  QVRDylDiag RunRAQ();
  QVRDylDiag RunQSR() { return QVRDylDiag_OK; }
  /// Deactivates the active points whose f value lies above the 97 % position of the sorted
  /// values (fewer than 2 active points: nothing changes).
  QVRDylDiag RunFilterPoints();
  QVRDylDiag RunWithFilteringQSR();
  QVRDylDiag RunWithFilteringRAQ();

  // Error measures on the stored points.
  QVRDylDiag ComputeFittingError(const double* coefficients, const double* centre, double factor, double& error);
  QVRDylDiag ComputeOrthoFittingError(const double* coefficients, const double* centre, double& error);
  QVRDylDiag EvalGradientOneError(const double* coefficients, double weight, const double* centre, double& error);
  /// Where c9 is 0 and f factors as x, y or z times a plane, keeps the plane factor only.
  void SimplifyEquation(double* coefficients);

  const double* GetPoints() const { return m_points.empty() ? nullptr : m_points.data(); }
  const unsigned char* GetActiveFlags() const { return m_active.empty() ? nullptr : m_active.data(); }
  int GetNbActivePoints() const { return m_nbActive; }

private:
  QVRDylDiag StoreQuadric(const double* coefficients, const double box[6]);

  QVRDylDiag m_diag = QVRDylDiag_OK;
  std::vector<double> m_points;
  const double* m_normals;
  std::vector<unsigned char> m_active;
  int m_nbPoints = 0;
  int m_nbActive = 0;
  double m_meanError = -1.0;
  double m_scale;
  QVRRefHolder<QVRTqmImplicitQuadricSurface> m_quadric;
  bool m_filtering = true;
  bool m_verbose = false;
  bool m_printAllSolutions = false;
};
