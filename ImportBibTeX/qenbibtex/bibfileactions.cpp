// The actions of the top-level parser: handing a command to a command parser, and the comment
// text left at the end of the file.
#include "bibfileparser.hpp"

#include "bibcommandlexer.hpp"
#include "bibcommandparser.hpp"
#include "file.h"

#include <antlr/TokenStreamSelector.hpp>

const std::string& bibfileparser::textOf(const antlr::RefToken& token) {
    return qenbib::tokenText(token, spareText_);
}

void bibfileparser::readTokensFrom(antlr::TokenStream& stream) {
    direct_.readFrom(stream);
}

int bibfileparser::LA(unsigned int i) {
    return direct_.LA(*this, i);
}

antlr::RefToken bibfileparser::LT(unsigned int i) {
    return direct_.LT(*this, i);
}

void bibfileparser::consume() {
    direct_.consume(*this);
}

void bibfileparser::readCommand() {
    bibcommandparser command(getInputState());
    command.parsedFile = parsedFile;
    // This parser has matched the ARROBAS and looks no further, so no token waits for it; the
    // command lexer is the selector's stream until the command's closing token.
    antlr::TokenStream* stream = parsedFile->selector->getCurrentStream();
    if (stream != commandStream_) {
        commandStream_ = stream;
        commandLexer_ = dynamic_cast<bibcommandlexer*>(stream);
    }
    command.readTokensFrom(*stream, commandLexer_);
    command.parse();
}

void bibfileparser::finishFile() {
    parsedFile->file->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}
