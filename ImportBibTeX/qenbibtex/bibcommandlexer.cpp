// The command lexer: token dispatch on one character, runs of plain characters inside quoted
// and braced values taken at once, nested braces followed by a depth count, the quote
// compliance check and the end of a command.
#include "bibcommandlexer.hpp"

#include "base.h"

#include <antlr/CharStreamIOException.hpp>
#include <antlr/MismatchedCharException.hpp>
#include <antlr/NoViableAltForCharException.hpp>
#include <antlr/TokenStreamIOException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>
#include <antlr/TokenStreamSelector.hpp>

#include <cstdint>

namespace {

// The plain characters of each value context end at these (and at the tab and line feed,
// which count apart, and at codes 0 to 2).
constexpr qenbib::StopSet<'{', '}'> valueStops;
constexpr qenbib::StopSet<'\r', '"', '\\', '{', '}'> stringStops;
constexpr qenbib::StopSet<'\r', '\\', '{', '}'> stringInBracesStops;

// An entry's key runs up to white space or one of these (or a code 0 to 2): every other
// character, a digit first, '/', '&' or UTF-8 included, is part of it, as BibTeX reads keys
// (DBLP's "DBLP:conf/chi/SmithM20", a DOI, an ADS bibcode).
constexpr qenbib::CharClass keyStops = qenbib::stopsOf(" \r\f\v,{}()\"#=");

// A name's run ends at any character that is not a name character.
constexpr qenbib::CharClass nameStops = [] {
    qenbib::CharClass stops{};
    for (std::size_t c = 0; c < stops.size(); ++c)
        stops[c] = !qenbib::nameCharacters[c];
    return stops;
}();

bool isKeyCharacter(int c) {
    return c != antlr::CharScanner::EOF_CHAR && !keyStops[static_cast<unsigned char>(c)];
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// An escape takes any character of the vocabulary but the line feed.
bool isEscapable(int c) {
    return c >= 3 && c != '\n';
}

const char* const strictQuoteMessage =
    "BibTeX compliance does not allow escaped double quotes (\\\") in double quoted field values "
    "(field = \"a value\"). Use braces instead (field = {a \" in value} or field=\" a {\"} in "
    "value\")";
const char* const warnQuoteMessage =
    "Strict BibTeX would not accept escaped double quotes in double quoted field values";

} // namespace

void bibcommandlexer::lex() {
    try {
        for (;;) {
            startToken();
            int c = peek();
            switch (c) {
            case ' ':
                // A lone space, as around '=', is taken here; longer blanks by skipBlanks.
                if (input_->at(1) != ' ' && input_->at(1) != '\t' && input_->at(1) != '\n') {
                    skip();
                    continue;
                }
                [[fallthrough]];
            case '\t':
            case '\n':
                skipBlanks();
                continue;
            case '\r':
                mWS(true);
                continue;
            case '"':
                mSTRING(true);
                break;
            case '#':
                oneCharacterToken(POUND);
                break;
            case '(':
                entryOpened_ = lastTokenType() == TYPE;
                oneCharacterToken(LPARENTHESIS);
                break;
            case ')':
                mRPARENTHESIS(true);
                break;
            case ',':
                oneCharacterToken(COMA);
                break;
            case '=':
                oneCharacterToken(EQUAL);
                break;
            case '@':
                if (atKey())
                    mKEY(true);
                else
                    mSTRINGDEF_OR_PREAMBLE_OR_TYPE(true);
                break;
            case '{':
                entryOpened_ = lastTokenType() == TYPE && !braceStartsValue;
                mLBRACE_OR_VALUE(true);
                break;
            case '}':
                mRBRACE(true);
                break;
            default:
                // A key starts with any character but white space and the delimiters, which
                // have cases of their own ('@' too).
                if (atKey() && isKeyCharacter(c))
                    mKEY(true);
                else if (isDigit(c))
                    mNUMBER(true);
                else if (qenbib::startsName(c))
                    mNAME(true);
                else if (c == EOF_CHAR) {
                    uponEOF();
                    finishToken(antlr::Token::EOF_TYPE, 0);
                } else
                    noViableAlt();
            }
            return;
        }
    } catch (antlr::RecognitionException& e) {
        throw antlr::TokenStreamRecognitionException(e);
    } catch (antlr::CharStreamIOException& e) {
        throw antlr::TokenStreamIOException(e.io);
    } catch (antlr::CharStreamException& e) {
        throw antlr::TokenStreamException(e.getMessage());
    }
}

// Spaces, tabs and line feeds, as a row of WS tokens would take them: each moves the column or
// counts a line, and none makes a token.
void bibcommandlexer::skipBlanks() {
    for (;;) {
        const unsigned char* p = input_->next();
        const unsigned char* end = input_->end();
        int atColumn = column();
        for (; p != end; ++p) {
            if (*p == ' ') {
                ++atColumn;
            } else if (*p == '\t') {
                atColumn = ((atColumn - 1) / tabsize + 1) * tabsize + 1;
            } else if (*p == '\n') {
                ++line();
                atColumn = 1;
            } else {
                break;
            }
        }
        column() = atColumn;
        input_->moveTo(p);
        if (p != end || input_->ensure(1) == 0)
            return;
    }
}

// White space inside a token, left out of its text: spaces, tabs, line feeds, and carriage
// returns before a line feed.
void bibcommandlexer::skipWhiteSpace() {
    for (;;) {
        int c = peek();
        if (c == ' ' || c == '\t' || c == '\n') {
            skipBlanks();
        } else if (c == '\r' && peek(1) == '\n') {
            skip();
            skip();
            newline();
        } else {
            return;
        }
    }
}

// The token of the character just looked at, which is its rule's one character.
void bibcommandlexer::oneCharacterToken(int type) {
    take();
    finishToken(type, 0);
}

void bibcommandlexer::singleCharacter(int c, int type, bool createToken) {
    std::string::size_type begin = text.size();
    matchChar(c);
    if (type == RPARENTHESIS || type == RBRACE)
        closeCommand();
    endRule(createToken, type, begin);
}

void bibcommandlexer::mPOUND(bool createToken) {
    singleCharacter('#', POUND, createToken);
}

void bibcommandlexer::mLPARENTHESIS(bool createToken) {
    singleCharacter('(', LPARENTHESIS, createToken);
}

void bibcommandlexer::mRPARENTHESIS(bool createToken) {
    singleCharacter(')', RPARENTHESIS, createToken);
}

void bibcommandlexer::mRBRACE(bool createToken) {
    singleCharacter('}', RBRACE, createToken);
}

void bibcommandlexer::mCOMA(bool createToken) {
    singleCharacter(',', COMA, createToken);
}

void bibcommandlexer::mEQUAL(bool createToken) {
    singleCharacter('=', EQUAL, createToken);
}

void bibcommandlexer::mLBRACE(bool createToken) {
    singleCharacter('{', LBRACE, createToken);
}

void bibcommandlexer::mNAME(bool createToken) {
    std::string::size_type begin = text.size();
    takeName();
    endRule(createToken, NAME, begin);
}

void bibcommandlexer::mKEY(bool createToken) {
    std::string::size_type begin = text.size();
    takeRun(keyStops);
    if (text.size() == begin)
        noViableAlt();
    endRule(createToken, NAME, begin);
}

// A name: a letter or a byte from 0x80 up (itself a name character), then the longest run of
// name characters.
void bibcommandlexer::takeName() {
    if (!qenbib::startsName(peek()))
        matchRangeOf('a', 'z'); // throws the scanner's error for the character
    takeRun(nameStops);
}

void bibcommandlexer::mNUMBER(bool createToken) {
    std::string::size_type begin = text.size();
    if (!isDigit(peek()))
        noViableAlt();
    while (isDigit(peek()))
        take();
    endRule(createToken, NUMBER, begin);
}

void bibcommandlexer::mWS(bool createToken) {
    switch (peek()) {
    case ' ':
    case '\t':
        take();
        break;
    case '\n':
        takeNewline();
        break;
    case '\r':
        take();
        if (peek() != '\n')
            mismatch('\n');
        takeNewline();
        break;
    default:
        noViableAlt();
    }
    // White space makes no token.
    endRule(false, WS, 0);
    (void)createToken;
}

void bibcommandlexer::mSTRING(bool createToken) {
    std::string::size_type begin = text.size();
    if (peek() != '"')
        mismatch('"');
    skip();
    mSTRING_INTERNAL(false);
    if (peek() != '"')
        mismatch('"');
    skip();
    if (lineStartHeld_)
        releaseHold();
    endRule(createToken, STRING, begin);
}

void bibcommandlexer::mSTRING_INTERNAL(bool createToken) {
    std::string::size_type begin = text.size();
    stringCharacters(false);
    endRule(createToken, STRING_INTERNAL, begin);
}

void bibcommandlexer::mSTRING_INTERNAL_WITH_QUOTES(bool createToken) {
    std::string::size_type begin = text.size();
    stringCharacters(true);
    endRule(createToken, STRING_INTERNAL_WITH_QUOTES, begin);
}

// Nested brace groups are followed with a depth count, up to maxBraceDepth levels; `depth`
// counts the groups opened inside this call, which ends (leaving the character unread) at a
// '"' (at depth 0 of a quoted value), at the '}' that closes the enclosing group, or at the end
// of input.
void bibcommandlexer::stringCharacters(bool inBraces) {
    std::uint64_t depth = 0;
    for (;;) {
        bool braced = inBraces || depth > 0;
        if (braced)
            takeRun(stringInBracesStops);
        else
            takeRun(stringStops);
        int c = peek();
        switch (c) {
        case '\\':
            escapeOrContinuation(!braced);
            break;
        case '\n':
        case '\r':
            takeNewline();
            if (parsedFile->readOn && !marked_ && goBacks_ < maxGoBacks)
                holdLineStart();
            break;
        case '\t':
            take();
            break;
        case '"':
            if (!braced)
                return;
            take();
            break;
        case '{':
            take();
            ++depth;
            checkBraceDepth(depth);
            break;
        case '}':
            if (depth == 0)
                return;
            take();
            --depth;
            break;
        default: // the end of input, or a code 0 to 2
            if (depth > 0)
                mismatch('}');
            return;
        }
    }
}

void bibcommandlexer::escapeOrContinuation(bool checkQuote) {
    if (isEscapable(peek(1))) {
        if (checkQuote)
            mESC(false);
        else
            mESC_WITH_QUOTE(false);
        return;
    }
    // A backslash and a line feed continue the line; before anything else the match fails.
    take();
    if (peek() != '\n')
        mismatch('\n');
    takeNewline();
}

void bibcommandlexer::mESC(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('\\');
    int c = peek();
    if (c == '"') {
        take();
        checkQuoteCompliance();
    } else if (isEscapable(c)) {
        take();
    } else {
        noViableAlt();
    }
    endRule(createToken, ESC, begin);
}

void bibcommandlexer::mESC_WITH_QUOTE(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('\\');
    if (!isEscapable(peek()))
        noViableAlt();
    take();
    endRule(createToken, ESC_WITH_QUOTE, begin);
}

void bibcommandlexer::mLBRACE_OR_VALUE(bool createToken) {
    std::string::size_type begin = text.size();
    int type;
    if (peek() != '{') {
        noViableAlt();
    } else if (braceStartsValue) {
        // The token is the value's text without its outer braces.
        skip();
        mVALUE_INTERNAL(false);
        if (peek() != '}')
            mismatch('}');
        skip();
        type = VALUE;
    } else {
        mLBRACE(false);
        type = LBRACE;
    }
    endRule(createToken, type, begin);
}

void bibcommandlexer::mVALUE(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('{');
    mVALUE_INTERNAL(false);
    matchChar('}');
    endRule(createToken, VALUE, begin);
}

// Nested values are followed with a depth count, up to maxBraceDepth levels with the enclosing
// braces; the call ends (leaving the character unread) at the '}' that closes the enclosing
// value or at a character that fits nothing. The characters are scanned in place, a block of
// the input at a time, with the line and column counted as a row of take() would count them.
void bibcommandlexer::mVALUE_INTERNAL(bool createToken) {
    std::string::size_type begin = text.size();
    std::uint64_t depth = 0;
    for (;;) {
        const unsigned char* const start = input_->next();
        const unsigned char* const end = input_->end();
        const unsigned char* p = start;
        int atLine = line();
        int atColumn = column();
        const unsigned char* columnStart = start; // where atColumn was counted
        // Moves the input to `to`, with the text, line and column of what was scanned.
        auto consumeTo = [&](const unsigned char* to) {
            text.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(to - start));
            line() = atLine;
            column() = atColumn + static_cast<int>(to - columnStart);
            input_->moveTo(to);
        };
        for (; (p = valueStops.find(p, end)) != end; ++p) {
            const unsigned char c = *p;
            if (c == '{') {
                ++depth;
                if (depth + 1 > static_cast<std::uint64_t>(qenbib::maxBraceDepth)) {
                    consumeTo(p + 1);
                    checkBraceDepth(depth + 1); // throws
                }
            } else if (c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == '\n') {
                ++atLine;
                atColumn = 1;
                columnStart = p + 1;
            } else if (c == '\t') {
                const int at = atColumn + static_cast<int>(p - columnStart);
                atColumn = ((at - 1) / tabsize + 1) * tabsize + 1;
                columnStart = p + 1;
            } else {
                break; // a code 0 to 2
            }
        }
        consumeTo(p);
        if (p != end || input_->ensure(1) == 0)
            break;
    }
    if (depth > 0) // the end of input, or a code 0 to 2, inside a nested value
        mismatch('}');
    endRule(createToken, VALUE_INTERNAL, begin);
}

