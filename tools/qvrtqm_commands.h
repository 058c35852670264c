#pragma once

// Subcommands of the driver that live in files of their own. Each takes the whole command line
// (argv[1] is its name) and returns the exit code, or -1 for a usage error.

/// The border-driven road of `convert`: a mesh with borders and no explicit-constraints option
/// (only --faces N and --edge-length L) is converted by the border-driven operator. Returns the
/// exit code, -1 for a usage error, or kNotTheBorderRoad when the other road applies: another
/// option, a mesh without border, or a failed border-driven conversion given no size.
constexpr int kNotTheBorderRoad = -2;
int RunBorderConvert(int argc, char** argv);

/// fill IN OUT: closes the inner holes of a triangle mesh and writes the result.
int RunFillCommand(int argc, char** argv);
