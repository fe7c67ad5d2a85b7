// Properties: values attached to the nodes and edges of a graph, one typed property per name,
// stored in arrays indexed by element id, with the text forms used by files and the command.
#pragma once

#include <orvel/color.h>
#include <orvel/graph.h>

#include <string>
#include <type_traits>
#include <vector>

namespace orv {

/// A point in space.
struct Coord {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Coord&, const Coord&) = default;
};

/// A box size: width, height, depth.
struct Size {
    double w = 1, h = 1, d = 1;
    friend bool operator==(const Size&, const Size&) = default;
};

// Text forms of property values. valueToString() gives a text that valueFromString() reads back
// to the same value. valueFromString() returns false and leaves `value` alone when the whole text
// is not a value of the type: numbers allow surrounding blanks only, and are refused out of range;
// bool is "true" or "false"; Color "(r,g,b,a)"; Coord "(x,y,z)"; Size "(w,h,d)"; vectors "(1,2,3)"
// and ("a","b") with double-quoted strings using backslash escapes; a string is its own text.
std::string valueToString(const std::string& value);
std::string valueToString(int value);
std::string valueToString(unsigned value);
std::string valueToString(bool value);
std::string valueToString(double value);
std::string valueToString(const Color& value);
std::string valueToString(const Coord& value);
std::string valueToString(const Size& value);
std::string valueToString(const std::vector<int>& value);
std::string valueToString(const std::vector<std::string>& value);
bool valueFromString(const std::string& text, std::string& value);
bool valueFromString(const std::string& text, int& value);
bool valueFromString(const std::string& text, unsigned& value);
bool valueFromString(const std::string& text, bool& value);
bool valueFromString(const std::string& text, double& value);
bool valueFromString(const std::string& text, Color& value);
bool valueFromString(const std::string& text, Coord& value);
bool valueFromString(const std::string& text, Size& value);
bool valueFromString(const std::string& text, std::vector<int>& value);
bool valueFromString(const std::string& text, std::vector<std::string>& value);

/// The untyped face of every property: its name, its type name and its values as text.
/// A property belongs to the graph that created it.
class PropertyInterface {
public:
    PropertyInterface(Graph* graph, const std::string& name) : graph_(graph), name_(name) {}
    virtual ~PropertyInterface();
    PropertyInterface(const PropertyInterface&) = delete;
    PropertyInterface& operator=(const PropertyInterface&) = delete;

    const std::string& getName() const { return name_; }
    Graph* getGraph() const { return graph_; }
    /// "string", "int", "bool", "double", "color", "layout", "size", "vector<int>" or
    /// "vector<string>".
    virtual std::string getTypename() const = 0;

    /// The value of `n` (or `e`) as text.
    virtual std::string getNodeStringValue(node n) const = 0;
    virtual std::string getEdgeStringValue(edge e) const = 0;
    /// Stores the value that `text` denotes; false, and the value unchanged, when the text does
    /// not convert to the property's type.
    virtual bool setNodeStringValue(node n, const std::string& text) = 0;
    virtual bool setEdgeStringValue(edge e, const std::string& text) = 0;
    virtual std::string getNodeDefaultStringValue() const = 0;
    virtual std::string getEdgeDefaultStringValue() const = 0;
    /// Sets the default from text, as setAllNodeValue() does; false when the text does not
    /// convert.
    virtual bool setAllNodeStringValue(const std::string& text) = 0;
    virtual bool setAllEdgeStringValue(const std::string& text) = 0;

    /// The number of nodes (edges) of the graph whose value differs from the default.
    virtual unsigned numberOfNonDefaultValuatedNodes() const = 0;
    virtual unsigned numberOfNonDefaultValuatedEdges() const = 0;

private:
    Graph* graph_;
    std::string name_;
};

