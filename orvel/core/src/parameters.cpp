// String collections, data sets and parameter descriptions.
#include <orvel/parameters.h>

#include <orvel/error.h>
#include <orvel/properties.h>

#include <algorithm>

namespace orv {

// --- StringCollection ---

StringCollection::StringCollection(const std::string& textSplitAtSemicolons) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = textSplitAtSemicolons.find(';', start);
        // At the last piece `semicolon` is npos, and substr() cuts the oversized length to the
        // rest of the text. Empty pieces are kept: "a;;b" gives three values.
        values_.push_back(textSplitAtSemicolons.substr(start, semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
}

// An index past the end is refused and the current value stays as it was.
bool StringCollection::setCurrent(unsigned index) {
    if (index >= values_.size())
        return false;
    current_ = index;
    return true;
}

bool StringCollection::setCurrent(const std::string& value) {
    // With duplicate values the first match becomes current.
    auto it = std::find(values_.begin(), values_.end(), value);
    if (it == values_.end())
        return false;
    current_ = static_cast<unsigned>(it - values_.begin());
    return true;
}

std::string StringCollection::getCurrentString() const {
    return current_ < values_.size() ? values_[current_] : std::string();
}

// --- DataSet ---

std::any& DataSet::slot(const std::string& name) {
    // A linear search keeps the entries in the order they were added; an unknown name gets a new
    // entry with an empty value for the caller to fill.
    for (auto& [key, value] : entries_)
        if (key == name)
            return value;
    return entries_.emplace_back(name, std::any()).second;
}

const std::any* DataSet::find(const std::string& name) const {
    for (const auto& [key, value] : entries_)
        if (key == name)
            return &value;
    return nullptr;
}

void DataSet::remove(const std::string& name) {
    std::erase_if(entries_, [&name](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> DataSet::names() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_)
        result.push_back(entry.first);
    return result;
}

void DataSet::addMissing(const DataSet& other) {
    // Entries already present keep their values, whatever their type; only names not found are
    // copied.
    for (const auto& entry : other.entries_)
        if (!exists(entry.first))
            entries_.push_back(entry);
}

// --- parameter types ---

namespace {

// Parses `text` with valueFromString() and stores the result; `what` names the type in the message.
template <class T>
bool parseTyped(DataSet& data, const std::string& param, const std::string& text, const char* what,
                std::string& error) {
    T value{};
    // The data set is written only after a successful parse, so a bad text leaves an earlier value
    // in place.
    if (!valueFromString(text, value)) {
        error = "parameter \"" + param + "\": \"" + text + "\" is not " + what;
        return false;
    }
    data.set(param, value);
    return true;
}

} // namespace

bool ParameterType<std::string>::parse(DataSet& data, const std::string& param,
                                       const std::string& text, const std::string&, std::string&) {
    // Any text is a valid string, so this can't fail and the error argument goes unused.
    data.set(param, text);
    return true;
}

bool ParameterType<StringCollection>::parse(DataSet& data, const std::string& param,
                                            const std::string& text,
                                            const std::string& defaultValue, std::string& error) {
    // The default value is the whole list of choices, not one of them. With "fast;good", the text
    // "good" makes index 1 current, while the text "fast;good" itself is accepted and leaves the
    // collection as constructed, which is how buildDefaultDataSet() gets its value through.
    StringCollection choice(defaultValue);
    if (text != defaultValue && !choice.setCurrent(text)) {
        error = "parameter \"" + param + "\": \"" + text + "\" is not one of its values:";
        // The first value follows a space and later ones a comma, so the message ends in: "fast",
        // "good".
        const char* separator = " ";
        for (const std::string& v : choice.values()) {
            error += separator + ("\"" + v + "\"");
            separator = ", ";
        }
        return false;
    }
    // Stores the full collection, so a reader of the data set sees the other choices as well as
    // the current one.
    data.set(param, choice);
    return true;
}

bool ParameterType<bool>::parse(DataSet& data, const std::string& param, const std::string& text,
                                const std::string&, std::string& error) {
    return parseTyped<bool>(data, param, text, "true or false", error);
}

bool ParameterType<int>::parse(DataSet& data, const std::string& param, const std::string& text,
                               const std::string&, std::string& error) {
    return parseTyped<int>(data, param, text, "an integer", error);
}

bool ParameterType<unsigned>::parse(DataSet& data, const std::string& param,
                                    const std::string& text, const std::string&,
                                    std::string& error) {
    return parseTyped<unsigned>(data, param, text, "a non-negative integer", error);
}

bool ParameterType<double>::parse(DataSet& data, const std::string& param, const std::string& text,
                                  const std::string&, std::string& error) {
    return parseTyped<double>(data, param, text, "a number", error);
}

// --- ParameterDescriptionList ---

const ParameterDescription* ParameterDescriptionList::find(const std::string& name) const {
    // The pointer returned leads into the list itself, so it is good only while that description
    // stays where it is.
    for (const ParameterDescription& p : params_)
        if (p.name == name)
            return &p;
    return nullptr;
}

void ParameterDescriptionList::buildDefaultDataSet(DataSet& data) const {
    for (const ParameterDescription& p : params_) {
        std::string message;
        // A default that doesn't parse is logged and skipped: its parameter stays unset and the
        // remaining ones are still filled in. The parsers' messages begin with the word parameter
        // and the name, which completes the logged sentence.
        if (!p.setFromText(data, p.defaultValue, message))
            error() << "default of " << message << '\n';
    }
}

bool ParameterDescriptionList::setFromText(DataSet& data, const std::string& name,
                                           const std::string& text, std::string& error) const {
    // In this method `error` is the caller's string and hides the error() stream function used
    // above. An unknown name is reported there and the data set isn't touched.
    const ParameterDescription* p = find(name);
    if (p == nullptr) {
        error = "no parameter \"" + name + "\"";
        return false;
    }
    return p->setFromText(data, text, error);
}

} // namespace orv
