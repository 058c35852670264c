#include "QVRListPtr.h"
