// The parsed .bib file: entries bound to it, string macros, preamble, and opening the file
// for the reader.
#include "file.h"

#include "base.h"
#include "bibreader.h"
#include "encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace qenbib {

// An entry bound by hand sees all of its File's definitions, whatever it saw before.
FileEntry::FileEntry(const Entry& entry, const File* file) : Entry(entry), file(file) {
    fileDefinitions_ = UINT32_MAX;
}

FileEntry::FileEntry(Entry&& entry, const File* file) : Entry(std::move(entry)), file(file) {
    fileDefinitions_ = UINT32_MAX;
}

FileEntry::FileEntry(std::string type, std::string key, int line, const File* file)
    : Entry(std::move(type), std::move(key), line), file(file) {
    fileDefinitions_ = UINT32_MAX;
}

FileEntry::~FileEntry() = default;

EntryHandler::~EntryHandler() = default;

std::string FileEntry::valueOf(const std::string& name) const {
    const std::string* text = file->findMacro(name, fileDefinitions_);
    return text != nullptr ? *text : std::string();
}

Entry* File::addEntry(const Entry& entry) {
    return append(FileEntry(entry, this));
}

Entry* File::addEntry(Entry&& entry) {
    return append(FileEntry(std::move(entry), this));
}

// Entries are filled in file order: the one before the new entry is complete.
Entry* File::addEntry(std::string type, std::string key, int line) {
    finishLastEntry();
    FileEntry& entry = entries_.emplace_back();
    entry.file = this;
    entry.assign(type, std::move(key), line, sharedNames());
    return bindLastEntry();
}

Entry* File::append(FileEntry&& entry) {
    finishLastEntry();
    entries_.push_back(std::move(entry));
    return bindLastEntry();
}

Entry* File::bindLastEntry() {
    entries_.back().fileDefinitions_ = definitions_;
    seenDefinitions_ = definitions_;
    entries_.back().shareNames(sharedNames());
    return &entries_.back();
}

NamePool* File::sharedNames() const {
    if (handler_ != nullptr && streamNames_.names_ != nullptr)
        return streamNames_.names_;
    return entries_.size() > 1 ? entries_[entries_.size() - 2].fields_.names_ : nullptr;
}

void File::entryCommandRead() {
    if (handler_ == nullptr || entries_.empty())
        return;
    // The first pool made during the read serves every entry after it.
    if (streamNames_.names_ == nullptr)
        streamNames_.shareNames(entries_.back().fields_.names_);
    struct Drop {
        std::vector<FileEntry>& entries;
        ~Drop() { entries.pop_back(); }
    } drop{entries_};
    handler_->entryRead(entries_.back());
}

namespace {

// The macros that the standard styles define, as BibTeX knows them before reading a file.
struct Predefined {
    const char* name;
    const char* text;
};
const Predefined predefinedMacros[] = {
    {"jan", "January"},   {"feb", "February"}, {"mar", "March"},    {"apr", "April"},
    {"may", "May"},       {"jun", "June"},     {"jul", "July"},     {"aug", "August"},
    {"sep", "September"}, {"oct", "October"},  {"nov", "November"}, {"dec", "December"},
};

// Whether lowerCased(name) is `name`: none of its bytes is an upper-case ASCII letter or above
// ASCII, where the C library's tolower may change it.
bool leftByLowerCasing(const std::string& name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || byte >= 0x80)
            return false;
    }
    return true;
}

const std::string* predefinedMacro(const std::string& key) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (const Predefined& macro : predefinedMacros)
            all.emplace_back(macro.text);
        return all;
    }();
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (key == predefinedMacros[i].name)
            return &texts[i];
    return nullptr;
}

} // namespace

void File::define(const std::string& name, std::vector<ValuePart> parts) {
    std::string text;
    for (const ValuePart& part : parts) {
        const std::string* piece = &part.content();
        if (part.type() == StringName) {
            piece = findMacro(part.content(), definitions_);
            if (piece == nullptr)
                continue;
        }
        if (piece->size() > maxMacroText - text.size())
            throw parsing_error(macroTextMessage + name);
        text += *piece;
    }
    const std::string key = lowerCased(name);
    auto found = macros_.find(key);
    // A definition that no entry sees yet gives way.
    const bool replaces = found != macros_.end() && !found->second.empty() &&
                          found->second.back().definition > seenDefinitions_;
    const std::size_t freed = replaces ? found->second.back().text.size() : 0;
    if (text.size() > maxMacroTexts - (macroBytes_ - freed))
        throw parsing_error(macroTextsMessage);
    if (found == macros_.end())
        found = macros_.emplace(key, std::vector<MacroText>()).first;
    if (definitions_ < UINT32_MAX - 1)
        ++definitions_;
    macroBytes_ += text.size() - freed;
    if (replaces)
        found->second.back() = MacroText{definitions_, std::move(text)};
    else
        found->second.push_back(MacroText{definitions_, std::move(text)});
    strings_[name] = std::move(parts);
}

const std::string* File::findMacro(const std::string& name, std::uint32_t definitions) const {
    // Most references are written in lower case already, and need no lower-cased copy.
    std::string lowered;
    const std::string& key = leftByLowerCasing(name) ? name : (lowered = lowerCased(name));
    auto found = macros_.find(key);
    if (found != macros_.end()) {
        // The last definition that the entry sees. The definitions are in increasing order and
        // a file may redefine a macro before each entry, so the search halves them: an entry
        // early in the file does not walk past all the later ones.
        const std::vector<MacroText>& texts = found->second;
        const auto after = std::upper_bound(
            texts.begin(), texts.end(), definitions,
            [](std::uint32_t seen, const MacroText& macro) { return seen < macro.definition; });
        if (after != texts.begin())
            return &std::prev(after)->text;
    }
    return predefinedMacro(key);
}

void File::addToString(const std::string& name, const ValuePart& part) {
    const std::string key = lowerCased(name);
    auto found = strings_.find(key);
    std::vector<ValuePart> parts;
    if (found != strings_.end())
        parts = found->second;
    parts.push_back(part);
    define(key, std::move(parts));
}

std::string File::stringText(const std::string& name, bool quiet) const {
    const std::string* text = findString(name);
    if (text == nullptr) {
        if (quiet)
            return std::string();
        throw std::range_error(name);
    }
    return *text;
}

bool File::hasString(const std::string& name) const {
    return findString(name) != nullptr;
}

const std::string* File::findString(const std::string& name) const {
    return findMacro(name, UINT32_MAX);
}

void File::clearStrings() {
    strings_.clear();
    macros_.clear();
    macroBytes_ = 0;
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

void File::readEntries(const std::string& path, int level, DiagnosticSink& diagnostics,
                       EntryHandler& handler) {
    struct Streaming {
        File& file;
        ~Streaming() {
            file.handler_ = nullptr;
            file.streamNames_ = FieldMap();
        }
    } streaming{*this};
    handler_ = &handler;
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
    if (handler_ == nullptr)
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
        // Blocks of 64 KiB, not cleared first: a small buffer that stays in the cache, whose
        // pages the read touches once.
        constexpr std::size_t blockSize = std::size_t(1) << 16;
        const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
        std::size_t count = 0;
        char before = '\n'; // the character before the block
        while (input) {
            input.read(block.get(), static_cast<std::streamsize>(blockSize));
            auto got = static_cast<std::size_t>(input.gcount());
            const char* begin = block.get();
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
