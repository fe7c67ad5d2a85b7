// The hand-written members of the generated value parser: the text stack that receives the
// parsed words, brace groups, and the cutting of words at the split word.
#include "valueparser.hpp"

#include "base.h"

#include <stdexcept>

using qenbib::Letter;
using qenbib::Text;
using qenbib::Word;

namespace {

// True for the bytes that the scanner reads as one LETTER token (a backslash alone included).
bool isLetterByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 2 && u != '\t' && u != '\n' && u != '\r' && u != ' ' && u != '{' && u != '}';
}

} // namespace

void valueparser::setSplitWord(std::string word) {
    splitWord_ = nullptr;
    splitContents_.clear();
    if (word.size() == 1 && isLetterByte(word[0])) {
        // The common case (","): the parse of one letter-set byte is one word of that character.
        splitText_.clear();
        splitText_.add(nullptr)->add(new qenbib::SingleLetter(word[0]));
    } else {
        try {
            splitText_.readFrom(word, "");
        } catch (const qenbib::parsing_error&) {
            splitText_.clear();
            throw std::invalid_argument(word + " is not a valid Text");
        }
    }
    if (splitText_.nbWords() > 1)
        throw std::invalid_argument(word + " is not a single word");
    if (splitText_.nbWords() == 0 || splitText_[0]->nbLetters() == 0)
        return;
    splitWord_ = splitText_[0];
    for (const Letter* l : splitWord_->letters())
        splitContents_.push_back(l->content(qenbib::ContentOptions{}));
}

void valueparser::openGroup(Word& w) {
    auto* group = new qenbib::PseudoLetter;
    w.add(group);
    texts_.push_back(group->text());
}

void valueparser::addWord(std::unique_ptr<Word> w) {
    Text& target = *texts_.back();
    const std::size_t m = splitContents_.size();
    std::vector<Letter*>& letters = w->letters_;
    const std::size_t n = letters.size();
    auto matchesAt = [&](std::size_t a) {
        for (std::size_t j = 0; j < m; ++j) {
            const Letter* l = letters[a + j];
            const std::string& s = splitContents_[j];
            // A character renders as itself, and every other letter as two bytes or more.
            if (s.size() == 1 ? !l->isTheSingle(s[0]) : l->content(qenbib::ContentOptions{}) != s)
                return false;
        }
        return true;
    };
    // Moves letters [from, to) of w into a new word of the target.
    auto moveOut = [&](std::size_t from, std::size_t to) {
        Word* piece = target.add(nullptr);
        piece->letters_.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            piece->letters_.push_back(letters[i]);
            letters[i] = nullptr;
        }
    };

    std::size_t start = 0;
    std::size_t a = 0;
    while (m > 0 && a + m <= n) {
        if (!matchesAt(a)) {
            ++a;
            continue;
        }
        if (a > start)
            moveOut(start, a);
        target.add(splitWord_->clone());
        a += m;
        start = a;
    }
    if (start == 0) {
        // Nothing matched: the word goes in whole.
        target.add(w.release());
        return;
    }
    if (start < n)
        moveOut(start, n);
    // What is left in w are the letters that matched the split word; moved slots are null.
}
