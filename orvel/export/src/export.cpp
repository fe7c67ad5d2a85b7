// The table of output formats, chosen by file extension.
#include <orvel/export.h>

#include <cctype>
#include <filesystem>

namespace orv {
namespace {

// Works byte by byte, so ".SVG" becomes ".svg". The cast to unsigned char is needed because
// std::tolower is undefined for a negative char, which a byte of a UTF-8 name can be.
std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string knownExtensions() {
    std::string list;
    for (const ExportFormat& f : exportFormats())
        list += (list.empty() ? "" : ", ") + std::string(f.extension);
    return list;
}

} // namespace

// Built on the first call and kept until the program ends, so the pointers findExportFormat
// returns into it stay valid. An extension here needs its dot and lower case, or the lookup can't
// match it.
const std::vector<ExportFormat>& exportFormats() {
    static const std::vector<ExportFormat> formats = {
        {".gexf", "GEXF 1.2, for Gephi", exportGEXF},
        {".graphml", "GraphML, for networkx, igraph, Cytoscape and yEd", exportGraphML},
        {".html", "an interactive map page (sigma.js), self-contained", exportMapPage},
        {".json", "node-link JSON, for networkx, d3 and Cytoscape.js", exportJSON},
        {".png", "a PNG picture of the map that fits a 1920 × 1080 slide", exportPNG},
        {".svg", "an SVG map: sizes, colours, labels that fit and a legend", exportSVG},
    };
    return formats;
}

const ExportFormat* findExportFormat(const std::string& path, std::string& error) {
    // Only the last suffix counts: "map.old.JSON" gives ".json". A file named just ".svg" has no
    // extension for std::filesystem and ends in the first error below.
    const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
    for (const ExportFormat& f : exportFormats())
        if (extension == f.extension)
            return &f;
    if (extension.empty())
        error = "\"" + path +
                "\" has no extension to choose the output format by; known: " + knownExtensions();
    else
        error = "unknown output format \"" + extension + "\" of \"" + path +
                "\"; known: " + knownExtensions();
    return nullptr;
}

} // namespace orv
