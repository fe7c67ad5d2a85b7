// The KoRVA laboratory convention: the free text before an entry names, after the marker
// "KoRVA: ", the positions of the entry's authors who are members of the laboratory and, after a
// second marker, their team names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace importbibtex {

/// Answers, author by author, whether an entry's author is a KoRVA member. It walks the tokens
/// of the member text, which name the 1-based positions of the members in increasing order.
class MemberCursor {
public:
    /// A cursor with no members at all.
    MemberCursor() = default;
    /// A cursor over `memberText`, which must outlive it.
    explicit MemberCursor(std::string_view memberText);

    /// Whether the author at the 0-based position `k` is a member. Positions must be asked in
    /// increasing order, once each: a token is used up only when its position is asked, so after
    /// a token that names a position already passed no later author is a member.
    bool isMember(int k);

private:
    void takeToken();

    std::string_view text_;
    std::size_t pos_ = 0;
    bool ended_ = true;
    long long expected_ = -1;
};

/// What the comment before an entry says about the laboratory.
struct KorvaComment {
    MemberCursor members;
    /// Whether the comment holds a second marker, i.e. whether team names are given.
    bool hasTeams = false;
    /// The team names, one per member in member order, bytes as written.
    std::vector<std::string> teams;
};

/// Reads the KoRVA markers of `comment`, which must outlive the result. Only the first two
/// markers matter. Without a first marker nobody is a member and there are no team names.
KorvaComment readKorvaComment(std::string_view comment);

/// The next token of `text` from `pos` on, moving `pos` past it; tokens are separated by runs of
/// blanks and line feeds only. Empty when no token is left.
std::string_view nextKorvaToken(std::string_view text, std::size_t& pos);

} // namespace importbibtex
