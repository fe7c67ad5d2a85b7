// The actions of the command parser: the brace-starts-value mode, and storing entries, fields,
// macros and preamble parts.
#include "bibcommandparser.hpp"

#include "base.h"
#include "bibcommandlexer.hpp"
#include "file.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/TokenStreamSelector.hpp>

#include <iostream>

const std::string& bibcommandparser::textOf(const antlr::RefToken& token) {
    return qenbib::tokenText(token, spareText_);
}

void bibcommandparser::readTokensFrom(antlr::TokenStream& stream, bibcommandlexer* lexer) {
    direct_.readFrom(stream, lexer);
    directStream_ = &stream;
    directLexer_ = lexer;
}

int bibcommandparser::LA(unsigned int i) {
    return direct_.LA(*this, i);
}

antlr::RefToken bibcommandparser::LT(unsigned int i) {
    return direct_.LT(*this, i);
}

void bibcommandparser::consume() {
    direct_.consume(*this);
}

// The runtime's match, on the direct tokens.
void bibcommandparser::match(int type) {
    if (!direct_.active() || antlr::DEBUG_PARSER) {
        LLkParser::match(type);
        return;
    }
    if (direct_.type(1) != type)
        throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), direct_.token(1),
                                              type, false, getFilename());
    direct_.consume();
}

void bibcommandparser::setBraceStartsValue(bool startsValue) {
    antlr::TokenStream* stream = parsedFile->selector->getCurrentStream();
    auto* lexer = stream == directStream_ ? directLexer_ : dynamic_cast<bibcommandlexer*>(stream);
    if (lexer == nullptr) {
        std::cout << "cannot cast to bibcommandlexer" << std::endl;
        return;
    }
    lexer->braceStartsValue = startsValue;
}

// The list nodes of the values read before, and their contents' storage, serve again.
void bibcommandparser::addPart(qenbib::ValuePartType type, const std::string& content) {
    if (spareParts_.empty()) {
        parts.emplace_back(type, content);
        return;
    }
    parts.splice(parts.end(), spareParts_, spareParts_.begin());
    parts.back().assign(type, content);
}

void bibcommandparser::clearParts() {
    spareParts_.splice(spareParts_.end(), parts);
    partsMacroText_ = 0;
}

void bibcommandparser::beginEntry(const antlr::RefToken& type, const std::string& key) {
    currentEntry = parsedFile->file->addEntry(qenbib::Entry(textOf(type), key, type->getLine()));
}

void bibcommandparser::endEntry() {
    currentEntry->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}

// The first occurrence of a field wins. What a stored field takes from macros counts towards
// the limit of the read.
void bibcommandparser::storeField(const std::string& name, const antlr::RefToken& equal) {
    const int line = equal->getLine();
    if (partsMacroText_ > qenbib::maxFieldMacroText - parsedFile->fieldMacroText &&
        !currentEntry->hasField(qenbib::lowerCased(name)))
        throw qenbib::parsing_error(getFilename(), qenbib::fieldMacroTextMessage,
                                    static_cast<std::uint32_t>(line),
                                    static_cast<std::uint32_t>(equal->getColumn()));
    if (!currentEntry->addFieldIfAbsent(name, line, parts.begin(), parts.end())) {
        parsedFile->issueWarning(qenbib::DiagnosticKind::RepeatedField,
                                 "multiple field " + name + " in " + currentEntry->key() +
                                     " -> extra ignored",
                                 getFilename(), static_cast<unsigned>(line));
        return;
    }
    parsedFile->fieldMacroText += partsMacroText_;
}

// A definition that the File refuses (its text too long) is an error at the @string.
void bibcommandparser::defineMacro(const antlr::RefToken& command, const std::string& name) {
    try {
        parsedFile->file->defineString(name, parts.begin(), parts.end());
    } catch (const qenbib::parsing_error& e) {
        throw qenbib::parsing_error(getFilename(), e.what(),
                                    static_cast<std::uint32_t>(command->getLine()),
                                    static_cast<std::uint32_t>(command->getColumn()));
    }
}

void bibcommandparser::storePreamble() {
    bool first = true;
    for (const qenbib::ValuePart& part : parts) {
        parsedFile->file->addToPreamble(part, first);
        first = false;
    }
}

// A macro reference is recorded whether or not the macro exists yet; an undefined one is
// worth a warning, since it expands to nothing.
void bibcommandparser::checkMacro(const antlr::RefToken& name) {
    const std::string& text = textOf(name);
    if (const std::string* macro = parsedFile->file->findString(text))
        partsMacroText_ += macro->size();
    else
        parsedFile->issueWarning(qenbib::DiagnosticKind::UndefinedMacro,
                                 "string name \"" + text + "\" is undefined", getFilename(),
                                 static_cast<unsigned>(name->getLine()));
}
