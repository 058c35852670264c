/*
 * Holds the polygon, diagnostic and reference count of a detection operator: Run does not call
 * RunOperator once the diagnostic is other than OK.
 */
#include "QVRTqmFeatureLinesDetectionOperatorBase.h"

#include "QVRTqmSegmentationPrint.h"

QVRTqmFeatureLinesDetectionOperatorBase::QVRTqmFeatureLinesDetectionOperatorBase(QVRFyrPolygon* polygon)
    : m_diag(polygon ? QVRDylDiag_OK : QVRDylDiag_MissingArgument), m_polygon(polygon) {
  if (!polygon) QVRTqmSegmentationAlwaysOut() << "@@@@ Feature-line detection: no polygon\n";
}

QVRTqmFeatureLinesDetectionOperatorBase::~QVRTqmFeatureLinesDetectionOperatorBase() { m_polygon = nullptr; }

QVRDylDiag QVRTqmFeatureLinesDetectionOperatorBase::Run() {
  if (m_diag != QVRDylDiag_OK) return m_diag;
  return SetDiag(RunOperator());
}

int QVRTqmFeatureLinesDetectionOperatorBase::AddRef() { return ++m_refCount; }

void QVRTqmFeatureLinesDetectionOperatorBase::Release() {
  // A count of 1 drops to 0 and deletes the object, which must therefore come from new.
  if (--m_refCount < 1) delete this;
}
