// Writes the test graphs of the three node modes in every output format, as the import builds
// them (the same properties, in the same order), and the bundled example imported in each node
// mode by the import plug-in, for check_outputs.py to read back with the tools users read them
// with. Usage: write_outputs PLUGIN_DIR OUTPUT_DIR EXAMPLE_BIB
//
// The plug-ins are loaded first: the import, its author image ":/bibtex/author.png" (a
// resource of the plug-in, embedded in the pictures) and the layout.
#include <orvel/color.h>
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const authorImage = ":/bibtex/author.png";

// The author properties of modes 0 and 1, obtained in the order the import obtains them (after
// those the caller obtained first), with the node default of "viewShape".
struct Authors {
    explicit Authors(orv::Graph& g)
        : member(g.getLocalProperty<orv::BooleanProperty>("from KoRVA")),
          team(g.getLocalProperty<orv::StringProperty>("KoRVA team")),
          name(g.getLocalProperty<orv::StringProperty>("name")),
          label(g.getLocalProperty<orv::StringProperty>("viewLabel")),
          labelPosition(g.getLocalProperty<orv::IntegerProperty>("viewLabelPosition")),
          color(g.getLocalProperty<orv::ColorProperty>("viewColor")),
          texture(g.getLocalProperty<orv::StringProperty>("viewTexture")) {
        g.getLocalProperty<orv::IntegerProperty>("viewShape")->setAllNodeValue(4);
    }

    orv::BooleanProperty* member;
    orv::StringProperty* team;
    orv::StringProperty* name;
    orv::StringProperty* label;
    orv::IntegerProperty* labelPosition;
    orv::ColorProperty* color;
    orv::StringProperty* texture;

    orv::node add(orv::Graph& g, const std::string& text, bool isMember,
                  const std::string& teamName) {
        const orv::node n = g.addNode();
        name->setNodeValue(n, text);
        label->setNodeValue(n, text);
        labelPosition->setNodeValue(n, 2);
        texture->setNodeValue(n, authorImage);
        if (isMember) {
            member->setNodeValue(n, true);
            color->setNodeValue(n, orv::Color::Aquamarine);
            if (!teamName.empty())
                team->setNodeValue(n, teamName);
        }
        return n;
    }
};

void place(orv::Graph& g, const std::vector<orv::Coord>& at) {
    auto* layout = g.getLocalProperty<orv::LayoutProperty>("viewLayout");
    unsigned i = 0;
    for (orv::node n : g.nodes())
        layout->setNodeValue(n, at[i++]);
}

// Mode 0: authors, one edge per co-author pair and publication. It has a Latin-1 and a code
// page 850 byte in names and keys, a label with markup characters, a team name with a control
// character, parallel edges in both directions, a self-loop and an edge without a year.
void buildAuthors(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* type = g.getLocalProperty<orv::StringProperty>("type");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    Authors a(g);

    const orv::node helene = a.add(g, "H\xc3\xa9l\xc3\xa8ne Lef\xc3\xa8vre", true, "\xc9QUIPE");
    const orv::node jorg = a.add(g, "J\xc3\xb6rg M\xc3\xbcller", false, "");
    const orv::node ada = a.add(g, "Ada <Lovelace> & \"Byron\"", true, "B\tETA\x01");
    const orv::node francois = a.add(g, "Fran\xe7ois Ch\x82nier", false, "");
    a.add(g, " Plato", false, "");

    const auto link = [&](orv::node s, orv::node t, const char* k, const char* ty, int y) {
        const orv::edge e = g.addEdge(s, t);
        key->setEdgeValue(e, k);
        type->setEdgeValue(e, ty);
        year->setEdgeValue(e, y);
    };
    link(helene, jorg, "Lef2019a", "article", 2019);
    link(helene, ada, "Lef2019a", "article", 2019);
    link(jorg, ada, "Lef2019a", "article", 2019);
    link(helene, jorg, "M\xfcller2021", "inproceedings", 2021);
    link(francois, francois, "Self2020", "misc", 0);
    link(jorg, helene, "Rev2022", "article", 2022);
    place(g, {{0, 0, 0}, {10, 0, 0}, {5, 8, 0}, {15, 8, 0}, {20, 0, 0}});
}

