// The actions of the top-level parser: handing a command to a command parser, going on after a
// syntax error when the read does, and the comment text left at the end of the file.
#include "bibfileparser.hpp"

#include "base.h"
#include "bibcommandlexer.hpp"
#include "bibcommandparser.hpp"
#include "file.h"

#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>
#include <antlr/TokenStreamSelector.hpp>

#include <memory>

void bibfileparser::readCommand() {
    if (!command_)
        command_ = std::make_unique<bibcommandparser>(getInputState());
    bibcommandparser& command = *command_;
    command.parsedFile = parsedFile;
    command.currentEntry = nullptr;
    // This parser has matched the ARROBAS and looks no further, so no token waits for it; the
    // command lexer is the selector's stream until the command's closing token.
    antlr::TokenStream* stream = parsedFile->selector->getCurrentStream();
    if (stream != commandStream_) {
        commandStream_ = stream;
        commandLexer_ = dynamic_cast<bibcommandlexer*>(stream);
    }
    command.readTokensFrom(*stream, commandLexer_);
    if (commandLexer_ != nullptr)
        commandLexer_->beginCommand();
    // The errors of the grammar, of the lexer, and the lexer's own (brace depth, strict quote);
    // a read error or a lack of memory is no syntax error and ends the read.
    try {
        command.parse();
    } catch (const antlr::RecognitionException& e) {
        if (!parsedFile->readOn)
            throw;
        reportSyntaxError(e.getMessage(), e.getLine(), e.getColumn());
        recoverFromCommand(command);
    } catch (const antlr::TokenStreamRecognitionException& e) {
        if (!parsedFile->readOn)
            throw;
        reportSyntaxError(e.getMessage(), e.getLine(), e.getColumn());
        recoverFromCommand(command);
    } catch (const qenbib::parsing_error& e) {
        if (!parsedFile->readOn || e.isInline())
            throw;
        reportSyntaxError(e.what(), static_cast<int>(e.line()), static_cast<int>(e.column()));
        recoverFromCommand(command);
    }
    if (command.currentEntry != nullptr)
        parsedFile->file->entryCommandRead();
}

void bibfileparser::readFile() {
    for (;;) {
        try {
            parse();
            return;
        } catch (const antlr::TokenStreamRecognitionException& e) {
            // Only the top-level lexer's errors come this far: a character it does not take.
            if (!parsedFile->readOn)
                throw;
            reportSyntaxError(e.getMessage(), e.getLine(), e.getColumn());
            auto* lexer = dynamic_cast<qenbib::BibLexer*>(parsedFile->selector->getCurrentStream());
            if (lexer == nullptr)
                throw;
            lexer->skipTo('@');
        }
    }
}

void bibfileparser::reportSyntaxError(const std::string& message, int line, int column) {
    parsedFile->diagnostics.report({qenbib::Severity::Error, qenbib::DiagnosticKind::SyntaxError,
                                    getFilename(), static_cast<std::uint32_t>(line > 0 ? line : 0),
                                    static_cast<std::uint32_t>(column > 0 ? column : 0), message});
}

void bibfileparser::recoverFromCommand(bibcommandparser& command) {
    if (command.currentEntry != nullptr) {
        command.currentEntry->setComment(parsedFile->currentComment());
        parsedFile->clearCurrentComment();
    }
    if (parsedFile->selector->getCurrentStream() == commandStream_)
        parsedFile->selector->pop();
    if (commandLexer_ != nullptr)
        commandLexer_->resynchronise();
}

void bibfileparser::finishFile() {
    parsedFile->file->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}
