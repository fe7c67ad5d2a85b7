// The file part of the bibliography document model: one parsed .bib file with its entries,
// string macros, preamble and trailing comment, and the entry type bound to it. Macros expand as
// BibTeX expands them: names in any letter case, the months "jan" to "dec" predefined, a
// definition's own macro references expanded when it is made, and an entry seeing the
// definitions made before it.
#pragma once

#include "diagnostics.h"
#include "entry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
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
    /// An entry of `type`, `key` and `line` without fields, bound to `file`.
    FileEntry(std::string type, std::string key, int line, const File* file);
    FileEntry(const FileEntry&) = default;
    FileEntry(FileEntry&&) noexcept = default;
    FileEntry& operator=(const FileEntry&) = default;
    FileEntry& operator=(FileEntry&&) noexcept = default;
    ~FileEntry() override;

    /// The text of the macro `name`, in any letter case, as the bound File defined it when the
    /// entry was added to it (as BibTeX reads a field with the macros defined so far); "" when
    /// it was undefined then. A FileEntry made by hand sees all of the File's definitions.
    std::string valueOf(const std::string& name) const override;

    const File* file = nullptr;
};

/// Receives the entries of a .bib file read entry by entry (File::readEntries).
class EntryHandler {
public:
    virtual ~EntryHandler();
    /// Called once for each entry, in file order, as soon as its command has been read: with
    /// its fields, and with the free text that stood before it as its comment, exactly as the
    /// read-on form of File::readFromFile would store it (a broken entry with the fields before
    /// its error). Its macro references expand against the definitions made before it. The
    /// entry, and any handle on its fields, is valid during the call only; the handler may take
    /// what it needs from it. An exception ends the read and propagates from readEntries.
    virtual void entryRead(FileEntry& entry) = 0;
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

    /// The same as the read-on form above (the same diagnostics, in the same order, and the same
    /// exceptions), except that the File keeps none of the entries: each goes to `handler` when
    /// its command has been read and is dropped when the call returns, so that the memory of a
    /// read holds one entry at a time. The macros, the preamble and the comment after the last
    /// command are stored as by readFromFile. All entries of the read keep their field names in
    /// one pool, so the string of a field key (the first of each pair of Entry::fields()) keeps
    /// its address for the whole read: a handler may know a key by it while the read runs.
    void readEntries(const std::string& path, int level, DiagnosticSink& diagnostics,
                     EntryHandler& handler);

    /// Called by the reader when the command of the last entry added has been read: hands that
    /// entry to the handler of readEntries and drops it; nothing for any other read.
    void entryCommandRead();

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
    /// The same for an entry of `type`, `key` and `line` without fields, made in place.
    Entry* addEntry(std::string type, std::string key, int line);
    void clearEntries() { entries_.clear(); }
    /// Empties entry `i` (no type, key, fields or comment), giving back the memory it holds, for a
    /// reader that is done with it; the other entries keep their places.
    void releaseEntry(std::size_t i) { entries_[i] = FileEntry(); }

    /// The file's own macros, each under its name as written with its parts as written (the
    /// predefined months are not listed).
    const StringMap& strings() const { return strings_; }
    /// Gives the macro `name` the parts in [first, last), replacing any earlier definition of
    /// that name as written in strings(). Its text is their contents joined, each macro reference
    /// among them replaced by that macro's text now; it is the text of `name` in any letter case
    /// for the entries added from now on. Throws parsing_error (message only) and defines nothing
    /// when the text would pass maxMacroText, or all texts maxMacroTexts.
    template <class Iterator>
    void defineString(const std::string& name, Iterator first, Iterator last) {
        define(name, std::vector<ValuePart>(first, last));
    }
    /// Appends `part` to the macro named `name` lower-cased, creating it when absent: the same as
    /// defineString with that macro's parts and `part`.
    void addToString(const std::string& name, const ValuePart& part);
    /// The text of the macro `name` in any letter case now: its last definition, else the
    /// predefined month ("jan" is "January" ... "dec" "December"). An undefined name yields ""
    /// when `quiet`, and otherwise throws std::range_error whose what() is the name.
    std::string stringText(const std::string& name, bool quiet) const;
    /// Whether stringText finds a text for `name`.
    bool hasString(const std::string& name) const;
    /// The text that stringText finds for `name`, or null; valid until the macros change.
    const std::string* findString(const std::string& name) const;
    /// Removes the file's own macros; the predefined months stay.
    void clearStrings();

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
    friend class FileEntry;

    // One definition of a macro: its expanded text, seen by the entries added after it.
    struct MacroText {
        std::uint32_t definition; // its number among the File's definitions, from 1
        std::string text;
    };

    void define(const std::string& name, std::vector<ValuePart> parts);
    // The text of the macro `name` (any letter case) for an entry that sees the first
    // `definitions` definitions; null when undefined for it.
    const std::string* findMacro(const std::string& name, std::uint32_t definitions) const;

    // Appends `entry`, after giving back the room that the entry before it kept for more
    // fields; the new entry shares the field names of the one before.
    Entry* append(FileEntry&& entry);
    // Binds the entry just appended to the definitions so far and to the field names of the
    // one before; returns it.
    Entry* bindLastEntry();
    // Gives back the room that the last entry kept for more fields.
    void finishLastEntry();
    // Both forms of readFromFile.
    void read(const std::string& path, int level, DiagnosticSink& diagnostics, bool readOn);
    // The field-name pool that the next entry added shares: the one of the entry before it, or
    // during readEntries the pool of the whole read.
    NamePool* sharedNames() const;
    // Makes room for the entries that a regular file at `path` seems to hold: one per '@'
    // that starts a line; nothing when there is no memory for them.
    void reserveEntriesFor(const std::string& path);

    std::vector<std::vector<ValuePart>> preamble_;
    std::vector<FileEntry> entries_;
    StringMap strings_;
    // The definitions of each macro in order, by lower-cased name. A definition that no entry
    // can see (none was added since) gives way to the next one of the same macro.
    std::unordered_map<std::string, std::vector<MacroText>> macros_;
    std::size_t macroBytes_ = 0;        // the lengths of all texts in macros_
    std::uint32_t definitions_ = 0;     // definitions made so far
    std::uint32_t seenDefinitions_ = 0; // those that the last added entry sees
    std::string comment_;
    ReadProgress readProgress_;
    // During readEntries: where the entries go, and a map without fields that keeps the field
    // names of the read alive between entries.
    EntryHandler* handler_ = nullptr;
    FieldMap streamNames_;
};

} // namespace qenbib
