// parsing_error: the library's exception type.
#include "base.h"

namespace qenbib {

// Constructs errors in two forms, without or with a place in a file, which isInline_ tells apart.
parsing_error::parsing_error(const std::string& message)
    : std::runtime_error(message), isInline_(true), line_(0), column_(0) {}

// The place stays out of what(), and isInline_ is false even when fileName is empty.
parsing_error::parsing_error(const std::string& fileName, const std::string& message,
                             std::uint32_t line, std::uint32_t column)
    : std::runtime_error(message), isInline_(false), fileName_(fileName), line_(line),
      column_(column) {}

} // namespace qenbib
