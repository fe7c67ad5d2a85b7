// Value parts, fields, field handles and entries of the bibliography document model.
#include "entry.h"

#include <cctype>
#include <utility>

namespace qenbib {

std::string lowerCased(const std::string& name) {
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

ValuePart::ValuePart(ValuePartType type, std::string content)
    : type_(type), content_(std::move(content)) {}

Field::Field(std::string name, int line) : name_(std::move(name)), line_(line) {}

FieldHandle::FieldHandle() : name_("{null}") {}

FieldHandle::FieldHandle(Entry* entry, std::string name)
    : name_(std::move(name)), missing_(true), entry_(entry) {}

FieldHandle::FieldHandle(Entry* entry, Position position)
    : name_(position->first), position_(position), entry_(entry) {}

FieldHandle::operator bool() const {
    return entry_ != nullptr && (!position_ || *position_ != entry_->fields().end());
}

std::string FieldHandle::value() const {
    std::string text;
    if (missing_)
        return text;
    for (const ValuePart& part : (*position_)->second.valueParts()) {
        switch (part.type()) {
        case Braced:
        case Quoted:
        case Number:
            text += part.content();
            break;
        case StringName:
            text += entry_->valueOf(part.content());
            break;
        }
    }
    return text;
}

// A missing handle creates its field on first use and from then on is bound to it.
void FieldHandle::bindToField(int line) {
    if (!missing_)
        return;
    FieldHandle created = entry_->addField(name_, -1);
    position_ = created.position_;
    (*position_)->second.line_ = line;
    name_ = created.name_;
    missing_ = false;
}

FieldHandle& FieldHandle::add(const ValuePart& part, int line) {
    bindToField(line);
    (*position_)->second.valueParts_.push_back(part);
    return *this;
}

void FieldHandle::clear() {
    if (!missing_ && position_)
        (*position_)->second.valueParts_.clear();
}

const std::string& FieldHandle::next() {
    Position following = std::next(*position_);
    if (following == entry_->fields().end())
        *this = FieldHandle();
    else
        *this = FieldHandle(entry_, following);
    return name_;
}

Entry::Entry(std::string type, std::string key, int line)
    : type_(std::move(type)), key_(std::move(key)), sortKey_(key_), line_(line) {}

Entry::~Entry() = default;

std::string Entry::valueOf(const std::string&) const {
    return std::string();
}

bool Entry::hasField(const std::string& name) const {
    return fields_.count(name) != 0;
}

FieldHandle Entry::field(const std::string& name) {
    auto found = fields_.find(name);
    if (found == fields_.end())
        return FieldHandle(this, name);
    return FieldHandle(this, found);
}

FieldHandle Entry::firstField() {
    if (fields_.empty())
        return FieldHandle();
    return FieldHandle(this, fields_.begin());
}

FieldHandle Entry::addField(const std::string& name, int line) {
    std::string key = lowerCased(name);
    auto found = fields_.find(key);
    if (found == fields_.end())
        found = fields_.emplace(std::move(key), Field(name, line)).first;
    return FieldHandle(this, found);
}

const std::string& Entry::longestFieldName() const {
    static const std::string noName;
    const std::string* longest = &noName;
    std::string::size_type bestLength = 0;
    bool found = false;
    for (const auto& field : fields_) {
        if (!found || field.first.size() > bestLength) {
            longest = &field.first;
            bestLength = field.first.size();
            found = true;
        }
    }
    return *longest;
}

} // namespace qenbib
