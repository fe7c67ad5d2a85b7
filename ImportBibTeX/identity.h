// Author labels and identity keys: the readable name of an author occurrence and the key that
// decides which occurrences are one author node.
#pragma once

#include <string>
#include <vector>

namespace importbibtex {

/// The readable UTF-8 label of an author: the first names joined by blanks, a blank, then the
/// last names `lastNames` (already joined by blanks). Without first names the label starts with
/// a blank.
std::string authorLabel(const std::vector<std::string>& firstNames, const std::string& lastNames);

/// The identity key of an author: the initials of the first names (only the first one for a
/// KoRVA member), each followed by ".", joined by blanks, then a blank and the last names, with
/// lower-case accented UTF-8 vowels folded to their plain letter. Two occurrences are one author
/// exactly when their keys are equal byte for byte.
std::string identityKey(const std::vector<std::string>& firstNames, const std::string& lastNames,
                        bool member);

/// The initial of a first name: its first character when that is a whole UTF-8 multi-byte
/// character, otherwise its first byte; empty for an empty name.
std::string initialOf(const std::string& name);

/// Replaces each two-byte UTF-8 lower-case letter U+00E0 to U+00FF that is an accented vowel
/// (or y) by its plain ASCII letter; every other byte stays.
void foldVowels(std::string& text);

} // namespace importbibtex