// Mode 1: publication nodes (created first, in one call), then author nodes, one edge from
// each author to each of the author's publications; a bare-number field "volume".
void buildAuthorsAndPublications(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* type = g.getLocalProperty<orv::StringProperty>("type");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    g.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    auto* memberPositions = g.getLocalProperty<orv::IntegerVectorProperty>("KoRVA authors");
    auto* teams = g.getLocalProperty<orv::StringVectorProperty>("KoRVA teams");
    g.getLocalProperty<orv::StringProperty>("KoRVA team");
    auto* authors = g.getLocalProperty<orv::StringVectorProperty>("authors");
    Authors a(g);

    std::vector<orv::node> publications;
    g.addNodes(2, publications);
    const auto publication = [&](orv::node p, const std::string& k, const char* ty, int y) {
        key->setNodeValue(p, k);
        type->setNodeValue(p, ty);
        year->setNodeValue(p, y);
        a.label->setNodeValue(p, k);
        a.color->setNodeValue(p, orv::Color::Beige);
    };
    publication(publications[0], "Lef2019a", "article", 2019);
    publication(publications[1], "M\xfcller2021", "inproceedings", 2021);
    authors->setNodeValue(publications[0],
                          {"H\xc3\xa9l\xc3\xa8ne Lef\xc3\xa8vre", "J\xc3\xb6rg M\xc3\xbcller"});
    authors->setNodeValue(publications[1], {"J\xc3\xb6rg M\xc3\xbcller", "al. et"});
    memberPositions->setNodeValue(publications[0], {0});
    teams->setNodeValue(publications[0], {"\xc9QUIPE"});
    g.getLocalProperty<orv::StringProperty>("journal")->setNodeValue(
        publications[0], "J. Graph <Algorithms> & \"Apps\"");
    g.getLocalProperty<orv::IntegerProperty>("volume")->setNodeValue(publications[0], 12);

    const orv::node helene = a.add(g, "H\xc3\xa9l\xc3\xa8ne Lef\xc3\xa8vre", true, "\xc9QUIPE");
    const orv::node jorg = a.add(g, "J\xc3\xb6rg M\xc3\xbcller", false, "");
    const auto link = [&](orv::node s, orv::node t, int y) {
        year->setEdgeValue(g.addEdge(s, t), y);
    };
    link(helene, publications[0], 2019);
    link(jorg, publications[0], 2019);
    link(jorg, publications[1], 2021);
    place(g, {{0, 10, 0}, {10, 10, 0}, {0, 0, 0}, {10, 0, 0}});
}

// Mode 2: publication nodes only, no edges and no layout.
void buildPublications(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* type = g.getLocalProperty<orv::StringProperty>("type");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    auto* memberPositions = g.getLocalProperty<orv::IntegerVectorProperty>("KoRVA authors");
    auto* teams = g.getLocalProperty<orv::StringVectorProperty>("KoRVA teams");
    auto* authors = g.getLocalProperty<orv::StringVectorProperty>("authors");
    auto* label = g.getLocalProperty<orv::StringProperty>("viewLabel");
    g.getLocalProperty<orv::IntegerProperty>("viewLabelPosition");
    auto* color = g.getLocalProperty<orv::ColorProperty>("viewColor");
    g.getLocalProperty<orv::StringProperty>("viewTexture");
    g.getLocalProperty<orv::IntegerProperty>("viewShape")->setAllNodeValue(4);
    std::vector<orv::node> p;
    g.addNodes(3, p);
    const char* keys[] = {"Lef2019a", "M\xfcller2021", "Ada1843"};
    const int years[] = {2019, 2021, 1843};
    for (int i = 0; i < 3; ++i) {
        key->setNodeValue(p[i], keys[i]);
        type->setNodeValue(p[i], "article");
        year->setNodeValue(p[i], years[i]);
        label->setNodeValue(p[i], keys[i]);
        color->setNodeValue(p[i], orv::Color::Beige);
    }
    authors->setNodeValue(p[0],
                          {"H\xc3\xa9l\xc3\xa8ne Lef\xc3\xa8vre", "J\xc3\xb6rg M\xc3\xbcller"});
    authors->setNodeValue(p[2], {"Ada <Lovelace> & \"Byron\""});
    memberPositions->setNodeValue(p[0], {0, 1});
    teams->setNodeValue(p[0], {"\xc9QUIPE", "B\tETA\x01"});
}