void bibcommandlexer::mSTRINGDEF_OR_PREAMBLE_OR_TYPE(bool createToken) {
    std::string::size_type begin = text.size();
    // The grammar has no '@' token after a command's first one: this one starts another
    // command, where the read goes on once the error it leads to is reported.
    const bool later = commandStarted_;
    commandStarted_ = true;
    if (later)
        holdAt();
    int type;
    // The keywords are whole words ("@strings" is an entry type); as in BibTeX, white space may
    // stand between the '@' and the word.
    std::size_t word = peek() == '@' ? 1 + blanksAt(1) : 0;
    if (word > 0 && startsWithWord("string", 6, word)) {
        mSTRINGDEF(false);
        type = STRINGDEF;
    } else if (word > 0 && startsWithWord("preamble", 8, word)) {
        mPREAMBLE(false);
        type = PREAMBLE;
    } else if (peek() == '@') {
        mTYPE(false);
        type = TYPE;
    } else {
        noViableAlt();
    }
    endRule(createToken, type, begin);
    held_ = later;
}

void bibcommandlexer::mSTRINGDEF(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('@');
    skipWhiteSpace();
    matchWord("string");
    endRule(createToken, STRINGDEF, begin);
}

void bibcommandlexer::mPREAMBLE(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('@');
    skipWhiteSpace();
    matchWord("preamble");
    endRule(createToken, PREAMBLE, begin);
}

