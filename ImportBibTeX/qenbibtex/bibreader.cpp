// The reading driver: two lexers on one input state, switched by a token-stream selector, and
// the top-level parser that starts a command parser at each command.
#include "bibreader.h"

#include "base.h"
#include "bibcommandlexer.hpp"
#include "bibfilelexer.hpp"
#include "bibfileparser.hpp"
#include "blockinputbuffer.h"
#include "file.h"
#include "parsedbibfile.h"

#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamException.hpp>
#include <antlr/TokenStreamSelector.hpp>

namespace qenbib {

namespace {

// Builds a whole read on the stack and runs it in one call; the functions after it differ in the
// sink, in `readOn` and in how they translate exceptions. Both lexers work on one input state, so
// whichever the selector picks goes on where the other stopped. All three `parsedFile` pointers
// must be set before readFile, which runs the read.
void parseBibStream(File& file, std::istream& input, const std::string& name, int level,
                    DiagnosticSink& diagnostics, bool readOn) {
    // Declared before `parsedFile`, which is given its address, and so destroyed after it.
    antlr::TokenStreamSelector selector;
    // Just the low two bits of `level` count here: 5 gives compliance 1, as 1 does.
    ParsedBibFile parsedFile(&file, &selector, Compliance(level & 3), diagnostics, readOn);
    BlockInputBuffer buffer(input, name);
    buffer.setReadProgress(&file.readProgress());
    bibfilelexer fileLexer(buffer);
    fileLexer.setFilename(name);
    bibcommandlexer commandLexer(fileLexer.getInputState());
    selector.addInputStream(&fileLexer, "file");
    selector.addInputStream(&commandLexer, "cmnd");
    selector.select("file");
    bibfileparser parser(selector);
    parser.setFilename(name);
    parser.readTokensFrom(selector);
    fileLexer.parsedFile = &parsedFile;
    commandLexer.parsedFile = &parsedFile;
    parser.parsedFile = &parsedFile;
    parser.readFile();
}

} // namespace

void readBibStream(File& file, std::istream& input, const std::string& name, int level,
                   DiagnosticSink& diagnostics) {
    try {
        parseBibStream(file, input, name, level, diagnostics, false);
    } catch (const antlr::RecognitionException& e) {
        throw parsing_error(name, e.getMessage(), static_cast<std::uint32_t>(e.getLine()),
                            static_cast<std::uint32_t>(e.getColumn()));
    } catch (const antlr::TokenStreamException& e) {
        throw parsing_error(e.toString());
    } catch (const parsing_error& e) {
        // Without this handler the catch-all below would take a parsing_error and replace its
        // message.
        throw parsing_error(e);
    } catch (...) {
        // Even std::bad_alloc or an exception of the sink ends up here and loses its own text.
        throw parsing_error("Unknown exception in readFromFile");
    }
}

void readBibStream(File& file, std::istream& input, const std::string& name, int level) {
    PrintingSink printing;
    readBibStream(file, input, name, level, printing);
}

// Syntax errors do not come this far; a character stream's failure is a read error.
void readBibStreamOn(File& file, std::istream& input, const std::string& name, int level,
                     DiagnosticSink& diagnostics) {
    try {
        // A parsing_error, such as that of a failed block read, passes through with its message
        // unchanged.
        parseBibStream(file, input, name, level, diagnostics, true);
    } catch (const antlr::TokenStreamException& e) {
        throw parsing_error("Cannot read file " + name + ": " + e.toString());
    }
}

} // namespace qenbib
