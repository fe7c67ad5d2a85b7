// The rules of the top-level parser, one function each, its token names, and where it reads
// its tokens from.
#include "bibfileparser.hpp"

#include "bibcommandparser.hpp"

#include <antlr/TokenStreamSelector.hpp>

namespace {

// Indexed by token type, so the order must follow bibfileparserTokenTypes; the null at index 8,
// which is numTokens, ends the table.
const char* const tokenNames[] = {"<0>",
                                  "EOF",
                                  "<2>",
                                  "NULL_TREE_LOOKAHEAD",
                                  "COMMENT",
                                  "ARROBAS",
                                  "ARROBASCOMMENT",
                                  "ARROBAS_OR_COMMENT",
                                  nullptr};

} // namespace

bibfileparser::bibfileparser(antlr::TokenBuffer& tokenBuf) : BibParser(tokenBuf, 1) {}

bibfileparser::bibfileparser(antlr::TokenStream& lexer) : BibParser(lexer, 1) {}

bibfileparser::bibfileparser(const antlr::ParserSharedInputState& state) : BibParser(state, 1) {}

// Defined here, where bibcommandparser is a complete type, because the unique_ptr that holds one
// must be able to delete it.
bibfileparser::~bibfileparser() = default;

const char* bibfileparser::getTokenName(int type) const {
    // Type 5 gives "ARROBAS"; type 8 passes the test too but reads the closing null.
    return type >= 0 && type <= numTokens ? tokenNames[type] : nullptr;
}

const char* const* bibfileparser::getTokenNames() const {
    return tokenNames;
}

// --- token access ---

void bibfileparser::readTokensFrom(antlr::TokenStream& stream) {
    auto* selector = dynamic_cast<antlr::TokenStreamSelector*>(&stream);
    // Only the stream selected at this moment is looked at, so the top-level lexer must be the
    // current one when this is called.
    auto* lexer = selector != nullptr ? dynamic_cast<bibfilelexer*>(selector->getCurrentStream())
                                      : dynamic_cast<bibfilelexer*>(&stream);
    if (lexer != nullptr)
        reader_.readFrom(*lexer, lexer);
    else
        reader_.readFrom(stream, nullptr);
}

// --- the rules ---

// parse : ( bibcommand | comment )* EOF ;
void bibfileparser::parse() {
    for (;;) {
        switch (nextType()) {
        case ARROBAS:
            bibcommand();
            break;
        case COMMENT:
            comment();
            break;
        default:
            // Any type other than the two above ends up here, and the match throws unless it is
            // the end of input, so finishFile() runs only there.
            match(antlr::Token::EOF_TYPE);
            finishFile();
            return;
        }
    }
}

// comment : COMMENT ;
void bibfileparser::comment() {
    if (nextType() != COMMENT)
        mismatch(COMMENT);
    // The text may still lie in the lexer, which overwrites it at the next token, so it is added
    // before anything more is read.
    parsedFile->addToCurrentComment(next().text());
    consume();
}

// bibcommand : ARROBAS ;   (then the command, read by the command parser)
void bibfileparser::bibcommand() {
    match(ARROBAS);
    // No token may be looked at between the match and this call: the '@' is still unread, and the
    // top-level lexer would take it again and push the command lexer twice.
    readCommand();
}
