// The actions of the top-level parser: handing a command to a command parser, and the comment
// text left at the end of the file.
#include "bibfileparser.hpp"

#include "bibcommandparser.hpp"
#include "file.h"

void bibfileparser::readCommand() {
    bibcommandparser command(getInputState());
    command.parsedFile = parsedFile;
    command.parse();
}

void bibfileparser::finishFile() {
    parsedFile->file->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}
