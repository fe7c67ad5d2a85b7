// The actions of the command parser: the brace-starts-value mode, and storing entries, fields,
// macros and preamble parts.
#include "bibcommandparser.hpp"

#include "base.h"
#include "bibcommandlexer.hpp"
#include "file.h"

#include <antlr/TokenStreamSelector.hpp>

#include <iostream>

void bibcommandparser::setBraceStartsValue(bool startsValue) {
    bibcommandlexer* lexer = reader_.lexer();
    if (lexer == nullptr)
        lexer = dynamic_cast<bibcommandlexer*>(parsedFile->selector->getCurrentStream());
    if (lexer == nullptr) {
        std::cout << "cannot cast to bibcommandlexer" << std::endl;
        return;
    }
    lexer->braceStartsValue = startsValue;
}

// The parts of the values read before, and their texts' storage, serve again.
void bibcommandparser::addPart(qenbib::ValuePartType type, qenbib::Lookahead& token) {
    if (gathering_) {
        collector_.addPart(type, token.text());
        // The lexer need not keep the room of a huge text for the rest of the read.
        if (token.text().size() >= largePart && reader_.active())
            reader_.dropText(token);
        return;
    }
    if (partCount_ == parts_.size())
        parts_.push_back(Part{type, std::string()});
    Part& part = parts_[partCount_++];
    part.kind = type;
    if (token.text().size() >= largePart && reader_.active())
        reader_.takeText(token, part.text);
    else
        part.text = token.text();
}

void bibcommandparser::clearParts() {
    partCount_ = 0;
    partsMacroText_ = 0;
}

void bibcommandparser::beginEntry(const std::string& type, int line, std::string& key) {
    currentEntry = parsedFile->file->addEntry(type, std::move(key), line);
    collector_.begin(*currentEntry);
}

void bibcommandparser::endEntry() {
    collector_.finish();
    currentEntry->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}

void bibcommandparser::releaseLargeParts() {
    for (Part& part : parts_)
        if (part.text.capacity() >= largePart)
            std::string().swap(part.text);
}

const std::string& bibcommandparser::nameOfField(const std::string& name) {
    fieldName_ = collector_.name(name);
    return fieldName_->text;
}

void bibcommandparser::beginField(int line) {
    gathering_ = collector_.addField(fieldName_, line);
}

void bibcommandparser::dropField() {
    if (gathering_)
        collector_.dropLast();
    gathering_ = false;
}

// The first occurrence of a field wins. What a stored field takes from macros counts towards
// the limit of the read.
void bibcommandparser::storeField(const std::string& name, int line, int column) {
    const bool gathered = gathering_;
    gathering_ = false;
    if (gathered && partsMacroText_ > qenbib::maxFieldMacroText - parsedFile->fieldMacroText) {
        collector_.dropLast();
        throw qenbib::parsing_error(getFilename(), qenbib::fieldMacroTextMessage,
                                    static_cast<std::uint32_t>(line),
                                    static_cast<std::uint32_t>(column));
    }
    if (!gathered) {
        releaseLargeParts();
        parsedFile->issueWarning(qenbib::DiagnosticKind::RepeatedField,
                                 "multiple field " + name + " in " + currentEntry->key() +
                                     " -> extra ignored",
                                 getFilename(), static_cast<unsigned>(line));
        return;
    }
    parsedFile->fieldMacroText += partsMacroText_;
}

// A definition that the File refuses (its text too long) is an error at the @string.
void bibcommandparser::defineMacro(int line, int column, const std::string& name) {
    try {
        parsedFile->file->defineString(name, partsBegin(), partsEnd());
    } catch (const qenbib::parsing_error& e) {
        throw qenbib::parsing_error(getFilename(), e.what(), static_cast<std::uint32_t>(line),
                                    static_cast<std::uint32_t>(column));
    }
}

void bibcommandparser::storePreamble() {
    for (const Part* part = partsBegin(); part != partsEnd(); ++part)
        parsedFile->file->addToPreamble(*part, part == partsBegin());
}

// A macro reference is recorded whether or not the macro exists yet; an undefined one is
// worth a warning, since it expands to nothing.
void bibcommandparser::checkMacro(const std::string& text, int line) {
    if (const std::string* macro = parsedFile->file->findString(text))
        partsMacroText_ += macro->size();
    else
        parsedFile->issueWarning(qenbib::DiagnosticKind::UndefinedMacro,
                                 "string name \"" + text + "\" is undefined", getFilename(),
                                 static_cast<unsigned>(line));
}
