// The entry point of the module that holds the Leiden core and igraph (leidenmodule.cpp). The
// plug-in opens it on its first run, so that igraph and the numeric libraries under it are
// mapped only into processes that look for communities.
#pragma once

#include "leiden.h"

namespace leiden {

/// The module's file, relative to the plug-in's folder.
inline constexpr const char* kModuleFile = "leiden/libleiden-method.so";
/// The name of its entry point, a CommunitiesEntry.
inline constexpr const char* kModuleEntry = "orvelLeidenCommunities";

/// Sets `result` to communities(`graph`, `options`), with its exceptions.
using CommunitiesEntry = void (*)(const Graph& graph, const Options& options, Result& result);

} // namespace leiden
