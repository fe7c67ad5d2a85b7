// The dump of a File used by the reader's fixture tests.
#include "bibdump.h"

#include <cstdio>

std::string quoted(const std::string& text) {
    std::string out = "\"";
    // With a signed char, bytes from 80 up would be negative and the hex output below would be
    // sign-extended, so the loop variable is unsigned.
    for (unsigned char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        // Escaping the backslash itself keeps a real newline apart from a backslash followed by an
        // n in the text.
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                // Room for the backslash, the x, two hex digits and the closing NUL.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

namespace {

const char* typeName(qenbib::ValuePartType type) {
    // There is no default, so a compiler can warn when a new part type has no case here. A value
    // outside the enumeration falls through to the question mark.
    switch (type) {
    case qenbib::Braced:
        return "Braced";
    case qenbib::Quoted:
        return "Quoted";
    case qenbib::Number:
        return "Number";
    case qenbib::StringName:
        return "StringName";
    }
    return "?";
}

// The parts of a field (value part views) or of a macro or preamble component (value parts).
template <class Parts> std::string parts(const Parts& valueParts) {
    // Each part brings its own leading blank, so the result can follow a colon directly and is
    // empty when there are no parts.
    std::string out;
    for (const auto& part : valueParts)
        out += std::string(" ") + typeName(part.type()) + " " + quoted(std::string(part.content()));
    return out;
}

} // namespace

std::string dumpEntry(const qenbib::FileEntry& constEntry) {
    // Everything below is read from this copy, so a field or macro expansion that got lost in
    // copying would show in the dump.
    qenbib::FileEntry entry = constEntry;
    std::string out = "entry " + quoted(entry.type()) + " " + quoted(entry.key()) + " line " +
                      std::to_string(entry.line()) + "\n";
    out += "  comment " + quoted(entry.comment()) + "\n";
    // The handle tests false after the last field. Its own name and the name stored in the field
    // are both printed, so a difference between them is visible.
    for (qenbib::FieldHandle field = entry.firstField(); field; ++field)
        out += "  field " + field.name() + " " + quoted(field->name()) + " line " +
               std::to_string(field->line()) + ":" + parts(field->valueParts()) + " = " +
               quoted(field.value()) + "\n";
    return out;
}

std::string dumpDefinitions(const qenbib::File& file) {
    std::string out;
    for (const auto& macro : file.strings())
        out += "string " + quoted(macro.first) + ":" + parts(macro.second) + "\n";
    for (const auto& component : file.preambleComponents())
        out += "preamble:" + parts(component) + "\n";
    // Written even when the comment is empty, as a pair of quotes.
    out += "comment " + quoted(file.comment()) + "\n";
    return out;
}

std::string dumpFile(const qenbib::File& file) {
    std::string out;
    for (const qenbib::FileEntry& entry : file.entries())
        out += dumpEntry(entry);
    // Macros come after all entries, so the dump does not show where in the file they were
    // defined.
    return out + dumpDefinitions(file);
}
