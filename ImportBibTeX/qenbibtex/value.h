// The text model of BibTeX field values: a Text is a sequence of Words, a Word a sequence of
// Letters, and a Letter is one character, a brace group holding a nested Text, or a backslash
// command. The model renders itself under content options, copies deeply and rewrites accent
// commands through a Dictionary.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qenbib {

namespace detail {
struct ModelAccess; // the parsers, which fill words and texts in place
}

/// Rendering flags, combined with `|`. The value 0 renders everything as written.
enum ContentOptions : unsigned {
    NoBraces = 1, ///< brace groups without their two braces
    NoTokens = 2, ///< backslash commands as the empty string
};

/// The union of two sets of rendering flags.
constexpr ContentOptions operator|(ContentOptions a, ContentOptions b) {
    return ContentOptions(unsigned(a) | unsigned(b));
}

class SingleLetter;
class PseudoLetter;
class TokenLetter;
class Text;

/// One letter of a word: a character, a brace group or a backslash command.
class Letter {
public:
    virtual ~Letter();
    /// A new letter of the same kind and content, owned by the caller; shares nothing with this.
    virtual Letter* clone() const = 0;
    /// The letter rendered under `o`.
    virtual std::string content(ContentOptions o) const = 0;
    /// True only for a character that is an ASCII letter (A-Z, a-z).
    virtual bool isSingle() const;
    /// True for a brace group.
    virtual bool isPseudo() const;
    /// True for a backslash command.
    virtual bool isToken() const;
    /// This letter as a character, or null when it is of another kind.
    virtual const SingleLetter* asSingle() const;
    /// This letter as a brace group, or null when it is of another kind.
    virtual const PseudoLetter* asPseudo() const;
    /// This letter as a backslash command, or null when it is of another kind.
    virtual const TokenLetter* asToken() const;
    /// True when this is the character `c`.
    virtual bool isTheSingle(char c) const;
    /// True when this is the command named `name` (byte for byte).
    virtual bool isTheToken(const std::string& name) const;

    /// True when `content(o)` equals `s` byte for byte.
    bool hasContent(const std::string& s, ContentOptions o) const;

protected:
    Letter() = default;
    Letter(const Letter&) = default;
    Letter& operator=(const Letter&) = default;
};

/// One character, any byte value, stored as read.
class SingleLetter : public Letter {
public:
    explicit SingleLetter(char c) : character_(c) {}
    char character() const { return character_; }

    SingleLetter* clone() const override;
    /// The one character, whatever `o`.
    std::string content(ContentOptions o) const override;
    bool isSingle() const override;
    const SingleLetter* asSingle() const override;
    bool isTheSingle(char c) const override;

private:
    char character_;
};

/// A backslash command; its name is kept without the backslash and with the case of the input.
class TokenLetter : public Letter {
public:
    explicit TokenLetter(const std::string& name) : token_(name) {}
    const std::string& token() const { return token_; }

    TokenLetter* clone() const override;
    /// "" under NoTokens, otherwise a backslash followed by the name.
    std::string content(ContentOptions o) const override;
    bool isToken() const override;
    const TokenLetter* asToken() const override;
    bool isTheToken(const std::string& name) const override;

private:
    std::string token_;
};

/// A sequence of letters; it owns them.
class Word {
public:
    Word() = default;
    /// A word holding clones of all of `other`'s letters, in order.
    Word(const Word& other);
    /// Replaces the letters by clones of `other`'s; assigning a word to itself changes nothing.
    Word& operator=(const Word& other);
    ~Word();

    /// Destroys the letters; the word is then empty.
    void clear();
    /// Appends `l` and takes ownership of it (also when appending fails); returns `l`.
    Letter* add(Letter* l);

    unsigned int nbLetters() const { return static_cast<unsigned int>(letters_.size()); }
    /// The i-th letter; `i` must be below nbLetters().
    Letter* operator[](unsigned int i) const { return letters_[i]; }
    const std::vector<Letter*>& letters() const { return letters_; }

    /// A new deep copy, owned by the caller.
    Word* clone() const;
    /// The letters rendered under `o`, concatenated.
    std::string content(ContentOptions o) const;
    /// True when `content(o)` equals `s`.
    bool hasContent(const std::string& s, ContentOptions o) const;
    /// True when at least one letter is a brace group.
    bool hasPseudoLetters() const;

private:
    friend struct detail::ModelAccess;
    std::vector<Letter*> letters_;
};

/// Replacement texts keyed by (command name, argument text), ordered byte-wise by the pair.
using Dictionary = std::map<std::pair<std::string, std::string>, std::string>;

/// A sequence of words; it owns them.
class Text {
public:
    Text() = default;
    /// A deep copy: new words holding clones of `other`'s letters.
    Text(const Text& other);
    /// Replaces the words by a deep copy of `other`'s; assigning a text to itself changes nothing.
    Text& operator=(const Text& other);
    ~Text();

    /// Destroys every word; the text is then empty.
    void clear();
    /// Appends `w` and takes ownership of it (also when appending fails); a null `w` appends a
    /// new empty word. Returns the appended word.
    Word* add(Word* w);

    unsigned int nbWords() const { return static_cast<unsigned int>(words_.size()); }
    /// The i-th word; `i` must be below nbWords().
    Word* operator[](unsigned int i) const { return words_[i]; }
    const std::vector<Word*>& words() const { return words_; }

    /// A new deep copy, owned by the caller.
    Text* clone() const;
    /// The words rendered under `o`, joined by single spaces.
    std::string content(ContentOptions o) const;
    /// True when `content(o)` equals `s`.
    bool hasContent(const std::string& s, ContentOptions o) const;

    /// Rewrites accent commands with their argument into the replacements found in `d`; a
    /// command without an entry is dropped, and brace groups are translated inside unless they
    /// end their word.
    void translate(const Dictionary& d);

    /// Replaces the content by the parse of `value`; when `splitWord` is not empty, every
    /// occurrence of it inside a word becomes a word of its own. Throws parsing_error for an
    /// invalid `value` (keeping the words complete before the error) and std::invalid_argument
    /// for a `splitWord` that is not one valid word.
    void readFrom(const std::string& value, const std::string& splitWord);

private:
    friend struct detail::ModelAccess;
    std::vector<Word*> words_;
};

/// A brace group: one letter holding a nested text, which it owns.
class PseudoLetter : public Letter {
public:
    /// A group with an empty text.
    PseudoLetter();
    /// A group holding a deep copy of `other`'s text.
    PseudoLetter(const PseudoLetter& other);
    PseudoLetter& operator=(const PseudoLetter&) = delete;
    ~PseudoLetter() override;

    PseudoLetter* clone() const override;
    /// The nested text rendered under `o`, in braces unless `o` holds NoBraces.
    std::string content(ContentOptions o) const override;
    bool isPseudo() const override;
    const PseudoLetter* asPseudo() const override;
    /// The nested text, never null; it may be filled in place.
    virtual Text* text() const;

private:
    std::unique_ptr<Text> text_;
};

/// The process-wide dictionary of LaTeX accent commands (57 entries), mapping a command and its
/// argument letter to the one ISO-8859-1 byte of the accented letter. Safe to call from any
/// thread, also for the first call.
const Dictionary& isoaccents();

} // namespace qenbib
