// Rendering HTML help texts as plain text: a small tag scanner that knows block, table and
// hidden elements, and a word wrapper.
#include "helptext.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace orv::cli {

namespace {

// One output line: its text, and the column at which wrapped continuations start.
struct Line {
    std::string text;
    // Counted in bytes of `text`, like the widths in wrap().
    std::size_t hang = 0;
};

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Expects a code point of at most 0x10FFFF, which decodeEntity checks first. Example: 0xE9 takes
// the two-byte branch, 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Decodes the entity whose name (between "&" and ";") is `name`; false when it is unknown.
bool decodeEntity(const std::string& name, std::string& out) {
    static const std::pair<const char*, const char*> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (const auto& [key, text] : named)
        if (name == key) {
            out += text;
            return true;
        }
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    // These checks keep std::stoul from throwing: there is at least one digit, six cannot
    // overflow, and signs or blanks, which stoul would accept, are refused. "#x41" leaves "41",
    // read in base 16 as 65, the letter A.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [hex](unsigned char c) { return hex ? std::isxdigit(c) : std::isdigit(c); }))
        return false;
    const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (code == 0 || code > 0x10FFFF)
        return false;
    appendUtf8(out, std::uint32_t(code));
    return true;
}

// Builds the output lines from the characters and tags that htmlToText feeds it in document order.
// Text goes to the last line, tags decide when a new one starts, and finish() hands the lines over
// for wrapping.
class Renderer {
public:
    void text(char c) {
        if (hidden_ > 0)
            return;
        // A blank is only remembered, and written as one space when a visible character follows.
        // Blanks at the start of a line, or right after a "- " or ": " prefix, vanish because the
        // text is then no longer than the hang.
        if (std::isspace(static_cast<unsigned char>(c))) {
            pendingBlank_ = true;
            return;
        }
        Line& line = lines_.back();
        if (pendingBlank_ && !line.text.empty() && line.text.size() > line.hang)
            line.text += ' ';
        pendingBlank_ = false;
        line.text += c;
    }
    void word(const std::string& decoded) {
        for (char c : decoded)
            text(c);
    }
    void tag(const std::string& name, bool closing) {
        static const char* const hiddenTags[] = {"head", "style", "script", "title"};
        static const char* const blockTags[] = {"p",  "div", "br", "table", "h1", "h2",  "h3",
                                                "h4", "h5",  "h6", "ul",    "ol", "pre", "hr"};
        if (std::find_if(std::begin(hiddenTags), std::end(hiddenTags),
                         [&](const char* t) { return name == t; }) != std::end(hiddenTags)) {
            // A depth rather than a flag, since a title sits inside the head: the depth goes 1, 2,
            // 1, 0. A stray closing tag must not take it below zero, or the next hidden element
            // would show its text.
            hidden_ += closing ? (hidden_ > 0 ? -1 : 0) : 1;
            return;
        }
        if (hidden_ > 0)
            return;
        if (name == "tr") {
            newLine(0);
            cell_ = 0;
        } else if ((name == "td" || name == "th") && !closing) {
            // The second and later cells get the separator, and the hang moves behind it. A row
            // with cells "name" and "int" becomes "name: int" with hang 6, so a long second cell
            // wraps under its own start.
            if (cell_++ > 0) {
                Line& line = lines_.back();
                line.text += ": ";
                line.hang = line.text.size();
            }
            pendingBlank_ = false;
        } else if (name == "li" && !closing) {
            newLine(0);
            lines_.back().text = "- ";
            lines_.back().hang = 2;
        } else if (name == "br") {
            // A line break keeps the current hang, so the text after it in a list item stays
            // aligned at column 2.
            newLine(lines_.back().hang);
        } else if (std::find_if(std::begin(blockTags), std::end(blockTags),
                                [&](const char* t) { return name == t; }) != std::end(blockTags)) {
            newLine(0);
            if (name == "table" && closing)
                cell_ = 0;
        }
    }
    // Call this once, after the last input, because the kept lines are moved out. Trimming removes
    // the blank left by an empty last cell, and lines without visible text are dropped.
    std::vector<Line> finish() {
        std::vector<Line> kept;
        for (Line& line : lines_) {
            while (!line.text.empty() && line.text.back() == ' ')
                line.text.pop_back();
            if (line.text.find_first_not_of(' ') != std::string::npos)
                kept.push_back(std::move(line));
        }
        return kept;
    }

private:
    // Starts a new line whose text begins at column `indent`, unless the current one is empty.
    void newLine(std::size_t indent) {
        // A line holding only blanks is reused, so adjacent block tags such as "</p><p>" start one
        // new line, not two.
        if (lines_.back().text.find_first_not_of(' ') != std::string::npos)
            lines_.push_back(Line{});
        lines_.back().text.assign(indent, ' ');
        lines_.back().hang = indent;
        pendingBlank_ = false;
    }

