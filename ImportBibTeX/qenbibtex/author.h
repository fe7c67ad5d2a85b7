// Author lists: the persons of an author or editor field, each split into the four parts of a
// BibTeX name (first names, von part, last names, junior part).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qenbib {

namespace detail {
struct AuthorParts; // author-list parsing, which fills the four lists in place
}

/// One person. Every string is one word of the field value as written: brace groups keep their
/// braces and commands their backslash.
class Author {
public:
    Author() = default;

    const std::vector<std::string>& first() const { return first_; }
    const std::vector<std::string>& von() const { return von_; }
    const std::vector<std::string>& jr() const { return jr_; }
    const std::vector<std::string>& last() const { return last_; }

    /// The strings of the list in order, with `sep` between consecutive strings; "" when empty.
    std::string firstJoin(const char* sep) const;
    std::string vonJoin(const char* sep) const;
    std::string jrJoin(const char* sep) const;
    std::string lastJoin(const char* sep) const;

    /// Appends one string to the list of that name.
    void pushFirst(const std::string& s) { first_.push_back(s); }
    void pushVon(const std::string& s) { von_.push_back(s); }
    void pushJr(const std::string& s) { jr_.push_back(s); }
    void pushLast(const std::string& s) { last_.push_back(s); }

private:
    friend struct detail::AuthorParts;
    std::vector<std::string> first_;
    std::vector<std::string> von_;
    std::vector<std::string> jr_;
    std::vector<std::string> last_;
};

/// How the case of a word is found, which tells the von part from the first and last names.
enum class WordCase {
    /// The first ASCII letter outside brace groups decides, in a command name too.
    OutsideBraces,
    /// As BibTeX finds it: a brace group at the start of the word that begins with a command (a
    /// special character such as {\'E} or {\O}) decides too, by its special letter (\O, \AA,
    /// \OE, \AE and \L are upper case, \o, \aa, \oe, \ae, \l, \ss, \i and \j lower
    /// case) or else by the first letter after its command. A letter written in UTF-8 decides by
    /// its Unicode case ("Émile" is upper case, as "{\'E}mile" is).
    BibTeX,
};

/// The persons of one field, in the order of the field, each of its four parts a run of words:
/// what AuthorList holds, kept as views of one buffer of the words as written instead of a
/// string per word. The views stay valid until the next readFrom().
class PersonList {
public:
    /// The words of one part, each as written (see Author).
    using Part = std::span<const std::string_view>;
    struct Person {
        Part first, von, jr, last;
    };

    /// Replaces the content by the persons of `value`, read and refused exactly as
    /// AuthorList::readFrom reads and refuses them. After an error, the list holds the persons
    /// that AuthorList would keep. Reading into the same list again reuses its buffers.
    void readFrom(const char* value, WordCase wordCase = WordCase::OutsideBraces);
    /// The same for the value `value`, which ends at its first NUL byte if it has one.
    void readFrom(std::string_view value, WordCase wordCase = WordCase::OutsideBraces);

    std::size_t size() const { return persons_.size(); }
    bool empty() const { return persons_.empty(); }
    const Person& operator[](std::size_t i) const { return persons_[i]; }

private:
    friend struct detail::AuthorParts;
    std::string renderings_;              // the words, end to end
    std::vector<std::string_view> views_; // each word in renderings_
    std::vector<Person> persons_;
};

/// The persons of one field, in the order of the field.
class AuthorList : public std::vector<Author> {
public:
    /// Replaces the content by the persons of `value`: persons are separated by the word "and"
    /// in any letter case, at the top level with white space on both sides (as BibTeX finds it:
    /// never the first or last word, nor one touching a comma; no empty person comes of two in a
    /// row), and written "First von Last", "von Last, First" or "von Last, Jr, First". Throws
    /// parsing_error when `value` is not a valid field value (the list is then empty) or when a
    /// person has more than two commas (the persons before it stay in the list). Reading into
    /// the same list again reuses the storage of its persons. `wordCase` chooses how the case
    /// of a word is found.
    void readFrom(const char* value, WordCase wordCase = WordCase::OutsideBraces);

private:
    friend struct detail::AuthorParts;
    // Persons of earlier readings beyond the current count, kept for their storage.
    std::vector<Author> spare_;
};

} // namespace qenbib
