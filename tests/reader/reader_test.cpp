// The reader through .bib fixtures: every file in valid/ must read into the File dumped in its
// .expected text, with exactly the warning lines given there; every file in invalid/ must stop
// with the error given in its .expected text, keeping what was read before; every file in
// recovery/ must read on past its errors, reporting each with its place, into the File of its
// .expected text, which also holds what the strict read makes of it. Also the paths that
// cannot be opened, a read error midway, a second read into the same File, and the encodings
// and line ends that are not 8-bit text with line feeds.
#include "base.h"
#include "bibdump.h"
#include "bibreader.h"
#include "diagnostics.h"
#include "file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qenbib::File;
using qenbib::parsing_error;

namespace {

const fs::path fixtures = READER_TEST_DIR;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture's path in reader messages is shown as $FILE, so that the expected texts do not
// depend on where the tree is.
std::string withoutPath(std::string text, const std::string& path) {
    for (std::string::size_type at; (at = text.find(path)) != std::string::npos;)
        text.replace(at, path.size(), "$FILE");
    return text;
}

// Quote compliance from the fixture name: x.warn.bib reads with Warn, x.lax.bib with Lax,
// any other with Strict, as the import does.
int levelOf(const fs::path& bib) {
    std::string stem = bib.stem().string();
    if (stem.ends_with(".warn"))
        return 1;
    if (stem.ends_with(".lax"))
        return 2;
    return 0;
}

// What reading `bib` gives: the error line (if any), the dump of the File, and the output.
std::string readFixture(const fs::path& bib) {
    File file;
    std::string result;
    testing::internal::CaptureStdout();
    try {
        file.readFromFile(bib.string(), levelOf(bib));
    } catch (const parsing_error& e) {
        result = "error " + quoted(e.what()) + " inline " + (e.isInline() ? "true" : "false") +
                 " file " + quoted(e.fileName()) + " line " + std::to_string(e.line()) +
                 " column " + std::to_string(e.column()) + "\n";
    }
    std::string out = testing::internal::GetCapturedStdout();
    result += dumpFile(file) + "--- stdout\n" + out;
    return withoutPath(result, bib.string());
}

// The strict read's error on `bib`, placed as a diagnostic is: its lexer errors hold the place
// in their text already.
std::string strictError(const fs::path& bib) {
    File file;
    testing::internal::CaptureStdout();
    std::string error;
    try {
        file.readFromFile(bib.string(), levelOf(bib));
    } catch (const parsing_error& e) {
        error = e.isInline()
                    ? e.what()
                    : qenbib::placed({qenbib::Severity::Error, qenbib::DiagnosticKind::SyntaxError,
                                      e.fileName(), e.line(), e.column(), e.what()});
    }
    testing::internal::GetCapturedStdout();
    return withoutPath(error, bib.string());
}

// Each diagnostic as one line: its severity, kind and placed text.
class CollectingSink : public qenbib::DiagnosticSink {
public:
    void report(const qenbib::Diagnostic& d) override {
        lines += (d.severity == qenbib::Severity::Error ? "error " : "warning ") +
                 std::string(qenbib::kindName(d.kind)) + " " + qenbib::placed(d) + "\n";
        if (d.severity == qenbib::Severity::Error && firstError.empty())
            firstError = qenbib::placed(d);
        if (d.severity == qenbib::Severity::Warning)
            printed += "Warning--" + d.message + "-- in " + d.file + ", line " +
                       std::to_string(d.line) + "\n";
    }
    std::string lines;
    std::string firstError;
    std::string printed; // the warnings as the strict read prints them
};

// What reading `bib` on past its errors gives: the diagnostics, then the dump of the File.
std::string readOnFixture(const fs::path& bib, std::string* firstError = nullptr) {
    File file;
    CollectingSink sink;
    testing::internal::CaptureStdout();
    file.readFromFile(bib.string(), levelOf(bib), sink);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << "the sink takes the warnings";
    if (firstError != nullptr)
        *firstError = withoutPath(sink.firstError, bib.string());
    return withoutPath(sink.lines + dumpFile(file), bib.string());
}

// Compares every .bib of `folder` with its .expected text. With READER_UPDATE_EXPECTED set in
// the environment, writes the .expected texts instead, for review.
void checkFixtures(const std::string& folder, bool errorExpected) {
    bool update = std::getenv("READER_UPDATE_EXPECTED") != nullptr;
    int count = 0;
    for (const auto& item : fs::directory_iterator(fixtures / folder)) {
        fs::path bib = item.path();
        if (bib.extension() != ".bib")
            continue;
        ++count;
        SCOPED_TRACE(bib.filename().string());
        const std::string strict = readFixture(bib);
        EXPECT_EQ(strict.starts_with("error "), errorExpected);
        const std::string actual =
            folder == "recovery" ? readOnFixture(bib) + "--- strict\n" + strict : strict;
        fs::path expectedPath = fs::path(bib).replace_extension(".expected");
        if (update)
            std::ofstream(expectedPath, std::ios::binary) << actual;
        EXPECT_EQ(actual, readText(expectedPath));
        // Reading on gives the strict read's error first, with the same place and message.
        if (errorExpected) {
            std::string first;
            readOnFixture(bib, &first);
            EXPECT_EQ(first, strictError(bib));
        }
    }
    EXPECT_GT(count, 0);
}

} // namespace

