// The file part of the bibliography document model: one parsed .bib file with its entries,
// string macros, preamble and trailing comment, and the entry type bound to it.
#pragma once

#include "diagnostics.h"
#include "entry.h"

#include <map>
#include <string>
#include <vector>

namespace qenbib {

class File;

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
    ///
    /// A regular file in UTF-16 (a byte-order mark FF FE or FE FF, or without one a NUL in every
    /// other one of its first 256 bytes for at least half of them, and none between) is read as
    /// its UTF-8 transcoding, lines and columns counted in that
    /// text; one that does not decode throws parsing_error naming the encoding. A file whose
    /// first 64 KiB hold a carriage return and no line feed has old Mac line ends: each carriage
    /// return is read as a line feed.
    void readFromFile(const std::string& path, int level);

    /// The same, reading on after syntax errors. Each syntax error, in a command (an entry,
    /// @string or @preamble) or in the free text between commands (a character of code 0, 1
    /// or 2), goes to `diagnostics` with Severity::Error, DiagnosticKind::SyntaxError, the path,
    /// the line and column and the message that the first form's parsing_error would carry, in
    /// file order; the read goes on at the '@' of the next command. That is the '@' of a later
    /// command that the broken one ran into when the error was found at that command (a missing
    /// closing brace: "expecting RBRACE, found 'book'"), otherwise the first '@' after the place
    /// where the error left the input; the text in between is dropped. The broken command keeps
    /// what the first form keeps of it: an entry whose key was read stays with the fields before
    /// the error, and takes the comment gathered before it as a whole entry does; a @string or
    /// @preamble defines or adds nothing, and the comment before a command that began no entry
    /// goes on to the next entry. Warnings go to `diagnostics` too, with Severity::Warning, the
    /// kind, the path and line and their message. A file that has no syntax error reads exactly
    /// as in the first form, with the same warnings.
    /// Throws parsing_error only for a path that cannot be opened (adding nothing), a read error
    /// or text that does not decode; std::bad_alloc and every other failure, the sink's own
    /// exceptions included, propagate unchanged. What was read before stays in the File.
    void readFromFile(const std::string& path, int level, DiagnosticSink& diagnostics);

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
    // Both forms of readFromFile.
    void read(const std::string& path, int level, DiagnosticSink& diagnostics, bool readOn);
    // Makes room for the entries that a regular file at `path` seems to hold: one per '@'
    // that starts a line; nothing when there is no memory for them.
    void reserveEntriesFor(const std::string& path);

    std::vector<std::vector<ValuePart>> preamble_;
    std::vector<FileEntry> entries_;
    StringMap strings_;
    std::string comment_;
};

} // namespace qenbib
