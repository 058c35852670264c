/*
 * Turns a mesh validity report into text and a yes/no answer. The check before writing stays
 * silent for a valid result, leaving the caller to print the validity line afterwards.
 */
#include "qvrtqm_validity.h"

#include <iostream>

#include "QVRMeshValidity.h"

bool ReportValidity(const QVRMeshValidity& report, std::ostream& out) {
  const bool valid = report.IsValid();
  out << "validity: " << (valid ? "valid" : "INVALID") << ", " << report.Summary() << std::endl;
  return valid;
}

bool ValidBeforeWriting(const QVRMeshValidity& report) {
  if (report.IsValid()) return true;
  ReportValidity(report, std::cout);
  std::cerr << "qvrtqm: the result is not valid (" << report.Failure() << "); nothing written" << std::endl;
  return false;
}
