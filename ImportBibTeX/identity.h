// Author labels and identity keys: the readable name of an author occurrence and the key that
// decides which occurrences are one author node.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace importbibtex {

/// The words of a part of a name, each as written.
using Words = std::span<const std::string_view>;

/// The readable UTF-8 label of an author: the first names joined by blanks, a blank, then the
/// last names `lastNames` (already joined by blanks). Without first names the label starts with
/// a blank.
std::string authorLabel(const std::vector<std::string>& firstNames, std::string_view lastNames);
/// The label before it is made UTF-8, written into `text` (which it replaces), so that a caller
/// can reuse one buffer for every author: forceUtf8String of it is the label. As forceUtf8String
/// changes no ASCII byte and makes no other byte ASCII, the label equals an ASCII text exactly
/// when this text does.
void writeLabelText(std::string& text, Words firstNames, std::string_view lastNames);

/// The identity key of an author: the initials of the first names (only the first one for a
/// KoRVA member), each followed by ".", joined by blanks, then a blank and the last names, with
/// lower-case accented UTF-8 vowels folded to their plain letter. Two occurrences are one author
/// exactly when their keys are equal byte for byte.
std::string identityKey(const std::vector<std::string>& firstNames, std::string_view lastNames,
                        bool member);
/// The same key, written into `key` (which it replaces).
void writeIdentityKey(std::string& key, Words firstNames, std::string_view lastNames, bool member);
/// The same key, written at the front of `buffer`, which grows as needed and is never made
/// shorter, so that writing key after key into it seldom resizes it: the key is the view
/// returned, valid until `buffer` changes.
std::string_view writeIdentityKeyInto(std::string& buffer, Words firstNames,
                                      std::string_view lastNames, bool member);

/// `words` joined by single blanks, written into `text` (which it replaces): what
/// Author::lastJoin(" ") gives, without a new string.
void writeJoined(std::string& text, Words words);

/// The initial of a first name: its first character when that is a whole UTF-8 multi-byte
/// character, otherwise its first byte; empty for an empty name.
std::string_view initialOf(std::string_view name);

/// An author's name as people read it: its parts made UTF-8 (forceUtf8String) and decoded from
/// LaTeX (decodeLatex), words joined by blanks. A comma inside braces, which the author-list
/// reader writes as a word of its own, is joined to the word before it again ("{Adobe Systems,
/// Inc.}" is "Adobe Systems, Inc.").
class ReadableName {
public:
    /// Reads the four parts of one author, each a list of words as written. A suffix written
    /// after the last name without the comma that BibTeX needs before it ("Guy L. Steele Jr.",
    /// as DBLP writes it, where BibTeX's rule makes "Jr." the last name) is read as the junior
    /// part; DBLP's four-digit number that tells apart people of one name ("Wei Wang 0001") is
    /// read as a part of its own, which the label ends with and the key keeps.
    void read(Words first, Words von, Words last, Words jr);
    void read(const std::vector<std::string>& first, const std::vector<std::string>& von,
              const std::vector<std::string>& last, const std::vector<std::string>& jr);

    /// The first names.
    const std::string& first() const { return first_; }
    /// The von part and the last names.
    const std::string& last() const { return last_; }
    /// The junior part.
    const std::string& jr() const { return jr_; }
    /// DBLP's number of the person among those of the same name, or empty.
    const std::string& homonym() const { return homonym_; }

    /// The label, written into `label`: the first names, the von part, the last names, the
    /// junior part and the homonym number, joined by blanks; the parts that are empty leave no
    /// blank.
    void writeLabel(std::string& label) const;
    /// The identity key, written into `key`: the recipe of writeIdentityKey on the decoded first
    /// names (words at blanks) and the von part with the last names, in which the particles
    /// before the last word ("Van", "der", "De", "La" ...) are written in lower case, then a
    /// blank and the homonym number when there is one, folded by foldDiacritics.
    void writeIdentityKey(std::string& key, bool member) const;
    /// The number of characters of the first names: of two forms of one author, the one with
    /// more is the more complete.
    std::size_t firstLength() const;

private:
    // Decodes `text` (which may be raw_) into `part`.
    void decode(std::string_view text, std::string& part);
    // Decodes `words` joined by blanks into `part`.
    void decodeWords(Words words, std::string& part);

    std::string first_, last_, jr_, homonym_;
    std::string raw_; // the words of a part, joined, before decoding
};

/// Replaces every Latin letter with a diacritic, upper or lower case, by its base letter
/// ("Müller" becomes "Muller", "Łódź" "Lodz"): the letters that Unicode decomposes into an
/// ASCII letter and combining marks, and the letters with a stroke (ø, ł, đ, ħ, ŧ and their
/// capitals, and the dotless ı), in the Latin blocks U+0080 to U+024F and U+1E00 to U+1EFF. A
/// combining mark after a letter so folded goes too; every other character, and a byte that is
/// not UTF-8, stays.
void foldDiacritics(std::string& text);

/// Replaces each two-byte UTF-8 lower-case letter U+00E0 to U+00FF that is an accented vowel
/// (or y) by its plain ASCII letter; every other byte stays.
void foldVowels(std::string& text);
/// The same on the `size` bytes at `text`, in place; returns their new number.
std::size_t foldVowelsIn(char* text, std::size_t size);

} // namespace importbibtex