// A large co-author graph for the picture: groups of authors around a few prolific ones, laid
// out in clusters; translucent colours on some nodes.
void buildLarge(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    Authors a(g);
    auto* layout = g.getLocalProperty<orv::LayoutProperty>("viewLayout");
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, 1);
    std::vector<orv::node> all;
    for (int cluster = 0; cluster < 24; ++cluster) {
        const double cx = 60 * std::cos(cluster * 2.4) * std::sqrt(cluster + 1);
        const double cy = 60 * std::sin(cluster * 2.4) * std::sqrt(cluster + 1);
        std::vector<orv::node> members;
        for (int i = 0; i < 40; ++i) {
            const orv::node n =
                a.add(g, "Author " + std::to_string(cluster) + "-" + std::to_string(i), i < 3, "");
            layout->setNodeValue(n, {cx + 9 * spread(random), cy + 9 * spread(random), 0});
            members.push_back(n);
            all.push_back(n);
        }
        for (int paper = 0; paper < 50; ++paper) {
            const orv::node lead = members[random() % 4];
            const orv::node other = members[random() % members.size()];
            if (lead == other)
                continue;
            const orv::edge e = g.addEdge(lead, other);
            key->setEdgeValue(e, "P" + std::to_string(cluster) + "-" + std::to_string(paper));
            year->setEdgeValue(e, 1990 + int(random() % 30));
        }
    }
    for (int bridge = 0; bridge < 60; ++bridge)
        g.addEdge(all[random() % all.size()], all[random() % all.size()]);
}

// The large graph as the import and the community detection leave it for the map: each
// author's number of publications (its distinct keys) and its cluster as "community", the
// clusters numbered by decreasing size as the detection numbers them.
void buildMap(orv::Graph& g) {
    buildLarge(g);
    const auto* key = g.findLocalProperty<orv::StringProperty>("key");
    auto* publications = g.getLocalProperty<orv::IntegerProperty>("publications");
    auto* community = g.getLocalProperty<orv::IntegerProperty>("community");
    unsigned index = 0;
    for (orv::node n : g.nodes()) {
        std::set<std::string> keys;
        for (orv::edge e : g.incidentEdges(n))
            if (!key->getEdgeValue(e).empty())
                keys.emplace(key->getEdgeValue(e));
        publications->setNodeValue(n, static_cast<int>(keys.size()));
        community->setNodeValue(n, static_cast<int>(index++ / 40));
    }
}

