// Private to liborvel-core: lets the plug-in loader tell the lister which library is loading,
// so that each registration records the library it came from.
#pragma once

#include <string>

namespace orv::detail {

/// Sets the path recorded for registrations until the next call; empty means "not loading".
void setLoadingLibrary(const std::string& path);

} // namespace orv::detail
