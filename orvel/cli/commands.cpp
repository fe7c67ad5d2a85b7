// The orvel sub-commands: plugins, help NAME, import NAME [FILE] [--set PARAM=VALUE]...
// [-o FILE]...
#include "commands.h"

#include "helptext.h"
#include "summary.h"
#include "table.h"
#include "terminalprogress.h"

#include <orvel/error.h>
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/pluginloader.h>
#include <orvel/properties.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace orv::cli {

namespace {

// The name of the parameter that the FILE argument of `import` stands for.
const char* const kFileParameter = "file::filename";

// Loads the plug-ins of `directories`, reporting each library that fails on `err`.
void loadAll(const std::vector<std::string>& directories, std::ostream& err) {
    for (const std::string& dir : directories) {
        const orv::PluginLoadReport report = orv::loadPlugins(dir);
        for (const auto& failure : report.failures)
            err << "orvel: warning: cannot " << (failure.path == dir ? "read " : "load ")
                << failure.path << ": " << failure.reason << '\n';
    }
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items)
        quoted.push_back("\"" + item + "\"");
    return quoted.empty() ? "none" : joined(quoted, ", ");
}

// The metadata object of `name`, or nullptr after a message on `err` listing the loaded ones.
const orv::Plugin* findPlugin(const std::string& name, const std::vector<std::string>& dirs,
                              std::ostream& err) {
    if (orv::PluginLister::pluginExists(name))
        return &orv::PluginLister::pluginInformation(name);
    err << "orvel: no plug-in named \"" << name << "\" in " << joined(dirs, ", ")
        << "; loaded: " << quotedList(orv::PluginLister::availablePlugins());
    if (name == "plugins" || name == "help" || name == "import")
        err << "; the command's own options: \"orvel " << name << " --help\"";
    err << '\n';
    return nullptr;
}

int listPlugins(const std::vector<std::string>& dirs, std::ostream& out) {
    const auto names = orv::PluginLister::availablePlugins();
    if (names.empty()) {
        out << "No plug-ins loaded from " << joined(dirs, ", ") << ".\n";
        return 0;
    }
    Table table({"CATEGORY", "GROUP", "NAME", "RELEASE", "INFO"});
    for (const std::string& name : names) {
        const orv::Plugin& p = orv::PluginLister::pluginInformation(name);
        table.addRow({p.category(), p.group(), name, p.release(), p.info()});
    }
    table.print(out, "", 79);
    return 0;
}

// The default of a parameter as the user types it: a collection's first value.
std::string defaultText(const orv::ParameterDescription& p) {
    if (p.typeName == "StringCollection")
        return orv::StringCollection(p.defaultValue).getCurrentString();
    return p.defaultValue;
}

std::string indented(const std::string& text, const std::string& indent) {
    std::string result = indent;
    for (char c : text) {
        result += c;
        if (c == '\n')
            result += indent;
    }
    return result;
}

int showHelp(const orv::Plugin& p, std::ostream& out) {
    out << p.name() << " (" << p.category() << (p.group().empty() ? "" : ", group " + p.group())
        << ")\n";
    if (!p.info().empty())
        out << indented(wrapLines(p.info(), 76), "  ") << '\n';
    out << "  release " << p.release() << ", built for orvel " << p.orvelRelease();
    if (!p.author().empty())
        out << ", by " << p.author();
    if (!p.date().empty())
        out << ", " << p.date();
    out << '\n';
    const std::string library = orv::PluginLister::pluginLibrary(p.name());
    if (!library.empty())
        out << "  library: " << library << '\n';
    if (const auto* import = dynamic_cast<const orv::ImportModule*>(&p)) {
        const auto extensions = import->fileExtensions();
        if (!extensions.empty())
            out << "  reads files: ."
                << joined(std::vector<std::string>(extensions.begin(), extensions.end()), ", .")
                << '\n';
    }
    const orv::ParameterDescriptionList& params = p.getParameters();
    if (params.empty()) {
        out << "\nNo parameters.\n";
        return 0;
    }
    out << "\nParameters:\n";
    for (const orv::ParameterDescription& param : params) {
        out << "  \"" << param.name << "\"  " << param.typeName << ", "
            << (param.mandatory ? "mandatory" : "optional");
        if (param.direction != orv::IN_PARAM)
            out << (param.direction == orv::OUT_PARAM ? ", output" : ", input and output");
        out << ", default \"" << defaultText(param) << "\"\n";
        if (param.typeName == "StringCollection")
            out << "      choices: "
                << quotedList(orv::StringCollection(param.defaultValue).values()) << '\n';
        const std::string help = htmlToText(param.help, 70);
        if (!help.empty())
            out << indented(help, "      ") << '\n';
    }
    return 0;
}

