// Reading the KoRVA markers, the member positions and the team names of an entry's comment.
#include "korva.h"

#include "number.h"

namespace importbibtex {
namespace {

// The blank at the end belongs to the marker, so "KoRVA:" with a line feed right after it is not
// found.
constexpr std::string_view marker = "KoRVA: ";

bool isSeparator(char c) {
    return c == ' ' || c == '\n';
}

} // namespace

std::string_view nextKorvaToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isSeparator(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !isSeparator(text[pos]))
        ++pos;
    // At the end of the text `start` equals its size, which substr accepts, giving the empty
    // token.
    return text.substr(start, pos - start);
}

MemberCursor::MemberCursor(std::string_view memberText) : text_(memberText), ended_(false) {
    takeToken();
}

void MemberCursor::takeToken() {
    const std::string_view token = nextKorvaToken(text_, pos_);
    if (token.empty()) {
        ended_ = true;
        return;
    }
    // A 64-bit expected position, so that the clamped INT_MIN minus one stays exact.
    expected_ = static_cast<long long>(leadingInt(token)) - 1;
}

bool MemberCursor::isMember(int k) {
    // A mismatch keeps the token: for "1 3", positions 0, 1, 2 answer yes, no, yes.
    if (ended_ || k != expected_)
        return false;
    takeToken();
    return true;
}

KorvaComment readKorvaComment(std::string_view comment) {
    KorvaComment result;
    const std::size_t first = comment.find(marker);
    if (first == std::string_view::npos)
        return result;
    const std::size_t memberStart = first + marker.size();
    // This text runs on past a second marker. Standing as its own token, "KoRVA:" reads as 0 and
    // makes `expected_` -1, which no 0-based position equals, so the walk stops before the team
    // names.
    result.members = MemberCursor(comment.substr(memberStart));
    const std::size_t second = comment.find(marker, memberStart);
    if (second != std::string_view::npos) {
        // Set even when no token follows, so `teams` may still be empty.
        result.hasTeams = true;
        const std::string_view teamText = comment.substr(second + marker.size());
        std::size_t pos = 0;
        for (std::string_view token = nextKorvaToken(teamText, pos); !token.empty();
             token = nextKorvaToken(teamText, pos))
            result.teams.emplace_back(token);
    }
    return result;
}

} // namespace importbibtex
