#pragma once

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and returns the exit code, or -1 for a usage error.

/// fill IN OUT: closes the inner holes of a triangle mesh and writes the result.
int RunFillCommand(int argc, char** argv);
