// Fuzz target: Text::readFrom on the bytes as a field value. Built twice: without a split word
// (fuzz_text), and with FUZZ_SPLIT_WORD (fuzz_text_split), where the first line of the input is
// the split word and the rest the value. A value may only fail with parsing_error, and a split
// word only with std::invalid_argument when it is not one valid word. A parsed text must copy,
// clone, render and translate.
#include "fuzz_check.h"

#include "base.h"
#include "value.h"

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
    try {
        text.readFrom(value, splitWord);
    } catch (const qenbib::parsing_error&) {
    } catch (const std::invalid_argument& e) {
        FUZZ_CHECK(!splitWord.empty() && !isOneWord(splitWord),
                   "invalid_argument for a valid split word: " + std::string(e.what()));
        return 0;
    }
    // The words complete before an error stay; they must be whole too.
    exercise(text);
    return 0;
}
