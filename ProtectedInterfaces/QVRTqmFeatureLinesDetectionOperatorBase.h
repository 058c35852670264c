#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"

class QVRFyrPolygon;

/// Run protocol, diagnostic and reference count shared by the line detectors of a point-cloud
/// polygon. The polygon is borrowed. Born with the count 1 and with diagnostic 1 when there is no
/// polygon (0 otherwise); owners call Release, which deletes the operator when the count falls
/// below 1.
class QVRTQM_API QVRTqmFeatureLinesDetectionOperatorBase {
public:
  /// The stored diagnostic when it is not 0; otherwise RunOperator, whose result is stored and
  /// returned.
  virtual QVRDylDiag Run();
  virtual QVRDylDiag GetDiag() { return m_diag; }

  /// The new count.
  int AddRef();
  void Release();

protected:
  explicit QVRTqmFeatureLinesDetectionOperatorBase(QVRFyrPolygon* polygon);
  QVRTqmFeatureLinesDetectionOperatorBase(const QVRTqmFeatureLinesDetectionOperatorBase&) = delete;
  QVRTqmFeatureLinesDetectionOperatorBase& operator=(const QVRTqmFeatureLinesDetectionOperatorBase&) = delete;
  virtual ~QVRTqmFeatureLinesDetectionOperatorBase();
  virtual QVRDylDiag RunOperator() = 0;
  virtual QVRDylDiag SetDiag(QVRDylDiag diag) { return m_diag = diag; }
  QVRFyrPolygon* GetPolygon() const { return m_polygon; }

private:
  QVRDylDiag m_diag;
  QVRFyrPolygon* m_polygon;
  int m_refCount = 1;
};
