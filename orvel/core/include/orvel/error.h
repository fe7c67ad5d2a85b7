// The host's stream for error messages: standard error unless the host redirects it.
#pragma once

#include <ostream>

namespace orv {

/// The stream on which plug-ins and the host write error messages.
/// It is standard error unless setErrorStream() chose another one.
std::ostream& error();

/// Makes error() return `stream`; nullptr restores standard error.
/// The stream must outlive its use as the error stream.
void setErrorStream(std::ostream* stream);

} // namespace orv
