// Block reading for the lexers, with read errors turned into parsing_error.
#include "blockinputbuffer.h"

#include "base.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qenbib {

namespace {
constexpr std::size_t blockSize = 1 << 16;
}

BlockInputBuffer::BlockInputBuffer(std::istream& input, std::string name)
    : input_(input), name_(std::move(name)), block_(blockSize) {}

void BlockInputBuffer::fill(unsigned int amount) {
    syncConsume();
    while (queue.entries() < amount + markerOffset)
        queue.append(nextChar());
}

bool BlockInputBuffer::refill() {
    errno = 0;
    input_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    std::streamsize count = input_.gcount();
    int error = errno;
    if (count == 0 && input_.bad())
        throw parsing_error("Cannot read file " + name_ + ": " +
                            (error != 0 ? std::strerror(error) : "read error"));
    next_ = block_.data();
    end_ = next_ + count;
    return count > 0;
}

} // namespace qenbib
