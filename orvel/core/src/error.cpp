// The host's error stream.
#include <orvel/error.h>

#include <iostream>

namespace orv {

namespace {
std::ostream* errorStream = nullptr;
}

std::ostream& error() {
    return errorStream != nullptr ? *errorStream : std::cerr;
}

void setErrorStream(std::ostream* stream) {
    errorStream = stream;
}

} // namespace orv
