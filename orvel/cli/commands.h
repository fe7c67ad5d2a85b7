// The orvel command line: parsing the arguments and running the sub-commands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

/// The exit status of an `orvel import` that wrote its outputs but whose import left out part
/// of its input (error notes of the plug-in, such as BibTeX commands skipped after a syntax
/// error): the graph is what could be read, and the last line on `err` says what was left out.
inline constexpr int kPartialImportStatus = 3;

/// Runs `orvel` with the arguments `argv` (argv[0] is the program name), writing results to
/// `out` and messages to `err`. Returns the exit status: 0 on success, 1 when the work failed,
/// 2 for a usage error, kPartialImportStatus (3) when an import left out part of its input and
/// every output was written (a failure to write one gives 1).
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The plug-in directories to load: those of the --plugins option when given, otherwise those
/// of the environment variable ORVEL_PLUGIN_PATH (separated by ":") when set and not empty,
/// otherwise the build's plug-in directory for a command run from its build tree and the
/// installed plug-in directory for an installed one.
std::vector<std::string> pluginDirectories(const std::vector<std::string>& option);

} // namespace orv::cli
