// parsing_error: the one exception type that every parsing layer of qenbib throws.
#pragma once

#include <cstddef>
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

/// The longest text, in bytes, that one macro may have once the macros it uses are expanded
/// (a file that doubles a macro at every definition reaches it in some twenty steps). A
/// definition beyond it is an error with the message `macroTextMessage`, and defines nothing.
constexpr std::size_t maxMacroText = std::size_t(4) << 20;
/// The most bytes that the expanded texts of all macros of one file may hold together, so that
/// many definitions each below `maxMacroText` cannot exhaust memory either. A definition that
/// would pass it is an error with the message `macroTextsMessage`, and defines nothing.
constexpr std::size_t maxMacroTexts = std::size_t(32) << 20;
/// The most bytes that the stored field values of one read of a file may take from macros
/// together: a field naming a long macro many times, or many fields naming it, would otherwise
/// make gigabytes of text from a few lines. A field that would pass it is an error with the
/// message `fieldMacroTextMessage`.
constexpr std::size_t maxFieldMacroText = std::size_t(256) << 20;
/// The messages of those errors; the first is followed by the name of the macro.
inline constexpr const char* macroTextMessage = "macro text longer than 4 MiB: ";
inline constexpr const char* macroTextsMessage = "macro texts longer than 32 MiB in all";
inline constexpr const char* fieldMacroTextMessage =
    "field values taking more than 256 MiB from macros in all";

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
