// The parsed .bib file: entries bound to it, string macros, preamble, and opening the file
// for the reader.
#include "file.h"

#include "base.h"
#include "bibreader.h"
#include "encoding.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace qenbib {

FileEntry::FileEntry(const Entry& entry, const File* file) : Entry(entry), file(file) {}

FileEntry::FileEntry(Entry&& entry, const File* file) : Entry(std::move(entry)), file(file) {}

FileEntry::~FileEntry() = default;

std::string FileEntry::valueOf(const std::string& name) const {
    return file->stringText(name, true);
}

Entry* File::addEntry(const Entry& entry) {
    return append(FileEntry(entry, this));
}

Entry* File::addEntry(Entry&& entry) {
    return append(FileEntry(std::move(entry), this));
}

// Entries are filled in file order: the one before the new entry is complete.
Entry* File::append(FileEntry&& entry) {
    if (!entries_.empty())
        entries_.back().fields_.shrinkToFit();
    entries_.push_back(std::move(entry));
    if (entries_.size() > 1)
        entries_.back().fields_.shareNames(entries_[entries_.size() - 2].fields_.names_);
    return &entries_.back();
}

void File::addToString(const std::string& name, const ValuePart& part) {
    strings_[lowerCased(name)].push_back(part);
}

std::string File::stringText(const std::string& name, bool quiet) const {
    auto found = strings_.find(name);
    if (found == strings_.end()) {
        if (quiet)
            return std::string();
        throw std::range_error(name);
    }
    std::string text;
    for (const ValuePart& part : found->second)
        text += part.content();
    return text;
}

std::string File::preamble() const {
    std::string text;
    for (const auto& component : preamble_)
        for (const ValuePart& part : component)
            text += part.content();
    return text;
}

void File::addToPreamble(const ValuePart& part, bool newComponent) {
    if (newComponent || preamble_.empty())
        preamble_.emplace_back();
    preamble_.back().push_back(part);
}

namespace {

parsing_error cannotOpen(const std::string& path, int error) {
    return parsing_error("Cannot open file " + path + ": " + std::strerror(error));
}

// The UTF-16 form of the regular file read by `input`, whose position is then back at its start;
// None for any other file.
Utf16 utf16FormOfStream(std::ifstream& input, bool regular) {
    if (!regular)
        return Utf16::None;
    char prefix[256];
    input.read(prefix, sizeof prefix);
    const auto got = static_cast<std::size_t>(input.gcount());
    input.clear();
    input.seekg(0);
    return utf16FormOf(std::string_view(prefix, got));
}

// The whole text of `input`, UTF-16 of byte order `form`, as UTF-8.
std::string transcoded(std::ifstream& input, Utf16 form, const std::string& path) {
    std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (input.bad())
        throw parsing_error("Cannot read file " + path + ": read error");
    return utf8FromUtf16(bytes, form, path);
}

} // namespace

void File::readFromFile(const std::string& path, int level) {
    PrintingSink printing;
    read(path, level, printing, false);
}

void File::readFromFile(const std::string& path, int level, DiagnosticSink& diagnostics) {
    read(path, level, diagnostics, true);
}

void File::read(const std::string& path, int level, DiagnosticSink& diagnostics, bool readOn) {
    errno = 0;
    std::ifstream input(path);
    if (!input.is_open())
        throw cannotOpen(path, errno != 0 ? errno : ENOENT);
    // A directory opens like a file but cannot be read.
    struct stat status;
    const bool known = ::stat(path.c_str(), &status) == 0;
    if (known && S_ISDIR(status.st_mode))
        throw cannotOpen(path, EISDIR);
    reserveEntriesFor(path);
    const auto readStream = [&](std::istream& stream) {
        if (readOn)
            readBibStreamOn(*this, stream, path, level, diagnostics);
        else
            readBibStream(*this, stream, path, level, diagnostics);
    };
    try {
        const Utf16 form = utf16FormOfStream(input, known && S_ISREG(status.st_mode));
        if (form == Utf16::None) {
            readStream(input);
        } else {
            std::string text;
            try {
                text = transcoded(input, form, path);
            } catch (const std::bad_alloc&) {
                if (readOn)
                    throw;
                throw parsing_error("Unknown exception in readFromFile");
            }
            std::istringstream stream(std::move(text));
            readStream(stream);
        }
    } catch (...) {
        finishLastEntry();
        throw;
    }
    finishLastEntry();
}

// The count is a guess (a '@' that starts a line may begin a @string or stand in a comment,
// and an entry may start elsewhere), good enough to spare the entries' vector its growth.
void File::reserveEntriesFor(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // When there is no memory for the guess, the read goes on without it.
    try {
        std::ifstream input(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::size_t count = 0;
        char before = '\n'; // the character before the block
        while (input) {
            input.read(block.data(), static_cast<std::streamsize>(block.size()));
            auto got = static_cast<std::size_t>(input.gcount());
            const char* begin = block.data();
            const char* end = begin + got;
            for (const char* at = begin;
                 (at = static_cast<const char*>(
                      std::memchr(at, '@', static_cast<std::size_t>(end - at)))) != nullptr;
                 ++at)
                if ((at == begin ? before : at[-1]) == '\n')
                    ++count;
            if (got > 0)
                before = end[-1];
        }
        entries_.reserve(entries_.size() + count);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

void File::finishLastEntry() {
    if (!entries_.empty())
        entries_.back().fields_.shrinkToFit();
}

} // namespace qenbib