// Fills `data` with the import's defaults, then FILE, then each PARAM=VALUE of `sets`.
bool buildParameters(const orv::Plugin& p, const std::string& file,
                     const std::vector<std::string>& sets, orv::DataSet& data, std::ostream& err) {
    const orv::ParameterDescriptionList& params = p.getParameters();
    params.buildDefaultDataSet(data);
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!file.empty()) {
        if (params.find(kFileParameter) == nullptr) {
            err << "orvel: \"" << p.name() << "\" reads no file (it has no \"" << kFileParameter
                << "\" parameter)\n";
            return false;
        }
        assignments.emplace_back(kFileParameter, file);
    }
    for (const std::string& set : sets) {
        const std::size_t eq = set.find('=');
        if (eq == std::string::npos) {
            err << "orvel: --set expects PARAM=VALUE, got \"" << set << "\"\n";
            return false;
        }
        assignments.emplace_back(set.substr(0, eq), set.substr(eq + 1));
    }
    for (const auto& [name, value] : assignments) {
        std::string message;
        if (params.find(name) == nullptr) {
            std::vector<std::string> known;
            for (const orv::ParameterDescription& d : params)
                known.push_back(d.name);
            err << "orvel: \"" << p.name() << "\" has no parameter \"" << name
                << "\"; its parameters: " << quotedList(known) << '\n';
            return false;
        }
        if (!params.setFromText(data, name, value, message)) {
            err << "orvel: " << message << '\n';
            return false;
        }
    }
    return true;
}

// What `orvel import` was asked to do besides the import itself.
struct ImportRequest {
    std::string file;
    std::vector<std::string> sets;
    std::vector<std::string> outputs;
    bool mergeEdges = false;
    bool keepIsolated = false;
    std::string colorBy;
    bool noLayout = false;
    bool communities = false;
    double resolution = 1;
    bool properties = false;
    bool quiet = false;
};

// The algorithm that finds the communities, and the property it writes.
const char* const kCommunityAlgorithm = "Leiden communities";
const char* const kCommunityProperty = "community";

// Whether some node of `graph` has a value of its own for the string property `name`.
bool someNodeHas(const orv::Graph& graph, const char* name) {
    const auto* property = graph.findLocalProperty<orv::StringProperty>(name);
    return property != nullptr && property->numberOfNonDefaultValuatedNodes() > 0;
}

// Writes the communities of `graph` into its integer property "community"; false after a
// message on `err`. With author ("name") and publication ("key") nodes both, the authors are
// clustered on the co-author graph that the publications make, as in a graph of authors alone,
// so that each author gets the same community in both; each publication then joins the
// community of most of its authors.
bool findCommunities(orv::Graph& graph, double resolution, orv::PluginProgress& progress,
                     std::ostream& err) {
    orv::DataSet parameters;
    parameters.set("resolution", resolution);
    if (someNodeHas(graph, "name") && someNodeHas(graph, "key"))
        parameters.set("connectors", std::string("key"));
    // A property of that name that the import made (from a field of the input) holds data of
    // its own, which the communities must not overwrite.
    if (graph.existLocalProperty(kCommunityProperty)) {
        err << "orvel: cannot write the communities: the graph already has a property \""
            << kCommunityProperty << "\"\n";
        return false;
    }
    auto* community = graph.getLocalProperty<orv::IntegerProperty>(kCommunityProperty);
    std::string message;
    if (!graph.applyPropertyAlgorithm(kCommunityAlgorithm, community, message, &progress,
                                      &parameters)) {
        err << "orvel: " << message << '\n';
        return false;
    }
    return true;
}

// Checks every output file before the import, so that a mistyped path costs no waiting.
// Returns the exit status for the first bad one, 0 when all are fine.
// An output that is the input file, written through a symbolic link, is refused too.
int checkOutputs(const std::vector<std::string>& outputs, const std::string& input,
                 std::ostream& err) {
    for (const std::string& path : outputs) {
        std::string message;
        if (orv::findExportFormat(path, message) == nullptr) {
            err << "orvel: " << message << '\n';
            return 2;
        }
        std::error_code ec;
        if (!input.empty() && std::filesystem::equivalent(path, input, ec)) {
            err << "orvel: cannot write \"" << path << "\": it is the file to import, \"" << input
                << "\"\n";
            return 1;
        }
        if (!orv::checkExportPath(path, message)) {
            err << "orvel: " << message << '\n';
            return 1;
        }
    }
    return 0;
}

