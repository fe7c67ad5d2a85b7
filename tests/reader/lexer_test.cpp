// The command lexer on its own: token types, texts, lines and columns, and the
// brace-starts-value mode; and the parsers read through the runtime's token buffer, as callers
// that never hand them the lexers get them.
#include "base.h"
#include "bibcommandlexer.hpp"
#include "bibcommandparser.hpp"
#include "bibdump.h"
#include "bibfilelexer.hpp"
#include "bibfileparser.hpp"
#include "bibreader.h"
#include "file.h"
#include "parsedbibfile.h"

#include <antlr/RecognitionException.hpp>

#include <antlr/TokenStreamSelector.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The reader's two lexers on `input`, as the reader sets them up: the selector holds the
// top-level lexer as "file" and the command lexer as "cmnd", and the top-level one is selected.
struct Lexers {
    explicit Lexers(const std::string& input)
        : stream(input), parsedFile(&file, &selector, Lax), fileLexer(stream),
          commandLexer(fileLexer.getInputState()) {
        selector.addInputStream(&fileLexer, "file");
        selector.addInputStream(&commandLexer, "cmnd");
        selector.select("file");
        fileLexer.parsedFile = &parsedFile;
        commandLexer.parsedFile = &parsedFile;
    }

    std::istringstream stream;
    qenbib::File file;
    antlr::TokenStreamSelector selector;
    ParsedBibFile parsedFile;
    bibfilelexer fileLexer;
    bibcommandlexer commandLexer;
};

// Lexes `input` with the command lexer as the reader sets it up, up to the end of input.
// Each token reads "NAME text line:column".
std::vector<std::string> lexCommand(const std::string& input, bool braceStartsValue) {
    Lexers lexers(input);
    antlr::TokenStreamSelector& selector = lexers.selector;
    bibcommandlexer& lexer = lexers.commandLexer;
    bibfilelexer& fileLexer = lexers.fileLexer;
    selector.push("cmnd");
    lexer.braceStartsValue = braceStartsValue;
    bibcommandparser names(selector);
    std::vector<std::string> tokens;
    for (;;) {
        antlr::RefToken token = lexer.nextToken();
        if (token->getType() == antlr::Token::EOF_TYPE)
            return tokens;
        tokens.push_back(std::string(names.getTokenName(token->getType())) + " " +
                         token->getText() + " " + std::to_string(token->getLine()) + ":" +
                         std::to_string(token->getColumn()));
        if (token->getType() == bibcommandparser::RBRACE ||
            token->getType() == bibcommandparser::RPARENTHESIS) {
            EXPECT_EQ(selector.getCurrentStream(), &fileLexer);
            EXPECT_FALSE(lexer.braceStartsValue);
            selector.push("cmnd");
        }
    }
}

struct LexCase {
    const char* input;
    bool braceStartsValue;
    std::vector<std::string> tokens;
};

} // namespace

