// A small streaming XML writer over libxml2's xmlTextWriter that makes every text it is given
// valid UTF-8 that XML 1.0 allows before libxml2 escapes it.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

typedef struct _xmlTextWriter* xmlTextWriterPtr;

namespace orv::output {

class XmlWriter {
public:
    /// Starts a UTF-8 document on `out`, indented when `indent`.
    XmlWriter(std::ostream& out, bool indent);
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    /// Opens the element `name` (a name of the format, written as it is).
    void start(const char* name);
    /// An attribute of the element just opened; `value` is any byte string.
    void attribute(const char* name, std::string_view value);
    /// Character data; `text` is any byte string.
    void text(std::string_view text);
    /// Closes the innermost open element.
    void end();
    /// Whether a step failed or the stream went bad: from then on the writer writes nothing,
    /// and the caller may stop.
    bool failed() const { return !writing(); }
    /// Closes every open element and flushes the output. False, with a message in `error`, when
    /// any step failed or the stream went bad.
    bool finish(std::string& error);

private:
    void check(int result);
    bool writing() const;

    std::ostream& out_;
    xmlTextWriterPtr writer_ = nullptr;
    bool failed_ = false;
    // libxml2's error handler while this writer lives, restored afterwards.
    void* savedErrorHandler_;
    void* savedErrorContext_;
};

} // namespace orv::output
