// The reader's character source: an ANTLR input buffer that takes its stream in large blocks
// and reports a failed read instead of taking it for the end of input.
#pragma once

#include <antlr/InputBuffer.hpp>

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace qenbib {

/// Characters of `input` for the lexers, read a block at a time. A read error of the stream
/// throws parsing_error naming `name`, at the point where the lexer asks for the characters
/// that could not be read.
class BlockInputBuffer : public antlr::InputBuffer {
public:
    BlockInputBuffer(std::istream& input, std::string name);

    int getChar() override { return nextChar(); }
    void fill(unsigned int amount) override;

private:
    int nextChar() {
        if (next_ == end_ && !refill())
            return EOF;
        return static_cast<unsigned char>(*next_++);
    }
    // Reads the next block; false at the end of input.
    bool refill();

    std::istream& input_;
    std::string name_;
    std::vector<char> block_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
};

} // namespace qenbib
