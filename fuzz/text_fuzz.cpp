// Fuzz target: Text::readFrom on the bytes as a field value. Built twice: without a split word
// (fuzz_text), and with FUZZ_SPLIT_WORD (fuzz_text_split), where the first line of the input is
// the split word and the rest the value. A value may only fail with parsing_error, and a split
// word only with std::invalid_argument when it is not one valid word. readFrom (the direct
// scanner for valid values) must give the same words, letters and errors as the generated
// grammar alone, and the scanner must reject exactly the values that the grammar rejects. A
// parsed text must copy, clone, render and translate.
#include "fuzz_check.h"

#include "base.h"
#include "value.h"
#include "valuescanner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

volatile std::size_t sink;

// Whether `word` parses, without a split word, into exactly one word.
bool isOneWord(const std::string& word) {
    qenbib::Text t;
    try {
        t.readFrom(word, "");
    } catch (const qenbib::parsing_error&) {
        return false;
    }
    return t.nbWords() == 1;
}

// The structure of a text, every letter with its kind: s<byte>, t<name>NUL, p(...), words
// ended by '|'.
void describe(const qenbib::Text& t, std::string& out) {
    for (const qenbib::Word* w : t.words()) {
        for (const qenbib::Letter* l : w->letters()) {
            if (const qenbib::SingleLetter* c = l->asSingle()) {
                out += 's';
                out += c->character();
            } else if (const qenbib::TokenLetter* k = l->asToken()) {
                out += 't' + k->token() + '\0';
            } else if (const qenbib::PseudoLetter* p = l->asPseudo()) {
                out += "p(";
                describe(*p->text(), out);
                out += ')';
            } else {
                out += '?';
            }
        }
        out += '|';
    }
}

std::string describe(const qenbib::Text& t) {
    std::string out;
    describe(t, out);
    return out;
}

// What reading gave: the structure of the text, and the kind and message of the error.
struct Outcome {
    std::string structure;
    std::string error;
    bool invalidArgument = false;
    bool operator==(const Outcome&) const = default;
    std::string text() const { return structure + "\n" + error; }
};

template <class Read> Outcome outcome(qenbib::Text& text, Read read) {
    Outcome o;
    try {
        read();
    } catch (const qenbib::parsing_error& e) {
        o.error = std::string("parsing_error ") + e.what();
    } catch (const std::invalid_argument& e) {
        o.error = std::string("invalid_argument ") + e.what();
        o.invalidArgument = true;
    }
    o.structure = describe(text);
    return o;
}

void exercise(const qenbib::Text& text) {
    const std::string rendered = text.content(qenbib::ContentOptions{});
    const qenbib::Text copy(text);
    FUZZ_CHECK(copy.content(qenbib::ContentOptions{}) == rendered, "copy renders differently");
    std::unique_ptr<qenbib::Text> clone(text.clone());
    FUZZ_CHECK(clone->content(qenbib::ContentOptions{}) == rendered, "clone renders differently");
    std::size_t total = rendered.size();
    total += text.content(qenbib::NoBraces | qenbib::NoTokens).size();
    clone->translate(qenbib::isoaccents());
    total += clone->content(qenbib::NoBraces).size();
    sink = total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    std::string splitWord;
#ifdef FUZZ_SPLIT_WORD
    const std::size_t newline = value.find('\n');
    if (newline == std::string::npos)
        return 0;
    splitWord = value.substr(0, newline);
    value.erase(0, newline + 1);
#endif
    qenbib::Text text;
    const Outcome read = outcome(text, [&] { text.readFrom(value, splitWord); });
    qenbib::Text byGrammar;
    const Outcome grammar = outcome(
        byGrammar, [&] { qenbib::detail::readTextWithGrammar(byGrammar, value, splitWord); });
    FUZZ_CHECK(read == grammar,
               "readFrom gave\n" + read.text() + "\nthe grammar gave\n" + grammar.text());
    if (read.invalidArgument) {
        FUZZ_CHECK(!splitWord.empty() && !isOneWord(splitWord),
                   "invalid_argument for a valid split word: " + read.error);
        return 0;
    }
    if (read.error.empty() && !value.empty()) {
        // The scanner accepts every value that the grammar accepts.
        qenbib::Text scanned;
        FUZZ_CHECK(qenbib::detail::scanText(scanned, value, splitWord),
                   "the scanner rejects a valid value");
    }
    // The words complete before an error stay; they must be whole too.
    exercise(text);
    return 0;
}
