// decodeLatex: one pass over the text with a table of LaTeX commands; accents become combining
// marks after their letter, and utf8proc composes them into the precomposed letters (NFC).
#include "latex.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace importbibtex {
namespace {

// What a command prints.
enum class Kind : std::uint8_t {
    Accent,       // puts the combining mark `mark` on the next character
    Letter,       // the text `text`; \i and \j give i and j under an accent
    Text,         // the text `text`
    Blank,        // a blank
    Nothing,      // nothing
    DropArgument, // nothing, and its brace-group argument is skipped
    DropLength,   // nothing, and the length after it (-.05em, 0.5ex) is skipped
    Verbatim,     // its brace-group argument as written, without the braces (\url)
};

struct Command {
    std::string_view name;
    Kind kind;
    std::string_view text; // Letter, Text
    char32_t mark = 0;     // Accent
};

// The control words this project knows, sorted by name for the binary search.
constexpr Command words[] = {
    {"AA", Kind::Letter, "Å"},
    {"AE", Kind::Letter, "Æ"},
    {"AmS", Kind::Text, "AMS"},
    {"AmSTeX", Kind::Text, "AMS-TeX"},
    {"BibTeX", Kind::Text, "BibTeX"},
    {"DH", Kind::Letter, "Ð"},
    {"DJ", Kind::Letter, "Đ"},
    {"Delta", Kind::Text, "Δ"},
    {"Gamma", Kind::Text, "Γ"},
    {"H", Kind::Accent, {}, U'\u030B'},
    {"L", Kind::Letter, "Ł"},
    {"LaTeX", Kind::Text, "LaTeX"},
    {"LaTeXe", Kind::Text, "LaTeX2ε"},
    {"Lambda", Kind::Text, "Λ"},
    {"MF", Kind::Text, "METAFONT"},
    {"MP", Kind::Text, "MetaPost"},
    {"NG", Kind::Letter, "Ŋ"},
    {"O", Kind::Letter, "Ø"},
    {"OE", Kind::Letter, "Œ"},
    {"Omega", Kind::Text, "Ω"},
    {"P", Kind::Text, "¶"},
    {"Phi", Kind::Text, "Φ"},
    {"Pi", Kind::Text, "Π"},
    {"Psi", Kind::Text, "Ψ"},
    {"S", Kind::Text, "§"},
    {"SS", Kind::Letter, "SS"},
    {"Sigma", Kind::Text, "Σ"},
    {"SortNoop", Kind::DropArgument, {}},
    {"TH", Kind::Letter, "Þ"},
    {"TeX", Kind::Text, "TeX"},
    {"Theta", Kind::Text, "Θ"},
    {"Upsilon", Kind::Text, "Υ"},
    {"Xi", Kind::Text, "Ξ"},
    {"aa", Kind::Letter, "å"},
    {"ae", Kind::Letter, "æ"},
    {"allowbreak", Kind::Nothing, {}},
    {"alpha", Kind::Text, "α"},
    {"b", Kind::Accent, {}, U'\u0331'},
    {"beta", Kind::Text, "β"},
    {"bf", Kind::Nothing, {}},
    {"c", Kind::Accent, {}, U'\u0327'},
    {"chi", Kind::Text, "χ"},
    {"copyright", Kind::Text, "©"},
    {"d", Kind::Accent, {}, U'\u0323'},
    {"dag", Kind::Text, "†"},
    {"ddag", Kind::Text, "‡"},
    {"delta", Kind::Text, "δ"},
    {"dh", Kind::Letter, "ð"},
    {"dj", Kind::Letter, "đ"},
    {"dots", Kind::Text, "…"},
    {"eTeX", Kind::Text, "ε-TeX"},
    {"em", Kind::Nothing, {}},
    {"epsilon", Kind::Text, "ε"},
    {"eta", Kind::Text, "η"},
    {"euro", Kind::Text, "€"},
    {"gamma", Kind::Text, "γ"},
    {"guillemotleft", Kind::Text, "«"},
    {"guillemotright", Kind::Text, "»"},
    {"href", Kind::DropArgument, {}},
    {"hskip", Kind::DropLength, {}},
    {"hspace", Kind::DropArgument, {}},
    {"i", Kind::Letter, "ı"},
    {"ignorespaces", Kind::Nothing, {}},
    {"iota", Kind::Text, "ι"},
    {"it", Kind::Nothing, {}},
    {"j", Kind::Letter, "ȷ"},
    {"k", Kind::Accent, {}, U'\u0328'},
    {"kappa", Kind::Text, "κ"},
    {"kern", Kind::DropLength, {}},
    {"l", Kind::Letter, "ł"},
    {"lambda", Kind::Text, "λ"},
    {"ldots", Kind::Text, "…"},
    {"lower", Kind::DropLength, {}},
    {"mu", Kind::Text, "μ"},
    {"ng", Kind::Letter, "ŋ"},
    {"nobreak", Kind::Nothing, {}},
    {"noopsort", Kind::DropArgument, {}},
    {"nu", Kind::Text, "ν"},
    {"o", Kind::Letter, "ø"},
    {"oe", Kind::Letter, "œ"},
    {"omega", Kind::Text, "ω"},
    {"path", Kind::Verbatim, {}},
    {"phi", Kind::Text, "φ"},
    {"pi", Kind::Text, "π"},
    {"pounds", Kind::Text, "£"},
    {"protect", Kind::Nothing, {}},
    {"psi", Kind::Text, "ψ"},
    {"quad", Kind::Blank, {}},
    {"r", Kind::Accent, {}, U'\u030A'},
    {"raise", Kind::DropLength, {}},
    {"relax", Kind::Nothing, {}},
    {"rho", Kind::Text, "ρ"},
    {"rm", Kind::Nothing, {}},
    {"sc", Kind::Nothing, {}},
    {"sf", Kind::Nothing, {}},
    {"sigma", Kind::Text, "σ"},
    {"sl", Kind::Nothing, {}},
    {"ss", Kind::Letter, "ß"},
    {"t", Kind::Accent, {}, U'\u0361'},
    {"tau", Kind::Text, "τ"},
    {"textdegree", Kind::Text, "°"},
    {"textellipsis", Kind::Text, "…"},
    {"textemdash", Kind::Text, "—"},
    {"textendash", Kind::Text, "–"},
    {"textquotedblleft", Kind::Text, "“"},
    {"textquotedblright", Kind::Text, "”"},
    {"textquoteleft", Kind::Text, "‘"},
    {"textquoteright", Kind::Text, "’"},
    {"textregistered", Kind::Text, "®"},
    {"texttrademark", Kind::Text, "™"},
    {"th", Kind::Letter, "þ"},
    {"theta", Kind::Text, "θ"},
    {"tt", Kind::Nothing, {}},
    {"u", Kind::Accent, {}, U'\u0306'},
    {"unskip", Kind::Nothing, {}},
    {"upsilon", Kind::Text, "υ"},
    {"url", Kind::Verbatim, {}},
    {"v", Kind::Accent, {}, U'\u030C'},
    {"vskip", Kind::DropLength, {}},
    {"vspace", Kind::DropArgument, {}},
    {"xi", Kind::Text, "ξ"},
    {"zeta", Kind::Text, "ζ"},
};

constexpr bool sortedByName() {
    for (std::size_t i = 1; i < std::size(words); ++i)
        if (!(words[i - 1].name < words[i].name))
            return false;
    return true;
}
static_assert(sortedByName(), "the control words must be sorted by name");

const Command* findWord(std::string_view name) {
    const auto at =
        std::lower_bound(std::begin(words), std::end(words), name,
                         [](const Command& c, std::string_view n) { return c.name < n; });
    return at != std::end(words) && at->name == name ? at : nullptr;
}

// The control symbols: a backslash and one other character.
Command symbolCommand(char c) {
    switch (c) {
    case '\'':
        return {{}, Kind::Accent, {}, U'\u0301'};
    case '`':
        return {{}, Kind::Accent, {}, U'\u0300'};
    case '^':
        return {{}, Kind::Accent, {}, U'\u0302'};
    case '"':
        return {{}, Kind::Accent, {}, U'\u0308'};
    case '~':
        return {{}, Kind::Accent, {}, U'\u0303'};
    case '=':
        return {{}, Kind::Accent, {}, U'\u0304'};
    case '.':
        return {{}, Kind::Accent, {}, U'\u0307'};
    case ' ':
    case ',':
    case ';':
    case ':':
    case '\\':
    case '\t':
    case '\n':
    case '\r':
        return {{}, Kind::Blank, {}};
    case '!':
    case '/':
    case '-':
    case '@':
        return {{}, Kind::Nothing, {}};
    default:
        return {{}, Kind::Text, {}}; // the character itself
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void appendUtf8(std::string& out, char32_t c) {
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// The length of the UTF-8 character that starts at `at`, 1 for a byte that starts none.
std::size_t characterLength(std::string_view text, std::size_t at) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                         static_cast<utf8proc_ssize_t>(text.size() - at), &c);
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

// The combining marks of the accent commands, in the order of the table of composed letters.
constexpr char32_t accentMarks[] = {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308,
                                    0x030A, 0x030B, 0x030C, 0x0323, 0x0327, 0x0328, 0x0331, 0x0361};

// The one character that the ASCII letter `base` with the accent `mark` composes into (NFC),
// or 0 when it composes into none. The table is made once, by utf8proc.
char32_t composedLetter(char base, char32_t mark) {
    constexpr std::size_t marks = std::size(accentMarks);
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> letters(128 * marks, 0);
        for (int letter = 'A'; letter <= 'z'; ++letter) {
            if (!isAsciiLetter(static_cast<char>(letter)))
                continue;
            for (std::size_t m = 0; m < marks; ++m) {
                utf8proc_int32_t pair[2] = {letter, static_cast<utf8proc_int32_t>(accentMarks[m])};
                const utf8proc_ssize_t length = utf8proc_normalize_utf32(
                    pair, 2, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
                if (length == 1)
                    letters[static_cast<std::size_t>(letter) * marks + m] =
                        static_cast<char32_t>(pair[0]);
            }
        }
        return letters;
    }();
    const auto letter = static_cast<unsigned char>(base);
    const auto* at = std::find(std::begin(accentMarks), std::end(accentMarks), mark);
    if (letter >= 128 || at == std::end(accentMarks))
        return 0;
    return table[letter * marks + static_cast<std::size_t>(at - std::begin(accentMarks))];
}

// Appends the normalisation form C of the UTF-8 text `text` to `out`.
void compose(std::string_view text, std::string& out) {
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length >= 0)
        out.append(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    else
        out += text;
    std::free(composed);
}

// The writer of the decoded text: blanks are held back until a character follows, so that runs
// become one blank and the ends have none; accents wait for the character they go on.
class Output {
public:
    explicit Output(std::string& out) : out_(out) { out_.clear(); }

    void blank() { blank_ = !out_.empty(); }
    // An accent whose argument is the brace group opened next when `group`, else the next
    // character.
    void accent(char32_t mark, bool group) { marks_.push_back({mark, depth_ + group}); }
    bool accentWaits() const { return !marks_.empty(); }
    void openGroup() { ++depth_; }
    // An accent whose argument group closes without a character ({\'{}}) is dropped.
    void closeGroup() {
        if (depth_ > 0)
            --depth_;
        while (!marks_.empty() && marks_.back().depth > depth_)
            marks_.pop_back();
    }

    // One character (or a short text taken as one), then the accents waiting for it, the
    // innermost first. One accent on an ASCII letter is composed at once.
    void character(std::string_view text) {
        if (blank_)
            out_ += ' ';
        blank_ = false;
        if (marks_.empty()) {
            if (text.size() == 1)
                out_.push_back(text[0]);
            else
                out_ += text;
            return;
        }
        if (marks_.size() == 1 && text.size() == 1)
            if (const char32_t letter = composedLetter(text[0], marks_[0].mark); letter != 0) {
                appendUtf8(out_, letter);
                marks_.clear();
                return;
            }
        out_ += text;
        for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark)
            appendUtf8(out_, mark->mark);
        marks_.clear();
        combined_ = true;
    }

    // Composes the accents with their letters. Only needed when a combining mark was written
    // or came in: every character below U+0300 is its own normal form. Bytes that are not
    // UTF-8 stay, and the text between them is composed.
    void finish() {
        marks_.clear();
        if (!combined_ && std::none_of(out_.begin(), out_.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0xCC;
            }))
            return;
        std::string composed;
        composed.reserve(out_.size());
        const std::string_view text(out_);
        std::size_t run = 0;
        for (std::size_t at = 0; at <= text.size();) {
            const bool end = at == text.size();
            const std::size_t length = end ? 0 : characterLength(text, at);
            if (!end && (length > 1 || static_cast<unsigned char>(text[at]) < 0x80)) {
                at += length;
                continue;
            }
            compose(text.substr(run, at - run), composed);
            if (end)
                break;
            composed += text[at]; // a byte that starts no UTF-8 character
            run = ++at;
        }
        out_.swap(composed);
    }

private:
    struct Mark {
        char32_t mark;
        std::size_t depth; // dropped when the groups close below this depth
    };
    std::string& out_;
    std::vector<Mark> marks_;
    std::size_t depth_ = 0; // of brace groups
    bool blank_ = false;
    bool combined_ = false;
};

// The position of the brace that closes the group opened at `at` (a '{'), or npos when none
// does.
std::size_t closingBrace(std::string_view text, std::size_t at) {
    int depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\')
            ++at; // an escaped brace counts for nothing
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return at;
    }
    return std::string_view::npos;
}

