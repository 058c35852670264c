#pragma once

#include "QVRMathVector.h"

class QVRDylFace;

/// Unit normal of a base-mesh face, turning with the face's corner order (the sum of the cross
/// products of consecutive corners, normalised); zero for a null face, a face without all its
/// corners or one without area.
QVRMathVector NormalFace(const QVRDylFace* face);
