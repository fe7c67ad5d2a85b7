// The reader's character source: an ANTLR input buffer that takes its stream in large blocks,
// lets the lexers scan the characters in place, and reports a failed read instead of taking it
// for the end of input.
#pragma once

#include <antlr/InputBuffer.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace qenbib {

/// Characters of a stream for the lexers, read a block at a time. The lexers scan the
/// characters between `next()` and `end()` directly and move on with `advance`; the ANTLR
/// interface (LA, consume, mark, rewind) works on the same position, so both can be mixed.
/// A read error of the stream throws parsing_error naming the input, at the point where the
/// characters that could not be read are asked for. A stream whose first block holds a carriage
/// return and no line feed has old Mac line ends: every carriage return of the stream is read as
/// a line feed.
class BlockInputBuffer : public antlr::InputBuffer {
public:
    /// Reads `input`, named `name` in the message of a read error.
    BlockInputBuffer(std::istream& input, std::string name);
    /// Reads the characters of another ANTLR input buffer, which must outlive this one.
    explicit BlockInputBuffer(antlr::InputBuffer& source);

    /// The next character not yet consumed, and the end of the characters read so far.
    const unsigned char* next() const { return next_; }
    const unsigned char* end() const { return end_; }
    /// Consumes `count` characters, which must be among those read.
    void advance(std::size_t count) { next_ += count; }
    /// Moves the position to `position`, a pointer between next() and end().
    void moveTo(const unsigned char* position) { next_ = position; }
    /// Makes at least `count` characters available from next() unless the input ends first, and
    /// returns how many are available. May move the characters: pointers taken before are stale.
    std::size_t ensure(std::size_t count) {
        std::size_t available = static_cast<std::size_t>(end_ - next_);
        return available >= count ? available : readFor(count);
    }
    /// The character `offset` places after next(), or EOF; call ensure(offset + 1) first.
    int at(std::size_t offset) const { return next_ + offset < end_ ? next_[offset] : EOF; }

    /// Has every block read from the stream reported to `progress` (which must outlive the
    /// buffer, and may be null or empty), with the bytes read so far.
    void setReadProgress(const std::function<void(std::uint64_t)>* progress) {
        progress_ = progress;
    }

    int getChar() override;
    void fill(unsigned int amount) override { ensure(amount); }
    int LA(unsigned int i) override {
        ensure(i);
        return at(i - 1);
    }
    void consume() override {
        if (next_ < end_ || ensure(1) > 0)
            ++next_;
    }
    unsigned int mark() override;
    void rewind(unsigned int mark) override;
    unsigned int entries() const override { return static_cast<unsigned int>(end_ - next_); }
    void reset() override { nMarkers = 0; }

private:
    // Keeps the unconsumed characters (and those of an active mark), reads more behind them
    // until `count` are available or the input ends; returns how many are available.
    std::size_t readFor(std::size_t count);
    // Reads up to `room` characters into `target`; 0 at the end of input.
    std::size_t readSome(unsigned char* target, std::size_t room);

    std::istream* input_ = nullptr;
    antlr::InputBuffer* source_ = nullptr;
    std::string name_;
    std::vector<unsigned char> block_;
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
    // The stream offset of block_[0], and that of the position of the first active mark.
    std::uint64_t blockOffset_ = 0;
    std::uint64_t markOffset_ = 0;
    const std::function<void(std::uint64_t)>* progress_ = nullptr;
    std::uint64_t bytesRead_ = 0; // from the stream
    // Whether the line ends were looked at in the first block, and whether they are carriage
    // returns alone.
    bool lineEndsKnown_ = false;
    bool carriageReturnLineEnds_ = false;
};

} // namespace qenbib
