#pragma once

#include "QVRRefHolder.h"

/// The platform's reference holder under the system's name: one holder type for every layer.
template <class T>
using QVRTqmRefHolder = QVRRefHolder<T>;
