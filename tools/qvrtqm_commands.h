#pragma once

#include <string>

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and returns the exit code, or -1 for a usage error.

/// segment IN.obj OUT.obj [--regions N] [--sharp-angle DEG] [--contour-tracking] [--quiet]
int RunSegmentCommand(int argc, char** argv);

/// convert IN.obj OUT.obj --by-regions: segments the mesh, converts it region by region and writes the
/// joined base mesh. Returns the exit code.
int RunConvertByRegions(const std::string& input, const std::string& output);
