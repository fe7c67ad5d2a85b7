// The module that the plug-in "Leiden communities" opens: the Leiden core, with igraph, behind
// one entry point looked up by name.
#include "leidenmodule.h"

extern "C" __attribute__((visibility("default"))) void
orvelLeidenCommunities(const leiden::Graph& graph, const leiden::Options& options,
                       leiden::Result& result) {
    result = leiden::communities(graph, options);
}
