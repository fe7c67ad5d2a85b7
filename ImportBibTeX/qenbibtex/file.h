// The file part of the bibliography document model: one parsed .bib file with its entries,
// string macros, preamble and trailing comment, and the entry type bound to it.
#pragma once

#include "entry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qenbib {

class File;

/// Called while a file is read, once per block of input (64 kB), with the bytes read so far.
using ReadProgress = std::function<void(std::uint64_t bytesRead)>;

/// An entry stored in a File: its macro references expand against that File.
class FileEntry : public Entry {
public:
    FileEntry() = default;
    /// A copy of `entry` bound to `file`, or `entry` itself moved there.
    FileEntry(const Entry& entry, const File* file);
    FileEntry(Entry&& entry, const File* file);
    FileEntry(const FileEntry&) = default;
    FileEntry(FileEntry&&) noexcept = default;
    FileEntry& operator=(const FileEntry&) = default;
    FileEntry& operator=(FileEntry&&) noexcept = default;
    ~FileEntry() override;

    /// The text of the macro `name` in the bound File, "" when it is undefined.
    std::string valueOf(const std::string& name) const override;

    const File* file = nullptr;
};

/// One parsed .bib file. It owns everything it holds; its entries point back to it, so a File
/// is never copied or moved.
class File {
public:
    using StringMap = std::map<std::string, std::vector<ValuePart>>;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Reads the .bib file at `path` and adds what it holds. `level & 3` is the quote compliance
    /// (0 strict, 1 warn, 2 and 3 lax). Warnings go to standard output. Throws parsing_error, and
    /// nothing else, for a path that cannot be opened (adding nothing), a read error, or a syntax
    /// error; what was read before the error stays in the File.
    void readFromFile(const std::string& path, int level);

    /// Has the reads that follow call `progress` once per block of input read, for a progress
    /// display; an empty function calls nothing. It is called between blocks, never per
    /// character, so that reading is as fast with it as without.
    void setReadProgress(ReadProgress progress) { readProgress_ = std::move(progress); }
    const ReadProgress& readProgress() const { return readProgress_; }

    const std::vector<FileEntry>& entries() const { return entries_; }
    /// Appends a copy of `entry` bound to this File; the pointer is valid until the next
    /// addEntry or clearEntries.
    Entry* addEntry(const Entry& entry);
    /// The same, moving `entry` into the File.
    Entry* addEntry(Entry&& entry);
    void clearEntries() { entries_.clear(); }

    const StringMap& strings() const { return strings_; }
    /// Gives the macro `name` (exactly as passed) the parts in [first, last), replacing any
    /// earlier definition.
    template <class Iterator>
    void defineString(const std::string& name, Iterator first, Iterator last) {
        strings_[name] = std::vector<ValuePart>(first, last);
    }
    /// Appends `part` to the macro named `name` lower-cased, creating it when absent.
    void addToString(const std::string& name, const ValuePart& part);
    /// The contents of the macro's parts joined. An undefined name yields "" when `quiet`, and
    /// otherwise throws std::range_error whose what() is the name.
    std::string stringText(const std::string& name, bool quiet) const;
    void clearStrings() { strings_.clear(); }

    const std::vector<std::vector<ValuePart>>& preambleComponents() const { return preamble_; }
    /// The contents of every part of every component joined, whatever the part types.
    std::string preamble() const;
    /// Appends `part` to the last component, starting a new one first when `newComponent` is
    /// true or there is none yet.
    void addToPreamble(const ValuePart& part, bool newComponent);
    void clearPreamble() { preamble_.clear(); }

    /// The text after the last command.
    const std::string& comment() const { return comment_; }
    void setComment(const std::string& text) { comment_ = text; }

private:
    // Appends `entry`, after giving back the room that the entry before it kept for more
    // fields; the new entry shares the field names of the one before.
    Entry* append(FileEntry&& entry);
    // Gives back the room that the last entry kept for more fields.
    void finishLastEntry();
    // Makes room for the entries that a regular file at `path` seems to hold: one per '@'
    // that starts a line; nothing when there is no memory for them.
    void reserveEntriesFor(const std::string& path);

    std::vector<std::vector<ValuePart>> preamble_;
    std::vector<FileEntry> entries_;
    StringMap strings_;
    std::string comment_;
    ReadProgress readProgress_;
};

} // namespace qenbib
