// The table of output formats and the file-writing front of it.
#include "exporters.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace orv::cli {

// The map is built on the first call and shared afterwards, so the iterator and the end() that
// exportGraph compares belong to the same container.
const std::map<std::string, Exporter>& exporters() {
    // Add a format here: {"extension", {"description", function}}.
    static const std::map<std::string, Exporter> table;
    return table;
}

bool exportGraph(const orv::Graph& graph, const std::string& path, std::string& error) {
    std::string extension = std::filesystem::path(path).extension().string();
    // extension() keeps the dot and the case: "out/a.DOT" gives ".DOT", then "DOT", then "dot" to
    // match the keys.
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    auto it = exporters().find(extension);
    if (it == exporters().end()) {
        error = path + ": no output format for the extension \"" + extension + "\"";
        if (exporters().empty()) {
            error += " (no output formats are available)";
        } else {
            error += "; known:";
            for (const auto& [ext, exporter] : exporters())
                error += " " + ext;
        }
        return false;
    }
    // Opening truncates an existing file, so it waits until a format is found; binary mode keeps
    // newlines from being translated.
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = path + ": cannot open for writing";
        return false;
    }
    std::string message;
    if (!it->second.write(graph, out, message)) {
        error = path + ": " + message;
        return false;
    }
    // Closing flushes what is still buffered, so a full disk may show only here, which is why the
    // stream is tested again.
    out.close();
    if (!out) {
        error = path + ": writing failed";
        return false;
    }
    return true;
}

} // namespace orv::cli