TEST(Reader, ValidFixtures) {
    checkFixtures("valid", false);
}

TEST(Reader, InvalidFixtures) {
    checkFixtures("invalid", true);
}

TEST(Reader, RecoveryFixtures) {
    checkFixtures("recovery", true);
}

// A file without syntax errors reads on exactly as it reads strictly, with the same warnings.
TEST(Reader, ReadingOnChangesNothingWithoutErrors) {
    for (const auto& item : fs::directory_iterator(fixtures / "valid")) {
        const fs::path bib = item.path();
        if (bib.extension() != ".bib")
            continue;
        SCOPED_TRACE(bib.filename().string());
        File file;
        CollectingSink sink;
        file.readFromFile(bib.string(), levelOf(bib), sink);
        EXPECT_EQ(withoutPath(dumpFile(file) + "--- stdout\n" + sink.printed, bib.string()),
                  readFixture(bib));
    }
}

namespace {

// Dumps each entry as it is handed over, and checks that the File keeps none of them and that
// a field key keeps its address from entry to entry.
struct DumpingHandler : qenbib::EntryHandler {
    explicit DumpingHandler(const File& file) : file(file) {}
    void entryRead(qenbib::FileEntry& entry) override {
        EXPECT_EQ(file.entries().size(), 1u);
        for (const auto& [key, field] : entry.fields()) {
            const auto [known, added] = keys.try_emplace(key, &key);
            EXPECT_EQ(known->second, &key) << key;
        }
        dump += dumpEntry(entry);
    }
    const File& file;
    std::map<std::string, const std::string*> keys;
    std::string dump;
};

} // namespace

// Reading entry by entry hands over the entries that the read-on form stores, in order, with the
// same diagnostics, and leaves the File with the macros, preamble and comment only.
TEST(Reader, ReadingEntryByEntryHandsOverWhatReadingOnStores) {
    for (const char* folder : {"valid", "recovery"})
        for (const auto& item : fs::directory_iterator(fixtures / folder)) {
            const fs::path bib = item.path();
            if (bib.extension() != ".bib")
                continue;
            SCOPED_TRACE(bib.filename().string());
            File stored;
            CollectingSink storedSink;
            stored.readFromFile(bib.string(), levelOf(bib), storedSink);
            File streamed;
            CollectingSink streamedSink;
            DumpingHandler handler(streamed);
            streamed.readEntries(bib.string(), levelOf(bib), streamedSink, handler);
            EXPECT_TRUE(streamed.entries().empty());
            EXPECT_EQ(streamedSink.lines, storedSink.lines);
            EXPECT_EQ(handler.dump + dumpDefinitions(streamed), dumpFile(stored));
        }
}

namespace {

// Moves every third entry handed over out of the read, and dumps the others at once.
struct TakingHandler : qenbib::EntryHandler {
    void entryRead(qenbib::FileEntry& entry) override {
        if (count++ % 3 == 0)
            taken.push_back(std::move(entry));
        else
            dumps.push_back(dumpEntry(entry));
    }
    std::size_t count = 0;
    std::vector<qenbib::FileEntry> taken;
    std::vector<std::string> dumps;
};

} // namespace

