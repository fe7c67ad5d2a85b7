// The XML writer: libxml2's xmlTextWriter writing into a std::ostream.
#include "xmlwriter.h"

#include "text.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlwriter.h>

#include <ostream>

namespace orv::output {
namespace {

int writeToStream(void* context, const char* buffer, int length) {
    auto& out = *static_cast<std::ostream*>(context);
    if (out)
        out.write(buffer, length);
    return out ? length : -1;
}

int closeStream(void*) {
    return 0;
}

// libxml2 reports a failed write on standard error besides returning an error; the writer's
// caller reports it once, with the file's name, so libxml2's own report is dropped.
void dropError(void*, const char*, ...) {}

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

} // namespace

XmlWriter::XmlWriter(std::ostream& out, bool indent)
    : out_(out), savedErrorHandler_(reinterpret_cast<void*>(xmlGenericError)),
      savedErrorContext_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, dropError);
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(writeToStream, closeStream, &out, nullptr);
    if (buffer)
        writer_ = xmlNewTextWriter(buffer); // owns the buffer from here on
    if (!writer_) {
        if (buffer)
            xmlOutputBufferClose(buffer);
        failed_ = true;
        return;
    }
    if (indent) {
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterSetIndentString(writer_, xml("  "));
    }
    check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr));
}

XmlWriter::~XmlWriter() {
    if (writer_)
        xmlFreeTextWriter(writer_);
    xmlSetGenericErrorFunc(savedErrorContext_,
                           reinterpret_cast<xmlGenericErrorFunc>(savedErrorHandler_));
}

void XmlWriter::check(int result) {
    if (result < 0)
        failed_ = true;
}

bool XmlWriter::writing() const {
    // After a failed write libxml2 would go on, at a cost that grows with the open elements it
    // keeps in a list: the first failure ends the document.
    return writer_ && !failed_ && out_;
}

void XmlWriter::start(const char* name) {
    if (writing())
        check(xmlTextWriterStartElement(writer_, xml(name)));
}

void XmlWriter::attribute(const char* name, std::string_view value) {
    if (writing())
        check(xmlTextWriterWriteAttribute(writer_, xml(name), xml(xmlText(value).c_str())));
}

void XmlWriter::text(std::string_view text) {
    if (writing())
        check(xmlTextWriterWriteString(writer_, xml(xmlText(text).c_str())));
}

void XmlWriter::end() {
    if (writing())
        check(xmlTextWriterEndElement(writer_));
}

bool XmlWriter::finish(std::string& error) {
    if (writing()) {
        check(xmlTextWriterEndDocument(writer_));
        check(xmlTextWriterFlush(writer_));
    }
    out_.flush();
    if (failed_ || !out_) {
        error = "cannot write the XML output";
        return false;
    }
    return true;
}

} // namespace orv::output
