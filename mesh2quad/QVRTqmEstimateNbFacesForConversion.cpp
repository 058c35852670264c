/*
 * Creates the face-count estimator and returns it as its base type, so callers need no
 * implementation header; null when memory runs out.
 */
#include "QVRTqmEstimateNbFacesForConversion.h"

#include "QVRTqmEstimateNbFacesForConversionImp.h"

#include <new>

QVRTqmEstimateNbFacesForConversion::~QVRTqmEstimateNbFacesForConversion() = default;

QVRTqmEstimateNbFacesForConversion* QVRCreateEstimateNbFacesForConversion(QVRSoftwareConfiguration* configuration,
                                                                          QVRIPolyMesh* mesh) {
  return new (std::nothrow) QVRTqmEstimateNbFacesForConversionImp(configuration, mesh);
}