// The output files of `outputs` without repetitions: a file named twice, or by two paths such
// as "g.svg" and "./g.svg", is written once, under the first of its names.
std::vector<std::string> distinctOutputs(const std::vector<std::string>& outputs) {
    std::vector<std::string> distinct;
    std::vector<std::filesystem::path> seen;
    for (const std::string& path : outputs) {
        std::error_code ec;
        std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
        if (ec)
            file = std::filesystem::absolute(path, ec).lexically_normal();
        if (std::find(seen.begin(), seen.end(), file) != seen.end())
            continue;
        seen.push_back(file);
        distinct.push_back(path);
    }
    return distinct;
}

int runImport(const orv::Plugin& info, const ImportRequest& request, std::ostream& out,
              std::ostream& err) {
    if (dynamic_cast<const orv::ImportModule*>(&info) == nullptr) {
        err << "orvel: \"" << info.name() << "\" is not an import (its category is \""
            << info.category() << "\")\n";
        return 1;
    }
    orv::DataSet data;
    if (!buildParameters(info, request.file, request.sets, data, err))
        return 2;
    const std::vector<std::string> outputs = distinctOutputs(request.outputs);
    std::string input;
    data.get(kFileParameter, input);
    if (const int status = checkOutputs(outputs, input, err); status != 0)
        return status;

    orv::Graph graph;
    graph.setLayoutEnabled(!request.noLayout);
    TerminalProgress progress(err, !request.quiet && stderrIsTerminal());
    orv::AlgorithmContext context(&graph, &data, &progress);
    const std::string name = info.name();
    bool ok = false;
    try {
        std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject(name, &context));
        auto* import = dynamic_cast<orv::ImportModule*>(plugin.get());
        if (import == nullptr) {
            err << "orvel: the factory of \"" << name << "\" created no import\n";
            return 1;
        }
        ok = import->importGraph();
    } catch (const std::exception& e) {
        progress.finish();
        err << "orvel: import \"" << name << "\" failed with an exception: " << e.what() << '\n';
        return 1;
    } catch (...) {
        progress.finish();
        err << "orvel: import \"" << name << "\" failed with an unknown exception\n";
        return 1;
    }
    progress.finish();
    if (!ok) {
        err << "orvel: import \"" << name << "\" failed: "
            << (progress.getError().empty() ? "no reason given" : progress.getError()) << '\n';
        return 1;
    }
    if (request.communities) {
        const bool found = findCommunities(graph, request.resolution, progress, err);
        progress.finish();
        if (!found)
            return 1;
    }
    if (!request.quiet) {
        printSummary(graph, out);
        std::string setting;
        data.get(orv::plainLabelsSetting, setting);
        printMarkupNote(graph, setting, out);
        printNotes(progress.notes(), out);
        if (request.properties) {
            out << '\n';
            printProperties(graph, out);
        }
    }

    orv::ExportOptions options;
    options.mergeParallelEdges = request.mergeEdges;
    options.keepIsolated = request.keepIsolated;
    options.colorBy = request.colorBy == "year"        ? orv::MapColorBy::Year
                      : request.colorBy == "own"       ? orv::MapColorBy::Own
                      : request.colorBy == "community" ? orv::MapColorBy::Community
                                                       : orv::MapColorBy::Automatic;
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.progressCount(done, total);
    };
    int status = 0;
    for (const std::string& path : outputs) {
        std::string message;
        progress.setPhase({"Writing " + path});
        const bool written = orv::exportGraph(graph, path, options, message);
        progress.finish();
        if (!written) {
            err << "orvel: " << message << '\n';
            status = 1;
        } else if (!request.quiet) {
            out << "Wrote " << path << '\n';
        }
    }
    // The graph lacks part of the input: the files are written, and the status says so.
    if (const std::string phrase = errorNotesPhrase(progress.notes()); !phrase.empty()) {
        err << "orvel: import \"" << name << "\" left out part of its input: " << phrase << '\n';
        if (status == 0)
            status = kPartialImportStatus;
    }
    return status;
}

// The check of an option that takes a positive number: empty when `text` is one, else the
// message.
std::string positiveNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0' && std::isfinite(value) && value > 0)
        return {};
    return "expects a positive number, got \"" + text + "\"";
}

// Option descriptions start at column 30 of the help; wrapped at this width they fit 80 columns.
constexpr std::size_t kHelpWidth = 48;

std::string described(const std::string& text) {
    return wrapLines(text, kHelpWidth);
}

