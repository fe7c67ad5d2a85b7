// The actions of the command lexer and parser: the end of a command, the quote compliance
// check, the brace-starts-value mode, and storing entries, fields, macros and preamble parts.
#include "bibcommandparser.hpp"

#include "base.h"
#include "bibcommandlexer.hpp"
#include "file.h"

#include <antlr/TokenStreamSelector.hpp>

#include <iostream>

namespace {

const char* const strictQuoteMessage =
    "BibTeX compliance does not allow escaped double quotes (\\\") in double quoted field values "
    "(field = \"a value\"). Use braces instead (field = {a \" in value} or field=\" a {\"} in "
    "value\")";
const char* const warnQuoteMessage =
    "Strict BibTeX would not accept escaped double quotes in double quoted field values";

} // namespace

void bibcommandlexer::closeCommand() {
    braceStartsValue = false;
    parsedFile->selector->pop();
}

void bibcommandlexer::checkQuoteCompliance() {
    switch (parsedFile->quoteCompliance) {
    case Strict:
        throw qenbib::parsing_error(getFilename(), strictQuoteMessage,
                                    static_cast<std::uint32_t>(getLine()),
                                    static_cast<std::uint32_t>(getColumn()));
    case Warn:
        parsedFile->issueWarning(warnQuoteMessage, getFilename(), static_cast<unsigned>(getLine()));
        break;
    default:
        break;
    }
}

std::string bibcommandlexer::braceContent(const antlr::RefToken& value) {
    const std::string& text = value->getText();
    return text.substr(1, text.size() - 2);
}

void bibcommandparser::setBraceStartsValue(bool startsValue) {
    auto* lexer = dynamic_cast<bibcommandlexer*>(parsedFile->selector->getCurrentStream());
    if (lexer == nullptr) {
        std::cout << "cannot cast to bibcommandlexer" << std::endl;
        return;
    }
    lexer->braceStartsValue = startsValue;
}

void bibcommandparser::addPart(qenbib::ValuePartType type, const std::string& content) {
    parts.emplace_back(type, content);
}

void bibcommandparser::beginEntry(const antlr::RefToken& type, const std::string& key) {
    currentEntry = parsedFile->file->addEntry(qenbib::Entry(type->getText(), key, type->getLine()));
}

void bibcommandparser::endEntry() {
    currentEntry->setComment(parsedFile->currentComment());
    parsedFile->clearCurrentComment();
}

void bibcommandparser::storeField(const std::string& name, int line) {
    if (currentEntry->field(qenbib::lowerCased(name)).isMissing())
        currentEntry->addField(name, line).append(parts.begin(), parts.end(), -1);
    else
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
    const std::string& text = name->getText();
    if (parsedFile->file->strings().count(text) == 0)
        parsedFile->issueWarning("string name \"" + text + "\" is undefined", getFilename(),
                                 static_cast<unsigned>(name->getLine()));
}
