// Plug-in parameters: their descriptions, the data set that carries their values, and the
// string collection type for a choice among fixed texts.
#pragma once

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace orv {

/// How a parameter travels: 0 is input.
enum ParameterDirection { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

/// A choice of one text among a fixed list.
class StringCollection {
public:
    StringCollection() = default;
    /// The texts of `textSplitAtSemicolons` split at ";", the first one chosen.
    explicit StringCollection(const std::string& textSplitAtSemicolons);
    explicit StringCollection(std::vector<std::string> values) : values_(std::move(values)) {}

    /// Chooses the value at `index`; false, and the choice unchanged, when out of range.
    bool setCurrent(unsigned index);
    /// Chooses the value equal to `value`; false, and the choice unchanged, when none is.
    bool setCurrent(const std::string& value);
    /// The index of the chosen value.
    unsigned getCurrent() const { return current_; }
    /// The chosen value; empty for an empty collection.
    std::string getCurrentString() const;

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const std::string& at(std::size_t i) const { return values_.at(i); }
    const std::vector<std::string>& values() const { return values_; }
    void push_back(const std::string& value) { values_.push_back(value); }

    friend bool operator==(const StringCollection&, const StringCollection&) = default;

private:
    std::vector<std::string> values_;
    unsigned current_ = 0;
};

/// Named values of any type. A look-up gives a value only under the type it was stored with.
class DataSet {
public:
    /// Stores `value` under `name`, replacing any value stored there.
    template <class T> void set(const std::string& name, const T& value) { slot(name) = value; }
    /// A text literal is stored as std::string.
    void set(const std::string& name, const char* value) { slot(name) = std::string(value); }

    /// Copies the value stored under `name` into `value` and returns true. Returns false and
    /// leaves `value` alone when the name is absent or holds a value of another type.
    template <class T> bool get(const std::string& name, T& value) const {
        const std::any* stored = find(name);
        if (stored == nullptr)
            return false;
        const T* typed = std::any_cast<T>(stored);
        if (typed == nullptr)
            return false;
        value = *typed;
        return true;
    }
    /// True when `name` holds a value of type T.
    template <class T> bool holds(const std::string& name) const {
        const std::any* stored = find(name);
        return stored != nullptr && std::any_cast<T>(stored) != nullptr;
    }

    bool exists(const std::string& name) const { return find(name) != nullptr; }
    /// Removes `name`; no effect when absent.
    void remove(const std::string& name);
    /// The names, in the order they were first set.
    std::vector<std::string> names() const;
    std::size_t size() const { return entries_.size(); }
    /// Copies into this set every value of `other` whose name is absent here.
    void addMissing(const DataSet& other);

private:
    std::any& slot(const std::string& name);
    const std::any* find(const std::string& name) const;

    std::vector<std::pair<std::string, std::any>> entries_;
};

/// One declared parameter of a plug-in.
struct ParameterDescription {
    std::string name;
    std::string typeName; ///< "string", "StringCollection", "bool", "int", "unsigned int", "double"
    std::string help;     ///< an HTML text
    std::string defaultValue;
    bool mandatory = true;
    ParameterDirection direction = IN_PARAM;

    /// Stores in `data`, under this parameter's name, the value that `text` denotes. For a
    /// string collection `text` chooses one of the values of the default. False with a message
    /// in `error` when the text is not a value of the parameter's type.
    bool setFromText(DataSet& data, const std::string& text, std::string& error) const {
        return parser(data, name, text, defaultValue, error);
    }

    /// Parses text into a typed value in a data set; ParameterDescriptionList::add chooses it
    /// from the parameter's type.
    using Parser = bool (*)(DataSet& data, const std::string& name, const std::string& text,
                            const std::string& defaultValue, std::string& error);
    Parser parser = nullptr;
};

/// The type names and text parsers of the parameter types.
template <class T> struct ParameterType; // left undefined: unsupported parameter type
#define ORVEL_PARAMETER_TYPE(Type, Name)                                                           \
    template <> struct ParameterType<Type> {                                                       \
        static constexpr const char* name = Name;                                                  \
        static bool parse(DataSet& data, const std::string& param, const std::string& text,        \
                          const std::string& defaultValue, std::string& error);                    \
    }
ORVEL_PARAMETER_TYPE(std::string, "string");
ORVEL_PARAMETER_TYPE(StringCollection, "StringCollection");
ORVEL_PARAMETER_TYPE(bool, "bool");
ORVEL_PARAMETER_TYPE(int, "int");
ORVEL_PARAMETER_TYPE(unsigned, "unsigned int");
ORVEL_PARAMETER_TYPE(double, "double");
#undef ORVEL_PARAMETER_TYPE

/// The parameters a plug-in declares, in declaration order.
class ParameterDescriptionList {
public:
    using const_iterator = std::vector<ParameterDescription>::const_iterator;

    /// Declares the parameter `name` of type T with an HTML help text and a default given as
    /// text (for a StringCollection: its values separated by ";", the first being the default).
    template <class T>
    void add(const std::string& name, const std::string& help, const std::string& defaultValue,
             bool mandatory = true, ParameterDirection direction = IN_PARAM) {
        params_.push_back(ParameterDescription{name, ParameterType<T>::name, help, defaultValue,
                                               mandatory, direction, &ParameterType<T>::parse});
    }

    const_iterator begin() const { return params_.begin(); }
    const_iterator end() const { return params_.end(); }
    std::size_t size() const { return params_.size(); }
    bool empty() const { return params_.empty(); }
    /// The parameter `name`, nullptr when none is declared.
    const ParameterDescription* find(const std::string& name) const;

    /// Stores every parameter's default value in `data` (a parameter whose default text does
    /// not convert is left out, with a message on orv::error()).
    void buildDefaultDataSet(DataSet& data) const;
    /// Stores in `data` the value that `text` denotes for parameter `name`; false with a message
    /// in `error` when no such parameter exists or the text does not convert.
    bool setFromText(DataSet& data, const std::string& name, const std::string& text,
                     std::string& error) const;

private:
    std::vector<ParameterDescription> params_;
};

} // namespace orv
