/*
 * Makes the projection operator, giving null when memory runs out for the operator or for its
 * projection engine.
 */
#include "QVRTqmDirProjectOper.h"

#include "QVRTqmDirProjectOperImp.h"

#include <new>

QVRTqmDirProjectOper* QVRTqmDirProjectOper::NewOperator() {
  QVRTqmDirProjectOperImp* op = new (std::nothrow) QVRTqmDirProjectOperImp();
  if (op && !op->HasProjection()) {
    delete op;
    op = nullptr;
  }
  return op;
}

QVRTqmDirProjectOper::~QVRTqmDirProjectOper() = default;