    // Starts with one empty line and never shrinks before finish(), so back() is valid in the
    // methods above.
    std::vector<Line> lines_{Line{}};
    int hidden_ = 0;
    int cell_ = 0;
    bool pendingBlank_ = false;
};

// Appends `line` to `out`, broken at blanks so that lines stay within `width` where a word
// allows; continuations start at the line's hang column.
void wrap(const Line& line, std::size_t width, std::string& out) {
    const std::string& t = line.text;
    // Capping the hang at half the width leaves room for text on continuations: hang 50 at width
    // 76 becomes 38.
    const std::size_t hang = std::min(line.hang, width / 2);
    // For an empty or all-blank line this is npos: the substr below then copies the whole line,
    // the loop is skipped and the line comes out unchanged.
    std::size_t pos = t.find_first_not_of(' ');
    std::string current = t.substr(0, pos);
    bool lineHasWord = false;
    while (pos < t.size()) {
        const std::size_t blank = std::min(t.find(' ', pos), t.size());
        const std::size_t length = blank - pos;
        // Breaking only after a word means an overlong word gets a line to itself without an empty
        // one before it. With width 10 and hang 5, "name: alpha beta" breaks before "alpha" (5 + 1
        // + 5 = 11) and again before "beta" (10 + 1 + 4 = 15).
        if (lineHasWord && current.size() + 1 + length > width) {
            out += current;
            out += '\n';
            current.assign(hang, ' ');
            lineHasWord = false;
        }
        if (lineHasWord)
            current += ' ';
        current.append(t, pos, length);
        lineHasWord = true;
        pos = blank + 1;
    }
    out += current;
}

} // namespace

std::string wrapLines(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    // The <= gives a last, empty pass when the text ends in a newline, so "a\n" keeps that
    // newline; start then becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        Line line{text.substr(start, end - start)};
        // The find yields npos on a line without visible text; min turns that into the line's
        // length.
        line.hang = std::min(line.text.find_first_not_of(' '), line.text.size());
        if (start > 0)
            out += '\n';
        wrap(line, width, out);
        start = end + 1;
    }
    return out;
}

std::string htmlToText(const std::string& html, std::size_t width) {
    Renderer renderer;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            // Comments are matched before ordinary tags because they may contain ">". An
            // unterminated one swallows the rest of the input.
            if (html.compare(i, 4, "<!--") == 0) {
                const std::size_t end = html.find("-->", i + 4);
                i = end == std::string::npos ? html.size() : end + 3;
                continue;
            }
            const std::size_t end = html.find('>', i + 1);
            if (end == std::string::npos)
                break;
            std::string inner = html.substr(i + 1, end - i - 1);
            i = end + 1;
            if (inner.empty() || inner[0] == '!' || inner[0] == '?')
                continue;
            const bool closing = inner[0] == '/';
            std::size_t nameStart = closing ? 1 : 0;
            std::size_t nameEnd = nameStart;
            // The name stops at the first character that is not a letter or digit, so "br/" gives
            // "br" and attributes are ignored.
            while (nameEnd < inner.size() &&
                   std::isalnum(static_cast<unsigned char>(inner[nameEnd])))
                ++nameEnd;
            renderer.tag(lowered(inner.substr(nameStart, nameEnd - nameStart)), closing);
        } else if (c == '&') {
            const std::size_t semi = html.find(';', i + 1);
            std::string decoded;
            // The distance limit keeps a bare "&" from pairing with a semicolon far behind it.
            // When decoding fails, only the "&" is emitted and the scan resumes right after it, so
            // "AT&T" passes through unchanged.
            if (semi != std::string::npos && semi - i <= 10 &&
                decodeEntity(html.substr(i + 1, semi - i - 1), decoded)) {
                // Decoded text goes straight to the renderer, so the "<" from "&lt;" is not
                // scanned as a tag, yet hiding and blank collapsing still apply.
                renderer.word(decoded);
                i = semi + 1;
            } else {
                renderer.text(c);
                ++i;
            }
        } else {
            renderer.text(c);
            ++i;
        }
    }
    std::string out;
    for (const Line& line : renderer.finish()) {
        // finish() returns no blank lines, so `out` is empty only before the first one and
        // newlines fall strictly between lines.
        if (!out.empty())
            out += '\n';
        wrap(line, width, out);
    }
    return out;
}

} // namespace orv::cli
