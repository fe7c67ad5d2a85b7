// The summary of a graph that the command prints after an import.
#pragma once

#include <ostream>

namespace orv {
class Graph;
}

namespace orv::cli {

/// Writes the number of nodes and edges of `graph`, then one line per property (in creation
/// order) with its name, type, and the numbers of nodes and edges whose value is not the default.
void printSummary(const orv::Graph& graph, std::ostream& out);

} // namespace orv::cli
