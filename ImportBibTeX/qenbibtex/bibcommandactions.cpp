// The actions of the command parser: the brace-starts-value mode, and storing entries, fields,
// macros and preamble parts.
#include "bibcommandparser.hpp"

#include "bibcommandlexer.hpp"
#include "file.h"

#include <antlr/TokenStreamSelector.hpp>

#include <iostream>
#include <stdexcept>

const std::string& bibcommandparser::textOf(const antlr::RefToken& token) {
    return qenbib::tokenText(token, spareText_);
}

void bibcommandparser::readTokensFrom(antlr::TokenStream& stream) {
    direct_ = &stream;
    directLexer_ = dynamic_cast<bibcommandlexer*>(&stream);
}

// Tokens are read only when a rule asks for them, as through the token buffer.
void bibcommandparser::fetch(unsigned int count) {
    if (count > 2)
        throw std::out_of_range("bibcommandparser looks at most two tokens ahead");
    for (; waitingCount_ < count; ++waitingCount_) {
        unsigned int slot = (firstWaiting_ + waitingCount_) & 1;
        if (directLexer_ != nullptr) {
            waiting_[slot] = directLexer_->nextToken();
            waitingTypes_[slot] = directLexer_->lastTokenType();
        } else {
            waiting_[slot] = direct_->nextToken();
            waitingTypes_[slot] = waiting_[slot]->getType();
        }
    }
}

// The grammar looks at most two tokens ahead.
int bibcommandparser::LA(unsigned int i) {
    if (direct_ == nullptr)
        return LLkParser::LA(i);
    if (waitingCount_ < i)
        fetch(i);
    return waitingTypes_[(firstWaiting_ + i - 1) & 1];
}

antlr::RefToken bibcommandparser::LT(unsigned int i) {
    if (direct_ == nullptr)
        return LLkParser::LT(i);
    if (waitingCount_ < i)
        fetch(i);
    return waiting_[(firstWaiting_ + i - 1) & 1];
}

// A consumed token stays in its slot until a later one takes its place.
void bibcommandparser::consume() {
    if (direct_ == nullptr) {
        LLkParser::consume();
        return;
    }
    if (waitingCount_ == 0) // as the token buffer, which drops only what it holds
        return;
    firstWaiting_ ^= 1;
    --waitingCount_;
}

void bibcommandparser::setBraceStartsValue(bool startsValue) {
    auto* lexer = dynamic_cast<bibcommandlexer*>(parsedFile->selector->getCurrentStream());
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
}

void bibcommandparser::beginEntry(const antlr::RefToken& type, const std::string& key) {
    currentEntry = parsedFile->file->addEntry(qenbib::Entry(textOf(type), key, type->getLine()));
}

void bibcommandparser::endEntry() {
    currentEntry->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}

// The first occurrence of a field wins.
void bibcommandparser::storeField(const std::string& name, int line) {
    if (!currentEntry->addFieldIfAbsent(name, line, parts.begin(), parts.end()))
        parsedFile->issueWarning("multiple field " + name + " in " + currentEntry->key() +
                                     " -> extra ignored",
                                 getFilename(), static_cast<unsigned>(line));
}

void bibcommandparser::defineMacro(const std::string& name) {
    parsedFile->file->defineString(name, parts.begin(), parts.end());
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
    if (parsedFile->file->strings().count(text) == 0)
        parsedFile->issueWarning("string name \"" + text + "\" is undefined", getFilename(),
                                 static_cast<unsigned>(name->getLine()));
}
