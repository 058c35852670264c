/*
 * Gives shared numeric constants and two constexpr pickers that return references, so a temporary
 * argument must not be outlived.
 */
#pragma once

#include <cfloat>

constexpr double QVRPI = 3.14159265358979323846;
constexpr double QVRMathInfinite = 1.0e+20;
constexpr double QVRdoubleMax = DBL_MAX;
constexpr double QVRPolyDistanceEpsilon = 1.0e-12;

template <class T>
constexpr const T& QVRMax(const T& a, const T& b) { return a < b ? b : a; }
template <class T>
constexpr const T& QVRMin(const T& a, const T& b) { return b < a ? b : a; }