// The storage of an entry handed over serves the entries after it once dropped, but not while
// the handler keeps the entry: those taken out of a read of thousands of entries, and those
// dropped, are what the read that keeps every entry stores.
TEST(Reader, EntriesTakenFromTheReadKeepTheirFields) {
    std::string text = "@string{j = {Journal}}\n";
    for (int i = 0; i < 3000; ++i)
        text += "@article{k" + std::to_string(i) + ", Title = {Title " + std::to_string(i) +
                "}, journal = j # { " + std::string(i % 40, 'x') +
                "}, year = " + std::to_string(1900 + i % 100) +
                (i % 7 == 0 ? ", title = {again}" : "") +
                (i % 500 == 0 ? ", note = {" + std::string(20000, 'n') + "}" : "") + "}\n";
    const fs::path path =
        fs::temp_directory_path() / ("qenbib-taken-" + std::to_string(getpid()) + ".bib");
    std::ofstream(path, std::ios::binary) << text;
    File stored;
    CollectingSink storedSink;
    stored.readFromFile(path.string(), 0, storedSink);
    File streamed;
    CollectingSink streamedSink;
    TakingHandler handler;
    streamed.readEntries(path.string(), 0, streamedSink, handler);
    fs::remove(path);
    ASSERT_EQ(stored.entries().size(), 3000u);
    ASSERT_EQ(handler.taken.size(), 1000u);
    for (std::size_t i = 0; i < 3000; ++i)
        EXPECT_EQ(i % 3 == 0 ? dumpEntry(handler.taken[i / 3]) : handler.dumps[i - i / 3 - 1],
                  dumpEntry(stored.entries()[i]))
            << i;
}

namespace {

// The keys and the number of strings read on from `input` as a file, then the diagnostics.
std::string readOnKeys(const std::string& input) {
    const fs::path path =
        fs::temp_directory_path() / ("qenbib-recovery-" + std::to_string(getpid()) + ".bib");
    std::ofstream(path, std::ios::binary) << input;
    File file;
    CollectingSink sink;
    file.readFromFile(path.string(), 0, sink);
    fs::remove(path);
    std::string keys;
    for (const qenbib::FileEntry& entry : file.entries())
        keys += entry.key() + " ";
    return keys + std::to_string(file.strings().size()) + "\n" +
           withoutPath(sink.lines, path.string());
}

// Blanks before `text`, on its first line, move each of its characters across the end of the
// first block in turn: the read gives `expected` wherever the block ends.
void expectAcrossBlockEnds(const std::string& text, const std::string& expected) {
    const std::size_t block = 1 << 16;
    for (std::size_t shift = 0; shift <= text.size(); ++shift) {
        SCOPED_TRACE(shift);
        EXPECT_EQ(readOnKeys(std::string(block - text.size() + shift, ' ') + text), expected);
    }
}

} // namespace

// Moving a command that runs into the next one across the end of the first block: the read
// goes on at that next command wherever the block ends.
TEST(Reader, RecoveryAcrossBlockEnds) {
    const std::string text = "@misc{one, title = {x}\n@Article{two, title = {y}}\n"
                             "@misc{three, title = x y}\n@string{s = \"z\"}\n";
    const std::string expected = readOnKeys(text);
    EXPECT_EQ(expected, "one two three 1\n"
                        "error syntax error $FILE:2:1: unexpected token: Article\n"
                        "warning undefined macro $FILE:3: string name \"x\" is undefined\n"
                        "error syntax error $FILE:3:25: unexpected token: y\n");
    expectAcrossBlockEnds(text, expected);
}

// The same for a quoted value that runs to the end of the input: the read goes back to the
// first line of it that begins with '@'.
TEST(Reader, RunawayQuoteAcrossBlockEnds) {
    const std::string text = "@misc{one, note = \"open {\"}\n @misc{two, title = {y}}\n"
                             "@string{s = \"z\"}\n";
    const std::string expected = readOnKeys(text);
    EXPECT_EQ(expected, "one two 1\n"
                        "error syntax error $FILE:4:1: expecting ''\"'', found 'EOF'\n");
    expectAcrossBlockEnds(text, expected);
}

// Values that run to the end nested in one another: each going back reads the rest again, so
// the read goes back four times only, then loses the rest as the plain rule does.
TEST(Reader, RunawayQuotesGoBackFourTimes) {
    std::string text;
    for (int i = 1; i <= 7; ++i)
        text += "@misc{k" + std::to_string(i) + ", note = \"open\n";
    std::string errors;
    for (int read = 0; read < 5; ++read) // the first read, and one after each going back
        errors += "error syntax error $FILE:8:1: expecting ''}'', found 'EOF'\n";
    EXPECT_EQ(readOnKeys(text), "k1 k2 k3 k4 k5 0\n" + errors);
}

