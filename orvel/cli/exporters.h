// The formats the command can write a graph in, keyed by file extension.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace orv {
class Graph;
}

namespace orv::cli {

/// Writes a graph to a stream; false with a message in `error` when it cannot.
using ExportFunction = std::function<bool(const orv::Graph&, std::ostream&, std::string& error)>;

/// One output format.
struct Exporter {
    std::string description; ///< a few words naming the format
    ExportFunction write;
};

/// The known formats, keyed by file extension (lower case, without the dot).
const std::map<std::string, Exporter>& exporters();

/// Writes `graph` to the file `path` in the format its extension names. False with a message in
/// `error` when no format has that extension, the file cannot be written, or the export fails.
bool exportGraph(const orv::Graph& graph, const std::string& path, std::string& error);

} // namespace orv::cli