TEST(CommandLexer, Tokens) {
    const LexCase cases[] = {
        {"@ARTICLE{", false, {"TYPE ARTICLE 1:1", "LBRACE { 1:9"}},
        {"@InProceedings(", true, {"TYPE InProceedings 1:1", "LPARENTHESIS ( 1:15"}},
        {"{Some {Nested} Title}", true, {"VALUE Some {Nested} Title 1:1"}},
        {"{Some}", false, {"LBRACE { 1:1", "NAME Some 1:2", "RBRACE } 1:6"}},
        {"{}", true, {"VALUE  1:1"}},
        {"\"\"", false, {"STRING  1:1"}},
        {"\"a {\"} b\"", false, {"STRING a {\"} b 1:1"}},
        {"\"a \\{ \\\\ b\"", false, {"STRING a \\{ \\\\ b 1:1"}},
        {"Key:2001-b.x+y'z", false, {"NAME Key:2001-b.x+y'z 1:1"}},
        {"2001a", false, {"NUMBER 2001 1:1", "NAME a 1:5"}},
        {"@string(", false, {"STRINGDEF @string 1:1", "LPARENTHESIS ( 1:8"}},
        {"@String{", false, {"STRINGDEF @String 1:1", "LBRACE { 1:8"}},
        // The keywords are whole words; types and names take BibTeX's identifier characters
        // and UTF-8.
        {"@stringx", false, {"TYPE stringx 1:1"}},
        {"@PREAMBLEs", false, {"TYPE PREAMBLEs 1:1"}},
        {"@string ", false, {"STRINGDEF @string 1:1"}},
        {"@ \r\n String{", false, {"STRINGDEF @String 1:1", "LBRACE { 2:8"}},
        {"@\tmisc\n{", false, {"TYPE misc 1:1", "LBRACE { 2:1"}},
        {"@FAKE-ENTRY{", false, {"TYPE FAKE-ENTRY 1:1", "LBRACE { 1:12"}},
        {"@B\xc3\xbc"
         "cher(",
         false,
         {"TYPE B\xc3\xbc"
          "cher 1:1",
          "LPARENTHESIS ( 1:9"}},
        {"G\xc3\xb6ttingen a/b@c!", false, {"NAME G\xc3\xb6ttingen 1:1", "NAME a/b@c! 1:12"}},
        // After an entry's opening delimiter comes its key, up to white space or ,{}()"#=.
        {"@misc{ DBLP:conf/chi/SmithM20,",
         false,
         {"TYPE misc 1:1", "LBRACE { 1:6", "NAME DBLP:conf/chi/SmithM20 1:8", "COMA , 1:30"}},
        {"@misc(10.1145/3313831.3376001)",
         false,
         {"TYPE misc 1:1", "LPARENTHESIS ( 1:6", "NAME 10.1145/3313831.3376001 1:7",
          "RPARENTHESIS ) 1:30"}},
        {"@misc{a%b=", false, {"TYPE misc 1:1", "LBRACE { 1:6", "NAME a%b 1:7", "EQUAL = 1:10"}},
        // Only there: after @string, and after the key, the name rules apply again.
        {"@string{2x",
         false,
         {"STRINGDEF @string 1:1", "LBRACE { 1:8", "NUMBER 2 1:9", "NAME x 1:10"}},
        {"@misc{k 2x",
         false,
         {"TYPE misc 1:1", "LBRACE { 1:6", "NAME k 1:7", "NUMBER 2 1:9", "NAME x 1:10"}},
        {"a # b = 12 , )",
         false,
         {"NAME a 1:1", "POUND # 1:3", "NAME b 1:5", "EQUAL = 1:7", "NUMBER 12 1:9", "COMA , 1:12",
          "RPARENTHESIS ) 1:14"}},
        // Line breaks: CR LF counts twice in a quoted value, once elsewhere.
        {"\"a\r\nb\" x", false, {"STRING a\r\nb 1:1", "NAME x 3:4"}},
        {"{a\r\nb} x", true, {"VALUE a\r\nb 1:1", "NAME x 2:4"}},
        {"\r\n x\n y", false, {"NAME x 2:2", "NAME y 3:2"}},
        {"\"a\\\nb\" x", false, {"STRING a\\\nb 1:1", "NAME x 2:4"}},
        // A tab moves to the next stop of eight columns.
        {"\tx \t y", false, {"NAME x 1:9", "NAME y 1:18"}},
        // Bytes above 127 are ordinary text inside values.
        {"{M\xfcller} \"\xe9t\xe9\"", true, {"VALUE M\xfcller 1:1", "STRING \xe9t\xe9 1:10"}},
        // A ')' inside a braced value is text.
        {"{a)b})", true, {"VALUE a)b 1:1", "RPARENTHESIS ) 1:6"}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(lexCommand(c.input, c.braceStartsValue), c.tokens);
    }
}

TEST(CommandLexer, TokenNameTable) {
    const char* const expected[] = {"<0>",
                                    "EOF",
                                    "<2>",
                                    "NULL_TREE_LOOKAHEAD",
                                    "STRINGDEF",
                                    "LPARENTHESIS",
                                    "EQUAL",
                                    "RPARENTHESIS",
                                    "LBRACE",
                                    "RBRACE",
                                    "PREAMBLE",
                                    "TYPE",
                                    "COMA",
                                    "POUND",
                                    "NAME",
                                    "STRING",
                                    "VALUE",
                                    "NUMBER",
                                    "ESC",
                                    "ESC_WITH_QUOTE",
                                    "STRING_INTERNAL_WITH_QUOTES",
                                    "STRING_INTERNAL",
                                    "VALUE_INTERNAL",
                                    "LBRACE_OR_VALUE",
                                    "WS",
                                    "STRINGDEF_OR_PREAMBLE_OR_TYPE"};
    antlr::TokenStreamSelector selector;
    bibcommandparser parser(selector);
    ASSERT_EQ(parser.getNumTokens(), 26);
    for (int type = 0; type < 26; ++type)
        EXPECT_STREQ(parser.getTokenName(type), expected[type]) << type;
    EXPECT_EQ(parser.getTokenName(26), nullptr);

    const char* const fileNames[] = {"<0>",
                                     "EOF",
                                     "<2>",
                                     "NULL_TREE_LOOKAHEAD",
                                     "COMMENT",
                                     "ARROBAS",
                                     "ARROBASCOMMENT",
                                     "ARROBAS_OR_COMMENT"};
    bibfileparser fileParser(selector);
    ASSERT_EQ(fileParser.getNumTokens(), 8);
    for (int type = 0; type < 8; ++type)
        EXPECT_STREQ(fileParser.getTokenName(type), fileNames[type]) << type;
    EXPECT_EQ(fileParser.getTokenName(8), nullptr);
}

namespace {

// Reads `input` with the parsers set up as the reader sets them up, but reading their tokens
// through the runtime's token buffer (no readTokensFrom): the whole file with the top-level
// parser, or one command with the command parser alone. Returns the dump of the File, or the
// message and place of the syntax error.
std::string readThroughTokenBuffer(const std::string& input, bool commandAlone) {
    Lexers lexers(input);
    ParsedBibFile& parsedFile = lexers.parsedFile;
    if (commandAlone)
        lexers.selector.push("cmnd"); // as the top-level lexer does at the command's '@'
    try {
        if (commandAlone) {
            bibcommandparser parser(lexers.selector);
            parser.parsedFile = &parsedFile;
            parser.parse();
        } else {
            bibfileparser parser(lexers.selector);
            parser.parsedFile = &parsedFile;
            parser.readFile();
        }
    } catch (const antlr::RecognitionException& e) {
        return e.getMessage() + " at " + std::to_string(e.getLine()) + ":" +
               std::to_string(e.getColumn());
    }
    return dumpFile(lexers.file);
}

// The same read by the reader itself, its parsers straight on the lexers.
std::string readStraight(const std::string& input) {
    std::istringstream stream(input);
    qenbib::File file;
    try {
        qenbib::readBibStream(file, stream, "", 2);
    } catch (const qenbib::parsing_error& e) {
        return std::string(e.what()) + " at " + std::to_string(e.line()) + ":" +
               std::to_string(e.column());
    }
    return dumpFile(file);
}

} // namespace

TEST(Parsers, ReadTheSameThroughTheTokenBuffer) {
    const std::string file = "% free text\n@string{j = \"Journal\"}\n@preamble{\"p\"}\n"
                             "@article{k1, author = {A and B}, journal = j # \" 2\",\n"
                             "  year = 2001,}\n@misc(k2)\n";
    EXPECT_EQ(readThroughTokenBuffer(file, false), readStraight(file));

    const std::string command = "@misc{k, title = {T} # x, year = 2001}";
    EXPECT_EQ(readThroughTokenBuffer(command, true), readStraight(command));

    // The errors are the runtime's, at the token where they occur (the whole file's columns
    // count the '@' of each command once more, as they always have).
    const std::string broken = "@misc{k, title = }";
    EXPECT_EQ(readThroughTokenBuffer(broken, true), "unexpected token: } at 1:18");
    EXPECT_EQ(readThroughTokenBuffer(broken, false), readStraight(broken));
}
