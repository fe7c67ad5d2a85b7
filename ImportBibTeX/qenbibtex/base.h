// parsing_error: the one exception type that every parsing layer of qenbib throws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qenbib {

/// The deepest nesting of brace groups that a field value may have. In a file a braced value's
/// own braces count as level 1 and in a quoted value the first brace does; in Text::readFrom
/// and AuthorList::readFrom the first brace of the value is level 1. Deeper values are errors
/// with the message `braceDepthMessage`.
constexpr int maxBraceDepth = 1000;
/// The message of the error for a value nested deeper than `maxBraceDepth`.
inline constexpr const char* braceDepthMessage = "brace groups nested deeper than 1000 levels";

/// An error found while reading BibTeX text. `what()` is exactly the message given.
/// The message-only form is for text held in memory (a field value, an author list) and for
/// errors that cannot be placed in a file; the located form carries file name, line and column.
class parsing_error : public std::runtime_error {
public:
    /// Message-only form: isInline() is true, fileName() empty, line() and column() 0.
    explicit parsing_error(const std::string& message);
    /// Located form: an error at `line`, `column` of `fileName`.
    parsing_error(const std::string& fileName, const std::string& message, std::uint32_t line,
                  std::uint32_t column);

    bool isInline() const { return isInline_; }
    const std::string& fileName() const { return fileName_; }
    std::uint32_t line() const { return line_; }
    std::uint32_t column() const { return column_; }

private:
    bool isInline_;
    std::string fileName_;
    std::uint32_t line_;
    std::uint32_t column_;
};

} // namespace qenbib