// The end of the import's help: the formats of the one table of output formats, an example.
std::string importFooter() {
    std::string text = "Output formats, chosen by the extension of each -o FILE:\n";
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        std::string extension = format.extension;
        extension.resize(std::max<std::size_t>(extension.size() + 2, 10), ' ');
        text += "  " + extension + format.description + "\n";
    }
    return text +
           "\nExample:\n  orvel import BibTeX refs.bib -o coauthors.svg -o coauthors.graphml\n"
           "\"orvel help NAME\" lists the parameters of an import.\n"
           "\nExit status: 0 when all went well; 3 when the import left part of its input out\n"
           "(such as commands it skipped after syntax errors) but the files were written;\n"
           "2 for an option, parameter, value or output format it cannot take; 1 otherwise.";
}

// The build's plug-in directory for the command in its build tree; for an installed command,
// the installed plug-in directory beside its own folder.
std::string defaultPluginDirectory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ORVEL_PLUGIN_BUILD_DIR;
    if (fs::equivalent(exe.parent_path(), ORVEL_BUILD_BIN_DIR, ec))
        return ORVEL_PLUGIN_BUILD_DIR;
    return (exe.parent_path() / ORVEL_PLUGIN_DIR_FROM_BIN).lexically_normal().string();
}

} // namespace

std::vector<std::string> pluginDirectories(const std::vector<std::string>& option) {
    if (!option.empty())
        return option;
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("ORVEL_PLUGIN_PATH")) {
        std::string_view rest(env);
        while (!rest.empty()) {
            const std::size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0)
                dirs.emplace_back(rest.substr(0, colon));
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    if (dirs.empty())
        dirs.push_back(defaultPluginDirectory());
    return dirs;
}

namespace {

// CLI11's own message, as the command's others: starting with "orvel: " and with a hint where
// the usual cause is known.
std::string parseFailure(const CLI::App* app, const CLI::Error& e) {
    std::string text = std::string("orvel: ") + e.what() + "\n";
    const std::string what = e.what();
    const std::string unexpected = "The following argument was not expected: ";
    if (what.starts_with(unexpected)) {
        const std::string word = what.substr(unexpected.size());
        if (word.size() > 1 && word[0] == '-' && word[1] != '-' &&
            word.find_first_of("./") != std::string::npos)
            text += "A file whose name starts with \"-\" is written as \"./" + word +
                    "\" or after \"--\".\n";
    }
    // The help of the sub-command given, which lists its options.
    std::string command = app->get_name();
    for (const CLI::App* sub : app->get_subcommands())
        command += " " + sub->get_name();
    return text + "Run \"" + command + " --help\" for more information.\n";
}

// `words`, taken from the command line `argv`, in the order they were given there.
std::vector<std::string> inGivenOrder(std::vector<std::string> words, int argc,
                                      const char* const* argv) {
    const auto position = [&](const std::string& word) {
        return std::find(argv, argv + argc, word) - argv;
    };
    std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        return position(a) < position(b);
    });
    return words;
}

// The error that names `words`, given in this order (CLI11's message lists them in reverse).
CLI::ExtrasError unexpected(const std::vector<std::string>& words) {
    return CLI::ExtrasError(std::vector<std::string>(words.rbegin(), words.rend()));
}