void bibcommandlexer::mTYPE(bool createToken) {
    std::string::size_type begin = text.size();
    if (peek() != '@')
        mismatch('@');
    skip(); // the '@' is not part of the text
    skipWhiteSpace();
    if (!qenbib::startsName(peek()))
        noViableAlt();
    takeName();
    endRule(createToken, TYPE, begin);
}

void bibcommandlexer::holdAt() {
    if (marked_)
        releaseHold();
    holdMark_ = input_->mark();
    holdLine_ = line();
    holdColumn_ = column();
    marked_ = true;
    held_ = false;
}

void bibcommandlexer::holdLineStart() {
    std::size_t at = 0;
    while (peek(at) == ' ' || peek(at) == '\t')
        ++at;
    if (peek(at) != '@')
        return;
    holdAt();
    lineStartHeld_ = true;
}

void bibcommandlexer::releaseHold() {
    input_->reset();
    marked_ = held_ = lineStartHeld_ = false;
}

void bibcommandlexer::resynchronise() {
    braceStartsValue = false;
    // A quoted value that ran to the end of the input gives back the text from the first line
    // of it that begins with '@'.
    const bool goBack = !held_ && lineStartHeld_ && peek() == EOF_CHAR;
    if (goBack)
        ++goBacks_;
    if (held_ || goBack) {
        input_->rewind(holdMark_);
        line() = holdLine_;
        column() = holdColumn_;
    }
    if (marked_)
        releaseHold();
    skipTo('@');
}

void bibcommandlexer::closeCommand() {
    braceStartsValue = false;
    parsedFile->selector->pop();
}

// A brace just taken opened a group at `level`; past the limit the read ends there, at the
// place after that brace.
void bibcommandlexer::checkBraceDepth(std::uint64_t level) {
    if (level > static_cast<std::uint64_t>(qenbib::maxBraceDepth))
        throw qenbib::parsing_error(getFilename(), qenbib::braceDepthMessage,
                                    static_cast<std::uint32_t>(getLine()),
                                    static_cast<std::uint32_t>(getColumn()));
}

void bibcommandlexer::checkQuoteCompliance() {
    switch (parsedFile->quoteCompliance) {
    case Strict:
        throw qenbib::parsing_error(getFilename(), strictQuoteMessage,
                                    static_cast<std::uint32_t>(getLine()),
                                    static_cast<std::uint32_t>(getColumn()));
    case Warn:
        parsedFile->issueWarning(qenbib::DiagnosticKind::Quote, warnQuoteMessage, getFilename(),
                                 static_cast<unsigned>(getLine()));
        break;
    default:
        break;
    }
}
