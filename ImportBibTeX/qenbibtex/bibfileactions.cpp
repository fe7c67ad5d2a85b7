// The actions of the top-level parser: handing a command to a command parser, and the comment
// text left at the end of the file.
#include "bibfileparser.hpp"

#include "bibcommandparser.hpp"
#include "biblexer.h"
#include "file.h"

#include <antlr/TokenStreamSelector.hpp>

const std::string& bibfileparser::textOf(const antlr::RefToken& token) {
    return qenbib::tokenText(token, spareText_);
}

void bibfileparser::readCommand() {
    bibcommandparser command(getInputState());
    command.parsedFile = parsedFile;
    // This parser has matched the ARROBAS and looks no further, so no token waits in the
    // buffer; the command lexer is the selector's stream until the command's closing token.
    command.readTokensFrom(*parsedFile->selector->getCurrentStream());
    command.parse();
}

void bibfileparser::finishFile() {
    parsedFile->file->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}