int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"orvel: loads graph plug-ins, shows what they offer, runs imports and writes\n"
                 "the graphs for other tools.",
                 "orvel"};
    app.require_subcommand(1);
    app.failure_message(parseFailure);
    // The sub-commands hand the options they do not know, such as --plugins, to orvel itself.
    app.fallthrough();
    // Words that orvel and its sub-commands do not take are kept, to be named in the message:
    // a first one that names no command, or one a sub-command does not take.
    app.allow_extras();
    app.footer("\"orvel import --help\" shows the import's options and output formats.");
    std::vector<std::string> pluginOption;
    app.add_option(
           "--plugins", pluginOption,
           described("Directory to load plug-ins from (repeatable); default: $ORVEL_PLUGIN_PATH "
                     "(directories separated by ':'), else the build's or the installed plug-in "
                     "directory"))
        ->type_name("DIR")
        ->allow_extra_args(false);

    CLI::App* plugins = app.add_subcommand("plugins", "List the loaded plug-ins");
    CLI::App* help = app.add_subcommand("help", "Show a plug-in's description and parameters");
    std::string helpName;
    help->add_option("NAME", helpName, "Plug-in name")->required();
    CLI::App* import = app.add_subcommand("import", "Run an import, summarise and write the graph");
    std::string importName;
    ImportRequest request;
    import->add_option("NAME", importName, "Import name")->required();
    import->add_option("FILE", request.file,
                       std::string("File to import: the \"") + kFileParameter + "\" parameter");
    import->add_option("--set", request.sets, "Set a parameter of the import (repeatable)")
        ->type_name("PARAM=VALUE")
        ->allow_extra_args(false);
    import
        ->add_option("-o,--output", request.outputs,
                     described("Write the graph to FILE after the import (repeatable); its "
                               "extension chooses the format (below)"))
        ->type_name("FILE")
        ->allow_extra_args(false);
    import->add_flag(
        "--merge-edges", request.mergeEdges,
        described("In the files written, merge the parallel edges of each pair of nodes into "
                  "one undirected edge with \"weight\" (their number) and every edge property "
                  "as the list of their values, such as the years"));
    import->add_flag(
        "--keep-isolated", request.keepIsolated,
        described(
            "In the maps (.svg, .png, .html), also draw the nodes without any neighbour, such "
            "as authors without co-author; by default they are left out and counted in the "
            "legend"));
    import
        ->add_option("--color-by", request.colorBy,
                     described("What the colours of the maps mean: \"community\" (the "
                               "default when the graph has a \"community\" property), \"year\" "
                               "(the mean year of each author's publications) or \"own\" (each "
                               "node's own colour, the default otherwise)"))
        ->type_name("WHAT")
        ->check(CLI::IsMember({"community", "year", "own"}))
        ->allow_extra_args(false);
    import->add_flag(
        "--no-layout", request.noLayout,
        described("Build the graph without running layout algorithms, for huge bibliographies "
                  "and benchmarks; a picture then shows the nodes on a grid"));
    CLI::Option* communities = import->add_flag(
        "--communities", request.communities,
        described("Find the communities of co-authors (Leiden, modularity) and write each "
                  "node's number, 0 the largest, as the property \"community\"; the summary "
                  "lists the largest"));
    import
        ->add_option("--resolution", request.resolution,
                     described("The resolution of --communities: above 1 more and smaller "
                               "communities, below 1 fewer and larger ones (default 1)"))
        ->type_name("R")
        ->check(CLI::Validator(positiveNumber, ""))
        ->needs(communities);
    import->add_flag(
        "--properties", request.properties,
        described("After the summary, list the graph's properties with their types and the "
                  "numbers of nodes and edges that have a value of their own"));
    import->add_flag("-q,--quiet", request.quiet,
                     described("Print nothing but errors: no summary, no progress bar"));
    import->footer(importFooter());

    const auto report = [&](const CLI::Error& e) { return app.exit(e, out, err) == 0 ? 0 : 2; };
    try {
        app.parse(argc, argv);
        if (!app.remaining().empty())
            return report(unexpected(inGivenOrder(app.remaining(), argc, argv)));
    } catch (const CLI::ParseError& e) {
        const std::vector<std::string> unknown = inGivenOrder(app.remaining(), argc, argv);
        if (!unknown.empty() && app.get_subcommands().empty() && e.get_exit_code() != 0) {
            if (unknown.front().starts_with("-"))
                return report(unexpected(unknown));
            std::vector<std::string> commands;
            for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
                commands.push_back(sub->get_name());
            err << "orvel: unknown command \"" << unknown.front()
                << "\"; the commands: " << joined(commands, ", ")
                << "\nRun \"orvel --help\" for more information.\n";
            return 2;
        }
        return report(e);
    }

    // Plug-ins report registration problems on the host's error stream.
    orv::setErrorStream(&err);
    struct RestoreErrorStream {
        ~RestoreErrorStream() { orv::setErrorStream(nullptr); }
    } restore;

    const std::vector<std::string> dirs = pluginDirectories(pluginOption);
    loadAll(dirs, err);
    if (*plugins)
        return listPlugins(dirs, out);
    const std::string& name = *help ? helpName : importName;
    const orv::Plugin* info = findPlugin(name, dirs, err);
    if (info == nullptr)
        return 1;
    if (*help)
        return showHelp(*info, out);
    return runImport(*info, request, out, err);
}

} // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    int status = 1;
    try {
        status = runCommand(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the import and the writers, which report it themselves: in
        // the summary, say. The message needs no allocation.
        err << "orvel: out of memory\n";
        return 1;
    }
    // A summary or help lost on a full disk or a closed pipe is a failure too.
    errno = 0;
    out.flush();
    if (!out) {
        const int error = errno;
        err << "orvel: cannot write to the standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
        return status != 0 ? status : 1;
    }
    return status;
}

} // namespace orv::cli
