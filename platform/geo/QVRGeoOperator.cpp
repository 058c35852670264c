#include "QVRGeoOperator.h"

int QVRPWXOperator::Run() { return RunOperator(); }
