// decodeLatex: the text that the LaTeX markup of a BibTeX field value prints, as UTF-8, for
// labels and field values people read.
#pragma once

#include <string>
#include <string_view>

namespace importbibtex {

/// Writes into `out` (replacing its content) what `text` prints, in UTF-8 and Unicode
/// normalisation form C:
/// - an accent command puts its accent on the next character, in every spelling: `\"u`,
///   `\"{u}`, `{\"u}`, `{\"{u}}`, `\" u`; the accents are \' \` \^ \" \~ \= \. \u \v \H \c \k \r
///   \d \b \t, on any letter (`\v{r}` is "ř", `\'\i` is "í");
/// - the special letters \ss \o \O \l \L \aa \AA \ae \AE \oe \OE \i \j (and \dh \th \ng \dj
///   with their capitals) are their letter, a few symbol commands (\textendash, \copyright,
///   \alpha ...) their symbol and the logos \LaTeXe \AmS \MF \MP \eTeX their name;
/// - `\&`, `\%`, `\$`, `\#`, `\_`, `\{`, `\}` are their character; `~`, `\ `, `\,` and `\\` a
///   blank; `--` is "–", `---` is "—", two back quotes "“" and two quotes "”";
/// - font switches (\em, \bf ...) and \relax, \protect, \/, \- print nothing, \noopsort and
///   \href drop their (first) argument, \kern and \raise their length, and \url and \path print
///   their argument as written;
/// - any other command prints its argument when a brace group follows it (`\acro{TUG}` is
///   "TUG"), else its name (`\TeX` is "TeX");
/// - braces and the `$` of mathematics are removed; runs of blanks become one blank, and blanks
///   at both ends go.
/// Bytes outside ASCII are copied as they are: a byte that starts no UTF-8 character stays, and
/// the text around it is normalised. Never fails; nesting of any depth is read without
/// recursion.
void decodeLatex(std::string_view text, std::string& out);

/// The same, as a new string.
std::string decodeLatex(std::string_view text);

/// Whether decodeLatex may change `text`: false for text of single blanks and printable ASCII
/// characters other than \ { } ~ $ - ` ' and with no blank at either end, which it returns
/// unchanged.
bool mayHoldLatex(std::string_view text);

} // namespace importbibtex