// The position after the group opened at `at`, with the groups nested in it; the end of the
// text when it is not closed.
std::size_t skipGroup(std::string_view text, std::size_t at) {
    const std::size_t close = closingBrace(text, at);
    return close == std::string_view::npos ? text.size() : close + 1;
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// Skips a length written after a command (-.05em, 0.5 ex) with one blank after it; returns the
// position after it, or `at` when none is written there.
std::size_t skipLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (text[end] == '-' || text[end] == '+'))
        ++end;
    const std::size_t digits = end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    if (end == digits)
        return at;
    end = skipBlanks(text, end);
    // The unit, and one blank after it, which TeX takes with it.
    if (end + 2 <= text.size() && isAsciiLetter(text[end]) && isAsciiLetter(text[end + 1]))
        end += 2;
    if (end < text.size() && isBlank(text[end]))
        ++end;
    return end;
}

// Decodes the command whose backslash is at `at`; returns the position after what it used.
std::size_t decodeCommand(std::string_view text, std::size_t at, Output& out) {
    std::size_t next = at + 1;
    if (next >= text.size())
        return next;
    Command command;
    std::string_view name;
    if (isAsciiLetter(text[next])) {
        while (next < text.size() && isAsciiLetter(text[next]))
            ++next;
        name = text.substr(at + 1, next - at - 1);
        // A control word takes the blanks after it.
        next = skipBlanks(text, next);
        if (const Command* known = findWord(name))
            command = *known;
        else if (text.substr(next, 2) == "{}") {
            out.character(name); // \TeX{}: the name
            return next + 2;
        } else if (next < text.size() && text[next] == '{')
            return next; // its argument follows and is decoded in place
        else
            command = {name, Kind::Text, name};
    } else {
        const std::size_t length = characterLength(text, next);
        command = symbolCommand(text[next]);
        if (command.kind == Kind::Text)
            command.text = text.substr(next, length);
        next += length;
    }

    switch (command.kind) {
    case Kind::Accent:
        // The accent goes on the first character of its argument, written after blanks too.
        next = skipBlanks(text, next);
        out.accent(command.mark, next < text.size() && text[next] == '{');
        return next;
    case Kind::Letter:
        // Under an accent the dotless i and j are the letters the accent goes on.
        if (out.accentWaits() && (name == "i" || name == "j"))
            out.character(name);
        else
            out.character(command.text);
        return next;
    case Kind::Text:
        out.character(command.text);
        return next;
    case Kind::Blank:
        out.blank();
        return next;
    case Kind::Nothing:
        return next;
    case Kind::DropArgument:
        return next < text.size() && text[next] == '{' ? skipGroup(text, next) : next;
    case Kind::DropLength:
        return skipLength(text, next);
    case Kind::Verbatim:
        if (next < text.size() && text[next] == '{') {
            const std::size_t close = std::min(closingBrace(text, next), text.size());
            for (std::size_t at = next + 1; at < close;) {
                const std::size_t length = characterLength(text, at);
                out.character(text.substr(at, length));
                at += length;
            }
            return std::min(close + 1, text.size());
        }
        return next;
    }
    return next;
}

} // namespace

