// The actions of the top-level parser: handing a command to a command parser, and the comment
// text left at the end of the file.
#include "bibfileparser.hpp"

#include "bibcommandparser.hpp"
#include "biblexer.h"
#include "file.h"

const std::string& bibfileparser::textOf(const antlr::RefToken& token) {
    return qenbib::tokenText(token, spareText_);
}

void bibfileparser::readCommand() {
    bibcommandparser command(getInputState());
    command.parsedFile = parsedFile;
    command.parse();
}

void bibfileparser::finishFile() {
    parsedFile->file->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}
