// The hand-written members of the generated value parser (brace groups receive the words parsed
// inside them), and Text::readFrom done by the generated valuelexer and valueparser, which
// reports the errors of invalid values.

// Building a lexer here makes GCC 12 compile the ANTLR runtime's inline CharScanner::append, where
// it reports a false -Wrestrict inside std::string::replace (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "valueparser.hpp"

#include "base.h"
#include "valuelexer.hpp"
#include "valuescanner.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/RecognitionException.hpp>

#include <sstream>

void valueparser::checkDepth(antlr::RefToken brace) {
    // texts_ holds the value's text and the groups open around this brace.
    if (texts_.size() > std::size_t(qenbib::maxBraceDepth))
        throw antlr::RecognitionException(qenbib::braceDepthMessage, getFilename(),
                                          brace->getLine(), brace->getColumn());
}

void valueparser::openGroup(qenbib::Word& w) {
    auto* group = new qenbib::PseudoLetter;
    w.add(group);
    texts_.push_back(group->text());
}

void qenbib::detail::readTextWithGrammar(Text& text, const std::string& value,
                                         const std::string& splitWord) {
    text.clear();
    if (value.empty())
        return;
    static const std::string where = "qenbib::Text::readFrom";
    std::istringstream in(value);
    valuelexer lexer(in);
    lexer.setFilename(where);
    valueparser parser(lexer);
    parser.setFilename(where);
    parser.pushText(&text);
    if (!splitWord.empty())
        parser.setSplitWord(splitWord);
    try {
        parser.parse();
    } catch (const antlr::ANTLRException& e) {
        // Recognition errors of the parser, and those of the scanner wrapped as token-stream
        // errors, both render as "file:line:column: message".
        throw parsing_error(e.toString());
    }
}
