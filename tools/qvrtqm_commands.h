#pragma once

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and returns the exit code, or -1 for a usage error.

/// qvrtqm quadcover IN.obj OUT.obj: the cut-open template with (u, v) as texture coordinates.
int RunQuadcoverCommand(int argc, char** argv);
