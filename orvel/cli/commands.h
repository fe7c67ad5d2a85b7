// The orvel command line: parsing the arguments and running the sub-commands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

/// Runs `orvel` with the arguments `argv` (argv[0] is the program name), writing results to
/// `out` and messages to `err`. Returns the exit status: 0 on success, 1 when the work failed,
/// 2 for a usage error.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The plug-in directories to load: those of the --plugins option when given, otherwise those
/// of the environment variable ORVEL_PLUGIN_PATH (separated by ":") when set and not empty,
/// otherwise the build's plug-in directory for a command run from its build tree and the
/// installed plug-in directory for an installed one.
std::vector<std::string> pluginDirectories(const std::vector<std::string>& option);

} // namespace orv::cli