/// The shared code of the typed properties: a default and an array of values for nodes, the
/// same for edges. An element beyond the stored values has the default, so a node created
/// later has it too.
template <class T> class TypedProperty : public PropertyInterface {
    // bool is stored in bytes: std::vector<bool> cannot hand out references.
    using Stored = std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>;

public:
    using ValueType = T;
    /// What the getters return: a reference, a copy for bool.
    using ConstRef = std::conditional_t<std::is_same_v<T, bool>, bool, const T&>;

    TypedProperty(Graph* graph, const std::string& name) : PropertyInterface(graph, name) {}

    /// The value of `n`: the stored one, else the node default.
    ConstRef getNodeValue(node n) const { return nodes_.get(n); }
    ConstRef getEdgeValue(edge e) const { return edges_.get(e); }
    /// Stores `value` for `n`. No effect when `n` is not an element of the graph.
    void setNodeValue(node n, const T& value) { nodes_.set(*getGraph(), n, value); }
    void setEdgeValue(edge e, const T& value) { edges_.set(*getGraph(), e, value); }
    /// Makes `value` the node default: every node, also one created later, then has it.
    void setAllNodeValue(const T& value) { nodes_.setAll(value); }
    void setAllEdgeValue(const T& value) { edges_.setAll(value); }
    ConstRef getNodeDefaultValue() const { return nodes_.defaultValue; }
    ConstRef getEdgeDefaultValue() const { return edges_.defaultValue; }

    unsigned numberOfNonDefaultValuatedNodes() const override {
        return nodes_.nonDefaultCount(*getGraph());
    }
    unsigned numberOfNonDefaultValuatedEdges() const override {
        return edges_.nonDefaultCount(*getGraph());
    }

    std::string getNodeStringValue(node n) const override { return valueToString(getNodeValue(n)); }
    std::string getEdgeStringValue(edge e) const override { return valueToString(getEdgeValue(e)); }
    bool setNodeStringValue(node n, const std::string& text) override {
        return parsed(text, [&](const T& v) { setNodeValue(n, v); });
    }
    bool setEdgeStringValue(edge e, const std::string& text) override {
        return parsed(text, [&](const T& v) { setEdgeValue(e, v); });
    }
    std::string getNodeDefaultStringValue() const override {
        return valueToString(getNodeDefaultValue());
    }
    std::string getEdgeDefaultStringValue() const override {
        return valueToString(getEdgeDefaultValue());
    }
    bool setAllNodeStringValue(const std::string& text) override {
        return parsed(text, [&](const T& v) { setAllNodeValue(v); });
    }
    bool setAllEdgeStringValue(const std::string& text) override {
        return parsed(text, [&](const T& v) { setAllEdgeValue(v); });
    }

private:
    // The values of one kind of element (Element is node or edge), indexed by id.
    template <class Element> struct Column {
        Stored defaultValue{};
        std::vector<Stored> values;

        ConstRef get(Element x) const { return x.id < values.size() ? values[x.id] : defaultValue; }
        void set(const Graph& graph, Element x, const T& value) {
            if (x.id >= values.size()) {
                if (!graph.isElement(x))
                    return;
                values.resize(limit(graph, x), defaultValue); // room for every current element
            }
            values[x.id] = value;
        }
        void setAll(const T& value) {
            defaultValue = value;
            values.clear();
            values.shrink_to_fit();
        }
        unsigned nonDefaultCount(const Graph& graph) const {
            unsigned count = 0;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (!(values[i] == defaultValue) && graph.isElement(Element(unsigned(i))))
                    ++count;
            return count;
        }
        static unsigned limit(const Graph& graph, node) { return graph.maxNodeId(); }
        static unsigned limit(const Graph& graph, edge) { return graph.maxEdgeId(); }
    };

    // Converts `text` and hands the value to `store`; false when it does not convert.
    template <class Store> static bool parsed(const std::string& text, Store store) {
        T value{};
        if (!valueFromString(text, value))
            return false;
        store(value);
        return true;
    }

    Column<node> nodes_;
    Column<edge> edges_;
};

// The property types. Each is created by Graph::getLocalProperty<P>(name).
#define ORVEL_DECLARE_PROPERTY(Class, Value, TypeName)                                             \
    class Class : public TypedProperty<Value> {                                                    \
    public:                                                                                        \
        static constexpr const char* propertyTypename = TypeName;                                  \
        Class(Graph* graph, const std::string& name) : TypedProperty(graph, name) {}               \
        ~Class() override;                                                                         \
        std::string getTypename() const override { return propertyTypename; }                      \
    }

ORVEL_DECLARE_PROPERTY(StringProperty, std::string, "string");
ORVEL_DECLARE_PROPERTY(IntegerProperty, int, "int");
ORVEL_DECLARE_PROPERTY(BooleanProperty, bool, "bool");
ORVEL_DECLARE_PROPERTY(DoubleProperty, double, "double");
ORVEL_DECLARE_PROPERTY(ColorProperty, Color, "color");
ORVEL_DECLARE_PROPERTY(LayoutProperty, Coord, "layout");
ORVEL_DECLARE_PROPERTY(SizeProperty, Size, "size");
ORVEL_DECLARE_PROPERTY(IntegerVectorProperty, std::vector<int>, "vector<int>");
ORVEL_DECLARE_PROPERTY(StringVectorProperty, std::vector<std::string>, "vector<string>");

#undef ORVEL_DECLARE_PROPERTY

} // namespace orv
