// Block reading for the lexers, with marks for the ANTLR interface and read errors turned into
// parsing_error.
#include "blockinputbuffer.h"

#include "base.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qenbib {

namespace {
// Keeps a sliding window of the input in `block_`, filled 65536 bytes or more at a time. When
// ensure() finds too few characters, readFor drops what neither the position nor an active mark
// needs, moves the rest to the front and refills through readSome. Marks are held as stream
// offsets, since a refill moves the characters and makes pointers stale.
constexpr std::size_t blockSize = 1 << 16;
}

BlockInputBuffer::BlockInputBuffer(std::istream& input, std::string name)
    : input_(&input), name_(std::move(name)), block_(blockSize) {
    next_ = end_ = block_.data();
}

BlockInputBuffer::BlockInputBuffer(antlr::InputBuffer& source)
    : source_(&source), block_(blockSize) {
    next_ = end_ = block_.data();
}

int BlockInputBuffer::getChar() {
    if (ensure(1) == 0)
        return EOF;
    return *next_++;
}

unsigned int BlockInputBuffer::mark() {
    std::uint64_t here = blockOffset_ + static_cast<std::uint64_t>(next_ - block_.data());
    // The outermost mark alone sets the base; nested ones return their distance from it. With the
    // first mark at offset 100, a second at 130 returns 30.
    if (nMarkers++ == 0)
        markOffset_ = here;
    return static_cast<unsigned int>(here - markOffset_);
}

void BlockInputBuffer::rewind(unsigned int mark) {
    // Works because readFor keeps everything from `markOffset_` on while a mark is active: base
    // 100, mark 30 and a block starting at 90 give index 40.
    next_ = block_.data() + (markOffset_ + mark - blockOffset_);
    if (nMarkers > 0)
        --nMarkers;
}

std::size_t BlockInputBuffer::readFor(std::size_t count) {
    unsigned char* base = block_.data();
    std::uint64_t nextOffset = blockOffset_ + static_cast<std::uint64_t>(next_ - base);
    // After a rewind the position can equal the mark, otherwise it is usually past it; the smaller
    // offset keeps both in the block.
    std::uint64_t keepOffset = nMarkers > 0 ? std::min(markOffset_, nextOffset) : nextOffset;
    std::size_t keep = static_cast<std::size_t>(keepOffset - blockOffset_);
    std::size_t kept = static_cast<std::size_t>(end_ - base) - keep;
    std::memmove(base, base + keep, kept);
    blockOffset_ = keepOffset;
    std::size_t ahead = static_cast<std::size_t>(nextOffset - keepOffset);
    // Leaves room for a full block behind the marked characters: with `ahead` 10 and `count` 1 the
    // size becomes 65546. Resizing may reallocate, hence the new `base`.
    if (block_.size() < ahead + std::max(count, blockSize)) {
        block_.resize(ahead + std::max(count, blockSize));
        base = block_.data();
    }
    std::size_t filled = kept;
    while (filled < ahead + count) {
        std::size_t got = readSome(base + filled, block_.size() - filled);
        if (got == 0)
            break;
        filled += got;
    }
    next_ = base + ahead;
    end_ = base + filled;
    return filled - ahead;
}

std::size_t BlockInputBuffer::readSome(unsigned char* target, std::size_t room) {
    if (source_ != nullptr) {
        std::size_t got = 0;
        // Room is tested before LA, so no character is taken from the source without a place in
        // `target`.
        for (int c; got < room && (c = source_->LA(1)) != EOF; ++got) {
            target[got] = static_cast<unsigned char>(c);
            source_->consume();
        }
        return got;
    }
    errno = 0;
    input_->read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(room));
    std::streamsize got = input_->gcount();
    int error = errno;
    // Characters that arrived before a failure are delivered first; the next call gets none and
    // throws.
    if (got == 0 && input_->bad())
        throw parsing_error("Cannot read file " + name_ + ": " +
                            (error != 0 ? std::strerror(error) : "read error"));
    const auto count = static_cast<std::size_t>(got);
    // Decided once, on the first block that is not empty; a block with "\r\n" holds a line feed,
    // so nothing is replaced.
    if (!lineEndsKnown_ && count > 0) {
        lineEndsKnown_ = true;
        carriageReturnLineEnds_ = std::memchr(target, '\r', count) != nullptr &&
                                  std::memchr(target, '\n', count) == nullptr;
    }
    if (carriageReturnLineEnds_)
        std::replace(target, target + count, static_cast<unsigned char>('\r'),
                     static_cast<unsigned char>('\n'));
    bytesRead_ += static_cast<std::uint64_t>(got);
    if (got > 0 && progress_ != nullptr && *progress_)
        (*progress_)(bytesRead_);
    return count;
}

} // namespace qenbib