// The map's graph with a crowded core: ten authors of three joint papers, three publications
// each, in the middle of the first cluster, whose lead authors have more publications but
// fewer co-author edges: the most connected are not the most important.
void buildCrowded(orv::Graph& g) {
    buildMap(g);
    Authors a(g);
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* layout = g.getLocalProperty<orv::LayoutProperty>("viewLayout");
    auto* publications = g.getLocalProperty<orv::IntegerProperty>("publications");
    auto* community = g.getLocalProperty<orv::IntegerProperty>("community");
    std::vector<orv::node> core;
    for (int k = 0; k < 10; ++k) {
        const orv::node n = a.add(g, "Core Author " + std::to_string(k), false, "");
        layout->setNodeValue(n, {60 + 3 * std::cos(k * 2.4) * std::sqrt(k / 10.0),
                                 3 * std::sin(k * 2.4) * std::sqrt(k / 10.0), 0});
        publications->setNodeValue(n, 3);
        community->setNodeValue(n, 0);
        core.push_back(n);
    }
    for (int paper = 0; paper < 3; ++paper)
        for (std::size_t i = 0; i < core.size(); ++i)
            for (std::size_t j = i + 1; j < core.size(); ++j)
                key->setEdgeValue(g.addEdge(core[i], core[j]), "Core" + std::to_string(paper));
}

// Runs the import "BibTeX" of `path` in node mode `mode` on `g`, as the command does.
bool importExample(orv::Graph& g, const std::string& path, unsigned mode) {
    orv::DataSet dataSet;
    dataSet.set<std::string>("file::filename", path);
    orv::StringCollection modes("Authors;Authors & Publications;Publications");
    modes.setCurrent(mode);
    dataSet.set("Nodes to import", modes);
    orv::PluginProgress progress;
    orv::AlgorithmContext context(&g, &dataSet, &progress);
    std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
    auto* import = dynamic_cast<orv::ImportModule*>(plugin.get());
    if (!import || !import->importGraph()) {
        std::cerr << "the import of " << path << " failed: " << progress.getError() << '\n';
        return false;
    }
    return true;
}

bool writeAll(const orv::Graph& g, const std::filesystem::path& dir, const std::string& stem,
              bool merge) {
    orv::ExportOptions options;
    options.mergeParallelEdges = merge;
    bool ok = true;
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        std::string error;
        const std::string path = (dir / (stem + format.extension)).string();
        if (!orv::exportGraph(g, path, options, error)) {
            std::cerr << error << '\n';
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: write_outputs PLUGIN_DIR OUTPUT_DIR EXAMPLE_BIB\n";
        return 2;
    }
    const orv::PluginLoadReport report = orv::loadPlugins(argv[1]);
    for (const auto& failure : report.failures)
        std::cerr << failure.path << ": " << failure.reason << '\n';
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);

    orv::Graph authors, both, publications, large;
    buildAuthors(authors);
    buildAuthorsAndPublications(both);
    buildPublications(publications);
    buildLarge(large);
    bool ok = writeAll(authors, dir, "authors", false);
    ok = writeAll(authors, dir, "authors-merged", true) && ok;
    ok = writeAll(both, dir, "both", false) && ok;
    ok = writeAll(publications, dir, "publications", false) && ok;
    ok = writeAll(large, dir, "large", false) && ok;
    // The map of the large graph coloured by community (the default), by year, and with the
    // authors without co-author kept.
    orv::Graph map;
    buildMap(map);
    ok = writeAll(map, dir, "map", false) && ok;
    orv::Graph crowded;
    buildCrowded(crowded);
    ok = writeAll(crowded, dir, "crowded", false) && ok;
    for (const auto& [stem, colorBy, keep] :
         {std::tuple{"map-year", orv::MapColorBy::Year, false},
          std::tuple{"map-keep", orv::MapColorBy::Automatic, true}}) {
        orv::ExportOptions options;
        options.colorBy = colorBy;
        options.keepIsolated = keep;
        std::string error;
        if (!orv::exportGraph(map, (dir / (std::string(stem) + ".svg")).string(), options, error)) {
            std::cerr << error << '\n';
            ok = false;
        }
    }
    const char* const modeNames[] = {"authors", "both", "publications"};
    for (unsigned mode = 0; mode < 3; ++mode) {
        orv::Graph example;
        ok = importExample(example, argv[3], mode) &&
             writeAll(example, dir, std::string("example-") + modeNames[mode], false) && ok;
    }
    return ok && report.failures.empty() ? 0 : 1;
}