namespace {

// `text` (ASCII and Latin-1 letters only) in UTF-16 of the given byte order.
std::string utf16(const std::string& text, bool bigEndian, bool withMark) {
    std::string bytes;
    auto unit = [&](unsigned code) {
        const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    if (withMark)
        unit(0xFEFF);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3) // the two bytes of a Latin-1 letter in UTF-8
            c = static_cast<unsigned char>(0x40 + static_cast<unsigned char>(text[++i]));
        unit(c);
    }
    return bytes;
}

// The dump of reading `bytes` as a file (strictly), or the error's message.
std::string dumpOfBytes(const std::string& bytes) {
    const fs::path path =
        fs::temp_directory_path() / ("qenbib-bytes-" + std::to_string(getpid()) + ".bib");
    std::ofstream(path, std::ios::binary) << bytes;
    File file;
    std::string result;
    try {
        file.readFromFile(path.string(), 0);
        result = dumpFile(file);
    } catch (const parsing_error& e) {
        result = withoutPath(e.what(), path.string());
    }
    fs::remove(path);
    return result;
}

} // namespace

// UTF-16 reads as its UTF-8 transcoding, and CR-only line ends as line feeds: the same File,
// lines included, as the UTF-8 text with line feeds.
TEST(Reader, ReadsUtf16AndCarriageReturnLineEnds) {
    const std::string text = "% Caf\u00e9\n@misc{k,\n  title = {Caf\u00e9 \u00e0 la carte},\n"
                             "  note = \"x\"}\n@book{b, year = 2000}\n";
    const std::string expected = dumpOfBytes(text);
    ASSERT_NE(expected.find("Caf\\xc3\\xa9 \\xc3\\xa0"), std::string::npos) << expected;
    ASSERT_NE(expected.find("field year \"year\" line 5"), std::string::npos) << expected;
    std::string carriageReturns = text;
    std::replace(carriageReturns.begin(), carriageReturns.end(), '\n', '\r');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE with a byte-order mark", utf16(text, false, true)},
        {"UTF-16BE with a byte-order mark", utf16(text, true, true)},
        {"UTF-16LE without one", utf16(text, false, false)},
        {"UTF-16BE without one", utf16(text, true, false)},
        {"carriage returns alone", carriageReturns},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumpOfBytes(c.bytes), expected) << c.what;
    // Text that does not decode is refused, naming the encoding.
    EXPECT_EQ(dumpOfBytes(utf16(text, false, true) + "x"),
              "Cannot read file $FILE: not valid UTF-16LE text at byte 164 (the text ends inside "
              "a character)");
    EXPECT_EQ(dumpOfBytes(utf16("@misc{k, a = 1}", true, true) + std::string("\xDC\x00", 2)),
              "Cannot read file $FILE: not valid UTF-16BE text at byte 32");
}

TEST(Reader, StrictQuoteMessage) {
    File file;
    try {
        file.readFromFile((fixtures / "invalid" / "strict-quote.bib").string(), 0);
        FAIL() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "BibTeX compliance does not allow escaped double quotes (\\\") in double quoted "
                  "field values (field = \"a value\"). Use braces instead (field = {a \" in "
                  "value} or field=\" a {\"} in value\")");
        EXPECT_EQ(std::string(e.what()).size(), 181u);
    }
}

TEST(Reader, PathsThatCannotBeOpened) {
    fs::path missing = fixtures / "no-such-file.bib";
    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {fixtures / "valid", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        File file;
        file.setComment("untouched");
        try {
            file.readFromFile(c.path.string(), 0);
            ADD_FAILURE() << "no error";
        } catch (const parsing_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file " + c.path.string() + ": " + c.reason);
            EXPECT_TRUE(e.isInline());
        }
        EXPECT_TRUE(file.entries().empty());
        EXPECT_EQ(file.comment(), "untouched");
    }
}

TEST(Reader, UnreadableFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    fs::path path =
        fs::temp_directory_path() / ("qenbib-unreadable-" + std::to_string(getpid()) + ".bib");
    std::ofstream(path) << "@misc{k, a = 1}";
    fs::permissions(path, fs::perms::none);
    File file;
    try {
        file.readFromFile(path.string(), 0);
        ADD_FAILURE() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file " + path.string() + ": Permission denied");
    }
    fs::remove(path);
    EXPECT_TRUE(file.entries().empty());
}

namespace {

// A stream that delivers `text` and then fails as a file whose device breaks down does.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("device gone"); }

private:
    std::string text_;
};

} // namespace

