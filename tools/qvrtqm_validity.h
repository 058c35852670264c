#pragma once

#include <iosfwd>

class QVRMeshValidity;

/// Writes the validity line of a result, "validity: valid, components 1, borders 2, pinched 0, ..."
/// (or "validity: INVALID, ..."), and returns whether the result is valid. A subcommand prints it
/// last in its report, and writes no invalid result: it exits 3 with the report's failure instead.
bool ReportValidity(const QVRMeshValidity& report, std::ostream& out);

/// The check before a result is written: true for a valid result; for an invalid one, writes the
/// validity line on standard output and "qvrtqm: the result is not valid (REASON); nothing
/// written" on standard error, and returns false (the subcommand then exits 3).
bool ValidBeforeWriting(const QVRMeshValidity& report);
