#pragma once

#include "QVRMathPoint.h"

class QVRDylFace;

/// Centre of a base-mesh face: the mean of its corners' positions (corners that are missing are
/// left out; the origin for a face without any).
QVRMathPoint CenterFace(const QVRDylFace* face);
