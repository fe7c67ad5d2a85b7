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
    ConstRef getNodeValue(node n) const {
        if (n.id < nodeValues_.size())
            return nodeValues_[n.id];
        return nodeDefault_;
    }
    ConstRef getEdgeValue(edge e) const {
        if (e.id < edgeValues_.size())
            return edgeValues_[e.id];
        return edgeDefault_;
    }
    /// Stores `value` for `n`. No effect when `n` is not an element of the graph.
    void setNodeValue(node n, const T& value) {
        if (n.id >= nodeValues_.size() && !growNodes(n))
            return;
        nodeValues_[n.id] = value;
    }
    void setEdgeValue(edge e, const T& value) {
        if (e.id >= edgeValues_.size() && !growEdges(e))
            return;
        edgeValues_[e.id] = value;
    }
    /// Makes `value` the node default: every node, also one created later, then has it.
    void setAllNodeValue(const T& value) {
        nodeDefault_ = value;
        nodeValues_.clear();
        nodeValues_.shrink_to_fit();
    }
    void setAllEdgeValue(const T& value) {
        edgeDefault_ = value;
        edgeValues_.clear();
        edgeValues_.shrink_to_fit();
    }
    ConstRef getNodeDefaultValue() const { return nodeDefault_; }
    ConstRef getEdgeDefaultValue() const { return edgeDefault_; }

    unsigned numberOfNonDefaultValuatedNodes() const override {
        unsigned count = 0;
        for (std::size_t i = 0; i < nodeValues_.size(); ++i)
            if (!(nodeValues_[i] == nodeDefault_) && getGraph()->isElement(node(unsigned(i))))
                ++count;
        return count;
    }
    unsigned numberOfNonDefaultValuatedEdges() const override {
        unsigned count = 0;
        for (std::size_t i = 0; i < edgeValues_.size(); ++i)
            if (!(edgeValues_[i] == edgeDefault_) && getGraph()->isElement(edge(unsigned(i))))
                ++count;
        return count;
    }

    std::string getNodeStringValue(node n) const override { return valueToString(getNodeValue(n)); }
    std::string getEdgeStringValue(edge e) const override { return valueToString(getEdgeValue(e)); }
    bool setNodeStringValue(node n, const std::string& text) override {
        T value;
        if (!valueFromString(text, value))
            return false;
        setNodeValue(n, value);
        return true;
    }
    bool setEdgeStringValue(edge e, const std::string& text) override {
        T value;
        if (!valueFromString(text, value))
            return false;
        setEdgeValue(e, value);
        return true;
    }
    std::string getNodeDefaultStringValue() const override {
        return valueToString(getNodeDefaultValue());
    }
    std::string getEdgeDefaultStringValue() const override {
        return valueToString(getEdgeDefaultValue());
    }
    bool setAllNodeStringValue(const std::string& text) override {
        T value;
        if (!valueFromString(text, value))
            return false;
        setAllNodeValue(value);
        return true;
    }
    bool setAllEdgeStringValue(const std::string& text) override {
        T value;
        if (!valueFromString(text, value))
            return false;
        setAllEdgeValue(value);
        return true;
    }

private:
    // Makes room for every current element; false when the element is not one.
    bool growNodes(node n) {
        if (!getGraph()->isElement(n))
            return false;
        nodeValues_.resize(getGraph()->maxNodeId(), nodeDefault_);
        return true;
    }
    bool growEdges(edge e) {
        if (!getGraph()->isElement(e))
            return false;
        edgeValues_.resize(getGraph()->maxEdgeId(), edgeDefault_);
        return true;
    }

    Stored nodeDefault_{};
    Stored edgeDefault_{};
    std::vector<Stored> nodeValues_;
    std::vector<Stored> edgeValues_;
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