TEST(Reader, ReadErrorMidwayKeepsWhatWasRead) {
    // The free text runs past the first block, so that the failure comes after a good read.
    std::string text =
        "@misc{first, a = 1}\n" + std::string(100000, 'x') + "\n@misc{second, a = 2}";
    FailingBuffer buffer(text);
    std::istream input(&buffer);
    File file;
    try {
        qenbib::readBibStream(file, input, "broken.bib", 0);
        FAIL() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot read file broken.bib: ")) << e.what();
        EXPECT_TRUE(e.isInline());
    }
    ASSERT_EQ(file.entries().size(), 1u);
    EXPECT_EQ(file.entries()[0].key(), "first");
    EXPECT_EQ(file.entries()[0].comment(), "");
}

// The reader takes its input in blocks and scans runs of characters in place: every construct
// must read the same wherever a block ends in it. Blank padding before the text moves each
// character of it across the end of the first block in turn; it changes the first comment
// only (and columns of line 1, which the dump does not show).
TEST(Reader, ConstructsAcrossBlockEnds) {
    const std::string text =
        "@String{jan = \"January\"}\n@preamble{\"x\" # {y}}\n@COMMENT{skip}\n"
        "@Article{Key:1-a,\n  Title = {A {Nested} value\twith\ttabs},\n"
        "\tauthor = \"Q \\{u\\} {\\\"o} \\\n next\",\n"
        "  year = 2001, month = jan # \" 1\" # {2},\n  note = {line\r\nbreak}\r\n}\n"
        "@misc(k2, title = {a)b})\n";
    auto dumpOf = [](const std::string& input, const std::string& padding) {
        std::istringstream stream(input);
        File file;
        qenbib::readBibStream(file, stream, "in.bib", 2);
        std::string dump = dumpFile(file);
        if (!padding.empty())
            dump.replace(dump.find(padding), padding.size(), "");
        return dump;
    };
    const std::string expected = dumpOf(text, "");
    EXPECT_NE(expected.find("field title \"Title\" line 5: Braced \"A {Nested} value\\twith"),
              std::string::npos)
        << expected;
    const std::size_t block = 1 << 16;
    for (std::size_t shift = 0; shift <= text.size() + 8; ++shift) {
        SCOPED_TRACE(shift);
        const std::string padding(block - text.size() - 4 + shift, ' ');
        EXPECT_EQ(dumpOf(padding + text, padding), expected);
    }
}

// A read reports the bytes read once per block of 64 kB, never per character, up to the whole
// input, and reads the same as without a report.
TEST(Reader, ReportsTheBytesReadOncePerBlock) {
    std::string text;
    for (int i = 0; text.size() < 300'000; ++i)
        text += "@misc{k" + std::to_string(i) + ", title = {Entry number " + std::to_string(i) +
                "}, year = 2001}\n";
    auto read = [&text](File& file) {
        std::istringstream stream(text);
        qenbib::readBibStream(file, stream, "in.bib", 0);
        return dumpFile(file);
    };
    File plain, reported;
    std::vector<std::uint64_t> reports;
    reported.setReadProgress([&reports](std::uint64_t bytes) { reports.push_back(bytes); });
    EXPECT_EQ(read(reported), read(plain));
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), text.size() / (1 << 16) + 1);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), text.size());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define READER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define READER_TEST_SANITIZED 1
#endif
#endif
#ifndef READER_TEST_SANITIZED
#define READER_TEST_SANITIZED 0
#endif

namespace {

// Reads `path`, a file of `lines` "@comment" lines, with an address space limited to what the
// process uses now and half the room of a FileEntry per line; exits with 0 when it read them.
[[noreturn]] void readWithLittleMemory(const fs::path& path, std::size_t lines) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                   lines * sizeof(qenbib::FileEntry) / 2;
    rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
    File file;
    try {
        file.readFromFile(path.string(), 0);
    } catch (const parsing_error&) {
        std::_Exit(2);
    }
    std::_Exit(file.entries().empty() && file.comment().size() == lines * 9 ? 0 : 3);
}

} // namespace

// The reader reserves room for one entry per line that starts with '@'. A file of many
// "@comment" lines holds no entry: with too little memory for that room it still reads.
TEST(Reader, ReadsWithoutMemoryForTheGuessedEntries) {
#if READER_TEST_SANITIZED
    GTEST_SKIP() << "an address space limit leaves the sanitizers no room";
#endif
    fs::path path =
        fs::temp_directory_path() / ("qenbib-many-comments-" + std::to_string(getpid()) + ".bib");
    const std::size_t lines = 2'000'000;
    {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i)
            text += "@comment\n";
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EXIT(readWithLittleMemory(path, lines), testing::ExitedWithCode(0), "");
    fs::remove(path);
}

