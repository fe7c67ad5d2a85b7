// Private helpers of the value grammar: the cutting of words at a split word (shared by the
// generated valueparser and the direct scanner), the direct scanner, which reads a field value
// byte by byte into the same Text that valuelexer and valueparser build, or straight into the
// top-level words of an author list, and the generated-grammar path that reports the errors.
#pragma once

#include "author.h"
#include "value.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qenbib {

namespace detail {

/// Access to the containers of the text model for the code that fills them in place.
struct ModelAccess {
    static std::vector<Letter*>& letters(Word& w) { return w.letters_; }
    static std::vector<Word*>& words(Text& t) { return t.words_; }
};

/// A split word and the cutting of words at it.
class WordSplitter {
public:
    WordSplitter() = default;
    // word_ points into text_, so a copy would point into its source.
    WordSplitter(const WordSplitter&) = delete;
    WordSplitter& operator=(const WordSplitter&) = delete;

    /// Sets the split word to the parse of `word`; an empty `word` sets none. Throws
    /// std::invalid_argument ("<word> is not a valid Text", "<word> is not a single word") when
    /// `word` is not one valid word; no split word is set then.
    void set(const std::string& word);
    /// The character when the split word is one character letter, otherwise -1.
    int singleCharacter() const;
    /// Appends `w` to `target`, cut at every occurrence of the split word: the pieces between
    /// occurrences are new words made of w's letters, each occurrence a copy of the split word.
    void addTo(Text& target, std::unique_ptr<Word> w) const;

private:
    Text text_;
    const Word* word_ = nullptr; // the split word, the only word of text_; null when none is set
    std::vector<std::string> contents_; // the rendering of each of its letters
};

/// Fills the empty `text` with the words of `value` cut at `splitWord`, exactly as the value
/// grammar does, and returns true; returns false, with some words in `text`, when `value` is not
/// a valid field value. Throws what WordSplitter::set throws for `splitWord`.
bool scanText(Text& text, std::string_view value, const std::string& splitWord);

/// Text::readFrom done by the generated valuelexer and valueparser.
void readTextWithGrammar(Text& text, const std::string& value, const std::string& splitWord);

/// One top-level word of an author field, read with the split word ",".
struct AuthorWord {
    std::size_t begin; ///< where its rendering under options 0 starts in the rendering buffer
    std::size_t size;  ///< the length of that rendering
    int letterCase;    ///< 0 lower case, 1 upper case, 2 no case (see caseOf in author.cpp)
    /// Nothing touches the word on its left: it starts the value or follows white space (a
    /// comma cut out of a word touches its pieces, and they touch it).
    bool blankBefore;
};

/// Appends the renderings of the top-level words of `value` (read with the split word ",") to
/// `renderings` and the words to `words`, and returns true; returns false when `value` is not a
/// valid field value. The words' renderings lie in what is appended to `renderings`, in order,
/// with other bytes between them.
bool scanAuthorWords(std::string_view value, std::string& renderings,
                     std::vector<AuthorWord>& words);

/// AuthorList::readFrom done over a Text that the generated grammar builds.
void readAuthorsWithGrammar(AuthorList& list, const char* value,
                            WordCase wordCase = WordCase::OutsideBraces);
/// PersonList::readFrom done the same way.
void readPersonsWithGrammar(PersonList& list, const char* value,
                            WordCase wordCase = WordCase::OutsideBraces);

} // namespace detail
} // namespace qenbib
