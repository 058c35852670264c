#pragma once

#include "QVRDisjointSets.h"

/// The platform's disjoint sets under the name the quad-cover code uses.
using QVRTqmDisjointSets = QVRDisjointSets;
