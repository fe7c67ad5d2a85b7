// The parsed .bib file: entries bound to it, string macros, preamble, and opening the file
// for the reader.
#include "file.h"

#include "base.h"
#include "bibreader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace qenbib {

FileEntry::FileEntry(const Entry& entry, const File* file) : Entry(entry), file(file) {}

FileEntry::~FileEntry() = default;

std::string FileEntry::valueOf(const std::string& name) const {
    return file->stringText(name, true);
}

// Entries are filled in file order: the one before the new entry is complete, so the room it
// kept for more fields is given back; the new entry shares its field names.
Entry* File::addEntry(const Entry& entry) {
    if (!entries_.empty())
        entries_.back().fields_.shrinkToFit();
    entries_.emplace_back(entry, this);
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

} // namespace

void File::readFromFile(const std::string& path, int level) {
    errno = 0;
    std::ifstream input(path);
    if (!input.is_open())
        throw cannotOpen(path, errno != 0 ? errno : ENOENT);
    // A directory opens like a file but cannot be read.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw cannotOpen(path, EISDIR);
    try {
        readBibStream(*this, input, path, level);
    } catch (...) {
        finishLastEntry();
        throw;
    }
    finishLastEntry();
}

void File::finishLastEntry() {
    if (!entries_.empty())
        entries_.back().fields_.shrinkToFit();
}

} // namespace qenbib