TEST(Reader, SecondReadAddsToTheFile) {
    File file;
    fs::path bib = fixtures / "valid" / "commands.bib";
    testing::internal::CaptureStdout();
    file.readFromFile(bib.string(), 0);
    std::size_t entries = file.entries().size();
    std::size_t preamble = file.preambleComponents().size();
    std::size_t strings = file.strings().size();
    file.setComment("replaced");
    file.readFromFile(bib.string(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(file.entries().size(), 2 * entries);
    EXPECT_EQ(file.preambleComponents().size(), 2 * preamble);
    EXPECT_EQ(file.strings().size(), strings);
    EXPECT_NE(file.comment(), "replaced");
    for (const qenbib::FileEntry& entry : file.entries())
        EXPECT_EQ(entry.file, &file);
}

// A macro defined through a long chain of others is expanded as each definition is read, so a
// chain costs linear time and the field holds the text at its end.
TEST(Reader, LongMacroChainExpands) {
    const int length = 100'000;
    std::string text = "@string{a0 = \"x\"}\n";
    for (int i = 1; i < length; ++i)
        text += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) +
                (i % 1000 == 0 ? " # \"y\"" : "") + "}\n";
    text += "@misc{k, title = a" + std::to_string(length - 1) + " # \"z\"}\n";
    std::istringstream stream(text);
    File file;
    qenbib::readBibStream(file, stream, "chain.bib", 0);
    ASSERT_EQ(file.entries().size(), 1u);
    qenbib::FileEntry entry = file.entries()[0];
    EXPECT_EQ(entry.field("title").value(), "x" + std::string(length / 1000 - 1, 'y') + "z");
    EXPECT_EQ(file.strings().size(), std::size_t(length));
}

// Twenty lines double a macro to 4 MiB; fields naming it may take 256 MiB from macros in all
// in one read, and the field that would pass that is an error at its '='.
TEST(Reader, FieldsTakeLimitedTextFromMacros) {
    std::string text = "@string{a0 = \"0123456789abcdef\"}\n";
    for (int i = 1; i <= 18; ++i)
        text += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " # a" +
                std::to_string(i - 1) + "}\n";
    const std::size_t fit = qenbib::maxFieldMacroText / qenbib::maxMacroText;
    for (std::size_t i = 0; i <= fit; ++i)
        text += "@misc{k" + std::to_string(i) + ", title = a18, title = a18}\n";
    std::istringstream stream(text);
    File file;
    testing::internal::CaptureStdout();
    try {
        qenbib::readBibStream(file, stream, "fields.bib", 0);
        ADD_FAILURE() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_STREQ(e.what(), qenbib::fieldMacroTextMessage);
        EXPECT_EQ(e.fileName(), "fields.bib");
        EXPECT_EQ(e.line(), 20 + fit);
        EXPECT_EQ(e.column(), 19u);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(file.entries().size(), fit + 1);
    EXPECT_EQ(file.entries()[fit].fields().size(), 0u);
    EXPECT_EQ(file.stringText("a18", false).size(), qenbib::maxMacroText);
}

// Values of a megabyte or more, braced, quoted, joined to others and in a macro, read whole,
// and the tokens after them read as before.
TEST(Reader, HugeValuesReadWhole) {
    const std::string braced = std::string(1 << 20, 'b') + "\n" + std::string(1 << 20, 'c');
    const std::string quoted(3 << 19, 'q');
    const std::string macro(1 << 21, 'm');
    const std::string text = "@string{big = {" + macro + "}}\n@misc{a, note = {" + braced +
                             "}, title = \"" + quoted + "\" # { tail } # big, year = 2001}\n" +
                             "@misc{b, note = {after}}\n";
    std::istringstream stream(text);
    File file;
    qenbib::readBibStream(file, stream, "huge.bib", 0);
    ASSERT_EQ(file.entries().size(), 2u);
    qenbib::FileEntry a = file.entries()[0];
    EXPECT_TRUE(a.field("note").value() == braced);
    EXPECT_TRUE(a.field("title").value() == quoted + " tail " + macro);
    EXPECT_EQ(a.field("year").value(), "2001");
    qenbib::FileEntry b = file.entries()[1];
    EXPECT_EQ(b.field("note").value(), "after");
    EXPECT_TRUE(file.stringText("big", false) == macro);
}