bool mayHoldLatex(std::string_view text) {
    // The bytes that decodeLatex may change: controls, bytes outside ASCII and the characters
    // of LaTeX's markup; a blank only counts next to another or at an end.
    static constexpr auto marked = [] {
        std::array<bool, 256> bytes{};
        for (std::size_t b = 0; b < 256; ++b)
            bytes[b] = b < 0x20 || b >= 0x7F;
        for (const char c : std::string_view("\\{}~$-`'"))
            bytes[static_cast<unsigned char>(c)] = true;
        return bytes;
    }();
    if (text.empty())
        return false;
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    bool blank = false;
    for (const char c : text) {
        if (marked[static_cast<unsigned char>(c)])
            return true;
        const bool isBlank = c == ' ';
        if (isBlank && blank)
            return true;
        blank = isBlank;
    }
    return false;
}

void decodeLatex(std::string_view text, std::string& out) {
    if (!mayHoldLatex(text)) {
        out.assign(text);
        return;
    }
    Output output(out);
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        switch (c) {
        case '\\':
            at = decodeCommand(text, at, output);
            continue;
        case '{':
            output.openGroup();
            ++at;
            continue;
        case '}':
            output.closeGroup();
            ++at;
            continue;
        case '$':
            ++at;
            continue;
        case '~':
            output.blank();
            ++at;
            continue;
        case '-': {
            std::size_t run = 1;
            while (at + run < text.size() && text[at + run] == '-')
                ++run;
            at += run;
            for (; run >= 3; run -= 3)
                output.character("—");
            if (run == 2)
                output.character("–");
            else if (run == 1)
                output.character("-");
            continue;
        }
        case '`':
        case '\'':
            if (at + 1 < text.size() && text[at + 1] == c) {
                output.character(c == '`' ? "“" : "”");
                at += 2;
                continue;
            }
            break;
        default:
            if (isBlank(c)) {
                output.blank();
                ++at;
                continue;
            }
            break;
        }
        const std::size_t length =
            static_cast<unsigned char>(c) < 0x80 ? 1 : characterLength(text, at);
        output.character(text.substr(at, length));
        at += length;
    }
    output.finish();
}

std::string decodeLatex(std::string_view text) {
    std::string out;
    decodeLatex(text, out);
    return out;
}

} // namespace importbibtex
