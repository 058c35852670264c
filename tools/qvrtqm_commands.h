#pragma once

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and returns the exit code, or -1 for a usage error.

/// segment IN.obj OUT.obj [--regions N] [--sharp-angle DEG] [--contour-tracking] [--quiet]
int RunSegmentCommand(int argc, char** argv);
