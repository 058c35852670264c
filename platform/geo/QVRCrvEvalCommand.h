#pragma once

/// What a curve evaluation computes.
enum class QVRCrvEvalCommand {
  EvalPoint,       // the point
  EvalFirstDeriv,  // the first derivative
};
