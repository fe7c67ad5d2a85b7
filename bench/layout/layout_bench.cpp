// layout-bench: lays out the same graphs with FM3 (our fm3-layout tool) and with its peers
// (graph-tool's sfdp_layout, Graphviz's sfdp, igraph's grid Fruchterman-Reingold and
// Kamada-Kawai), each layout a process of its own with one thread, pinned to one processor and
// stopped after a time-out; prints one table of time, peak memory and drawing quality per graph
// and layout, then the ratios of FM3 against the peers with the targets it aims at.
//
//   layout-bench [--work DIR] [--graph NAME=EDGES]... [--graphs FILE] [--no-standard]
//                [--cpu LIST] [--timeout S] [--rounds R] [--layouts LIST] [--reuse-peers]
//                [--kk-max-nodes N] [--fm3 PATH] [--fm3-arg ARG]... [--sfdp PATH]
//                [--python PATH] [--peer PATH]
//
// The standard graphs (a grid, a random tree, a sparse random graph and 100,000 nodes with
// 500,000 random edges) are generated; --graph adds an edge-list file, --graphs a file of
// NAME=EDGES lines. --cpu names the processors to pin to (default: the last four this process
// may use); as many layouts run at once as it names, each on its own. --rounds repeats every
// layout, alternating, and takes the median time. --layouts chooses among fm3, gt-sfdp,
// graphviz-sfdp, igraph-fr and igraph-kk (default: all). --reuse-peers takes a peer's result
// from an earlier run in the same folder when the graph is unchanged, so that only FM3 runs.
// --fm3-arg passes options on to fm3-layout (`--fm3-arg --quality --fm3-arg fast`).
// Every drawing is kept as WORK/SLUG.LAYOUT.pos ("x y" per node) beside WORK/SLUG.edges.
#include "graphs.h"
#include "launcher.h"
#include "quality.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace layoutbench;
using Clock = std::chrono::steady_clock;

/// Without --cpu, the layouts run on the last processors this process may use, this many.
constexpr std::size_t defaultCpus = 4;

enum Layout { Fm3, GtSfdp, GraphvizSfdp, IgraphFr, IgraphKk, LayoutCount };
const char* const layoutKeys[LayoutCount] = {"fm3", "gt-sfdp", "graphviz-sfdp", "igraph-fr",
                                             "igraph-kk"};
const char* const layoutNames[LayoutCount] = {"FM3", "graph-tool sfdp", "Graphviz sfdp",
                                              "igraph FR (grid)", "igraph Kamada-Kawai"};

struct Settings {
    std::string work = "layout-bench-work", fm3 = "fm3-layout", sfdp = "sfdp";
    std::string python = "/usr/bin/python3", peer = LAYOUTBENCH_SOURCE_DIR "/peer_layout.py";
    std::vector<int> cpus;
    double timeout = 600;
    unsigned rounds = 1;
    bool layouts[LayoutCount] = {true, true, true, true, true};
    bool reusePeers = false;
    std::uint32_t kkMaxNodes = 5000;
    std::vector<std::string> fm3Args; ///< passed on to every run of fm3-layout
};

/// What one run of a layout gave.
struct Run {
    enum Status { NotRun, Ok, Failed, TimedOut } status = NotRun;
    double seconds = 0;     ///< the layout's own time as it reports it, else the process's
    double wallSeconds = 0; ///< the whole process
    double peakMb = 0;      ///< its maximum resident memory
    bool ownTime = false;   ///< `seconds` is the layout's own report
};

struct Graph {
    std::string name, slug;
    EdgeList edges;
    std::uint64_t hash = 0;
};

struct Cell {
    std::vector<Run> rounds;
    std::string why; ///< why the layout did not run
    std::optional<std::vector<Position>> drawing;
    std::optional<DrawingQuality> quality;
    std::string note;

    const Run* last() const { return rounds.empty() ? nullptr : &rounds.back(); }
    bool ok() const {
        return !rounds.empty() && std::all_of(rounds.begin(), rounds.end(),
                                              [](const Run& r) { return r.status == Run::Ok; });
    }
    bool timedOut() const { return !rounds.empty() && rounds.back().status == Run::TimedOut; }
    /// The medians over the rounds.
    double seconds() const { return median(&Run::seconds); }
    double wallSeconds() const { return median(&Run::wallSeconds); }
    double peakMb() const {
        double m = 0;
        for (const Run& r : rounds)
            m = std::max(m, r.peakMb);
        return m;
    }

private:
    double median(double Run::*field) const {
        std::vector<double> values;
        for (const Run& r : rounds)
            values.push_back(r.*field);
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
};

std::string fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

std::string slugOf(const std::string& name) {
    std::string s;
    for (const unsigned char c : name)
        if (std::isalnum(c) || c >= 0x80)
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '-')
            s += '-';
    while (!s.empty() && s.back() == '-')
        s.pop_back();
    return s.empty() ? "graph" : s;
}

std::uint64_t hashOf(const EdgeList& g) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(g.nodeCount);
    for (const auto& [a, b] : g.edges)
        mix((std::uint64_t{a} << 32) | b);
    return h;
}

/// One layout process to run.
struct Task {
    std::size_t graph;
    Layout layout;
    std::vector<std::string> args;
    std::string stdoutPath;
};

struct Started {
    unsigned id;
    Task task;
    pid_t pid;
    int cpu;
    Clock::time_point start;
};

/// The "layout_seconds S" line a layout tool prints, if any.
std::optional<double> reportedSeconds(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    double seconds;
    while (in >> word)
        if (word == "layout_seconds" && in >> seconds)
            return seconds;
    return std::nullopt;
}

/// Runs the tasks through `launcher`, as many at once as there are processors in `cpus`, each
/// pinned to its own; calls `done` with each task and its run as it ends. A task for which
/// `skip` says so when its turn comes is left out.
template <typename Skip, typename Done>
void runTasks(Launcher& launcher, std::vector<Task> tasks, const std::vector<int>& cpus,
              double timeout, Skip skip, Done done) {
    std::vector<Started> running;
    std::vector<int> idle(cpus.rbegin(), cpus.rend());
    std::size_t next = 0;
    while (next < tasks.size() || !running.empty()) {
        while (next < tasks.size() && !idle.empty()) {
            if (skip(tasks[next])) {
                ++next;
                continue;
            }
            const int cpu = idle.back();
            const auto id = static_cast<unsigned>(next);
            const pid_t pid = launcher.start(id, tasks[next].args, tasks[next].stdoutPath, cpu);
            if (pid < 0) {
                done(tasks[next++], Run{Run::Failed});
                continue;
            }
            idle.pop_back();
            running.push_back({id, std::move(tasks[next++]), pid, cpu, Clock::now()});
        }
        const std::optional<Ended> ended = launcher.wait(5);
        if (!ended) {
            const auto now = Clock::now();
            for (const Started& s : running)
                if (std::chrono::duration<double>(now - s.start).count() > timeout)
                    kill(s.pid, SIGKILL);
            continue;
        }
        const auto it = std::find_if(running.begin(), running.end(),
                                     [&](const Started& s) { return s.id == ended->id; });
        if (it == running.end())
            continue;
        Run run;
        run.wallSeconds = ended->wallSeconds;
        run.peakMb = ended->peakMb;
        if (!ended->exited && ended->status == SIGKILL && run.wallSeconds >= timeout)
            run.status = Run::TimedOut;
        else if (ended->exited && ended->status == 0)
            run.status = Run::Ok;
        else
            run.status = Run::Failed;
        run.seconds = run.wallSeconds;
        if (run.status == Run::Ok)
            if (const auto own = reportedSeconds(it->task.stdoutPath)) {
                run.seconds = *own;
                run.ownTime = true;
            }
        idle.push_back(it->cpu);
        const Task task = std::move(it->task);
        running.erase(it);
        done(task, run);
    }
}

std::string positionsPath(const Settings& s, const Graph& g, Layout l) {
    return s.work + "/" + g.slug + "." + layoutKeys[l] + ".pos";
}

/// A peer's runs of an earlier run, kept beside its drawing: "HASH", then per round
/// "STATUS SECONDS WALL PEAK OWN".
void saveRuns(const Settings& s, const Graph& g, Layout l, const Cell& c) {
    std::ofstream out(positionsPath(s, g, l) + ".runs");
    out.precision(17);
    out << g.hash << '\n';
    for (const Run& r : c.rounds)
        out << r.status << ' ' << r.seconds << ' ' << r.wallSeconds << ' ' << r.peakMb << ' '
            << r.ownTime << '\n';
}

bool loadRuns(const Settings& s, const Graph& g, Layout l, Cell& c) {
    std::ifstream in(positionsPath(s, g, l) + ".runs");
    std::uint64_t hash = 0;
    if (!(in >> hash) || hash != g.hash)
        return false;
    int status;
    Run r;
    while (in >> status >> r.seconds >> r.wallSeconds >> r.peakMb >> r.ownTime) {
        r.status = static_cast<Run::Status>(status);
        c.rounds.push_back(r);
    }
    return !c.rounds.empty();
}

std::vector<std::string> command(const Settings& s, const Graph& g, Layout l) {
    const std::string edges = s.work + "/" + g.slug + ".edges", out = positionsPath(s, g, l);
    switch (l) {
    case Fm3: {
        std::vector<std::string> args = {s.fm3, edges, out, "--threads", "1"};
        args.insert(args.end(), s.fm3Args.begin(), s.fm3Args.end());
        return args;
    }
    case GraphvizSfdp:
        return {s.sfdp, "-Tplain", "-o", out + ".plain", s.work + "/" + g.slug + ".dot"};
    default:
        return {s.python, s.peer, layoutKeys[l], edges, out};
    }
}

std::vector<Position> readDrawing(const Settings& s, const Graph& g, Layout l) {
    const std::string out = positionsPath(s, g, l);
    if (l != GraphvizSfdp)
        return readPositions(out, g.edges.nodeCount);
    std::vector<Position> p = readPlain(out + ".plain", g.edges.nodeCount);
    writePositions(p, out);
    return p;
}

void printTable(const std::vector<Graph>& graphs, const std::vector<std::vector<Cell>>& cells,
                const Settings& s) {
    std::cout << "| graph | nodes | edges | layout | time [s] | process [s] | peak [MB] | "
                 "stress | stress, largest component | neighbourhood | edge CV | crossings |\n"
              << "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (std::size_t k = 0; k < graphs.size(); ++k)
        for (int l = 0; l < LayoutCount; ++l) {
            if (!s.layouts[l])
                continue;
            const Cell& c = cells[k][l];
            std::cout << "| " << graphs[k].name << " | " << graphs[k].edges.nodeCount << " | "
                      << graphs[k].edges.edges.size() << " | " << layoutNames[l] << " | ";
            if (!c.why.empty()) {
                std::cout << c.why << " | | | | | | | |\n";
                continue;
            }
            if (c.timedOut()) {
                std::cout << "did not finish in " << fixed(c.last()->wallSeconds, 0)
                          << " s | | | | | | | |\n";
                continue;
            }
            if (!c.ok() || !c.quality) {
                std::cout << "failed | | | | | | | |\n";
                continue;
            }
            const DrawingQuality& q = *c.quality;
            std::cout << fixed(c.seconds(), 3) << (c.last()->ownTime ? "" : "*") << " | "
                      << fixed(c.wallSeconds(), 2) << " | " << fixed(c.peakMb(), 0) << " | "
                      << fixed(q.stress, 4) << " | " << fixed(q.mainStress, 4) << " | "
                      << fixed(q.neighbourhood, 3) << " | " << fixed(q.edgeLengthCv, 3) << " | "
                      << fixed(q.crossingRate, 4) << " |" << (c.note.empty() ? "" : " " + c.note)
                      << '\n';
        }
}

/// "met" / "NOT met" for a ratio against its bound (at most or at least).
std::string verdict(double ratio, double bound, bool atMost) {
    const bool met = atMost ? ratio <= bound : ratio >= bound;
    return fixed(ratio, 3) + (met ? " ok" : " **NO**");
}

void printRatios(const std::vector<Graph>& graphs, const std::vector<std::vector<Cell>>& cells) {
    std::cout << "\nFM3 against its peers (targets: stress <= 1 x the best peer's, neighbourhood "
                 ">= 0.8 x graph-tool sfdp's; on 10,000 nodes and more, time <= 0.05 x "
                 "graph-tool sfdp's and <= 0.5 x igraph FR's, peak memory the lowest):\n\n"
              << "| graph | nodes | best peer (stress) | stress / best | neighbourhood / gt "
                 "sfdp | time / gt sfdp | time / igraph FR | peak / lowest peer |\n"
              << "|---|---:|---|---:|---:|---:|---:|---:|\n";
    unsigned missed = 0;
    auto count = [&](const std::string& v) {
        missed += v.find("NO") != std::string::npos;
        return v;
    };
    for (std::size_t k = 0; k < graphs.size(); ++k) {
        const std::vector<Cell>& c = cells[k];
        const Cell& ours = c[Fm3];
        if (!ours.ok() || !ours.quality)
            continue;
        const bool large = graphs[k].edges.nodeCount >= 10000;
        std::cout << "| " << graphs[k].name << " | " << graphs[k].edges.nodeCount << " | ";
        int best = -1;
        for (int l = GtSfdp; l < LayoutCount; ++l)
            if (c[l].ok() && c[l].quality &&
                (best < 0 || c[l].quality->stress < c[best].quality->stress))
                best = l;
        if (best >= 0)
            std::cout << layoutNames[best] << " | "
                      << count(verdict(ours.quality->stress / c[best].quality->stress, 1, true));
        else
            std::cout << "none finished | ";
        std::cout << " | ";
        const Cell& gt = c[GtSfdp];
        if (gt.ok() && gt.quality)
            std::cout << count(
                verdict(ours.quality->neighbourhood / gt.quality->neighbourhood, 0.8, false));
        else if (gt.timedOut())
            std::cout << "(gt sfdp did not finish)";
        std::cout << " | ";
        // A peer stopped by the time-out took longer than it: the ratio is at most this.
        auto timeRatio = [&](const Cell& peer, double bound) {
            if (peer.ok())
                return large ? count(verdict(ours.seconds() / peer.seconds(), bound, true))
                             : fixed(ours.seconds() / peer.seconds(), 3);
            if (peer.timedOut()) {
                const double r = ours.seconds() / peer.last()->wallSeconds;
                return "< " + fixed(r, 3) + (!large ? "" : r <= bound ? " ok" : " (undecided)");
            }
            return std::string();
        };
        std::cout << timeRatio(gt, 0.05) << " | " << timeRatio(c[IgraphFr], 0.5) << " | ";
        double lowest = 0;
        for (int l = GtSfdp; l < LayoutCount; ++l)
            if (c[l].ok() && (lowest == 0 || c[l].peakMb() < lowest))
                lowest = c[l].peakMb();
        if (lowest > 0)
            std::cout << (large ? count(verdict(ours.peakMb() / lowest, 1, true))
                                : fixed(ours.peakMb() / lowest, 3));
        std::cout << " |\n";
    }
    std::cout << "\nTargets missed: " << missed << '\n';
}

int parseArgs(int argc, char** argv, Settings& s,
              std::vector<std::pair<std::string, std::string>>& files, bool& standard) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        auto addFile = [&](const std::string& v) {
            const auto eq = v.rfind('=');
            if (eq == std::string::npos)
                throw std::runtime_error("a graph is NAME=EDGES, not \"" + v + "\"");
            files.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        };
        if (a == "--work")
            s.work = value();
        else if (a == "--fm3")
            s.fm3 = value();
        else if (a == "--sfdp")
            s.sfdp = value();
        else if (a == "--python")
            s.python = value();
        else if (a == "--peer")
            s.peer = value();
        else if (a == "--fm3-arg")
            s.fm3Args.push_back(value());
        else if (a == "--no-standard")
            standard = false;
        else if (a == "--reuse-peers")
            s.reusePeers = true;
        else if (a == "--timeout")
            s.timeout = std::stod(value());
        else if (a == "--rounds")
            s.rounds = std::max(1ul, std::stoul(value()));
        else if (a == "--kk-max-nodes")
            s.kkMaxNodes = static_cast<std::uint32_t>(std::stoul(value()));
        else if (a == "--cpu") {
            std::istringstream list(value());
            std::string cpu;
            while (std::getline(list, cpu, ','))
                s.cpus.push_back(std::stoi(cpu));
        } else if (a == "--layouts") {
            std::fill(std::begin(s.layouts), std::end(s.layouts), false);
            std::istringstream list(value());
            std::string key;
            while (std::getline(list, key, ',')) {
                const auto it = std::find(std::begin(layoutKeys), std::end(layoutKeys), key);
                if (it == std::end(layoutKeys))
                    throw std::runtime_error("unknown layout " + key);
                s.layouts[it - std::begin(layoutKeys)] = true;
            }
        } else if (a == "--graph")
            addFile(value());
        else if (a == "--graphs") {
            const std::string path = value();
            std::ifstream in(path);
            if (!in)
                throw std::runtime_error(path + ": cannot open");
            std::string line;
            while (std::getline(in, line))
                if (!line.empty())
                    addFile(line);
        } else {
            throw std::runtime_error("unknown argument " + a);
        }
    }
    if (s.cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && s.cpus.size() < defaultCpus; --cpu)
            if (CPU_ISSET(cpu, &set))
                s.cpus.push_back(cpu);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    // Every layout and the libraries under it get one thread; the launcher is forked before
    // the graphs are read.
    setenv("OMP_NUM_THREADS", "1", 1);
    Launcher launcher;
    std::vector<std::pair<std::string, std::string>> files;
    bool standard = true;
    const std::filesystem::path self = std::filesystem::absolute(argv[0]).parent_path();
    if (std::filesystem::exists(self / "fm3-layout"))
        s.fm3 = (self / "fm3-layout").string();
    std::vector<Graph> graphs;
    try {
        parseArgs(argc, argv, s, files, standard);
        std::filesystem::create_directories(s.work);
        if (standard) {
            graphs.push_back({"grid 100x100", "", gridGraph(100, 100)});
            graphs.push_back({"random tree", "", randomTree(10000, 3)});
            graphs.push_back({"sparse random", "", randomGraph(10000, 15000, 5)});
            graphs.push_back({"random 100k/500k", "", randomGraph(100000, 500000, 11)});
        }
        for (const auto& [name, path] : files)
            graphs.push_back({name, "", readEdgeList(path)});
    } catch (const std::exception& e) {
        std::cerr << "layout-bench: " << e.what() << '\n';
        return 2;
    }
    std::stable_sort(graphs.begin(), graphs.end(), [](const Graph& a, const Graph& b) {
        return a.edges.nodeCount < b.edges.nodeCount;
    });
    std::map<std::string, int> slugs;
    for (Graph& g : graphs) {
        g.slug = slugOf(g.name);
        if (slugs[g.slug]++)
            g.slug += "-" + std::to_string(slugs[g.slug]);
        g.hash = hashOf(g.edges);
        writeEdgeList(g.edges, s.work + "/" + g.slug + ".edges");
        if (s.layouts[GraphvizSfdp])
            writeDot(g.edges, s.work + "/" + g.slug + ".dot");
    }

    std::vector<std::vector<Cell>> cells(graphs.size(), std::vector<Cell>(LayoutCount));
    std::vector<Task> tasks;
    for (unsigned round = 0; round < s.rounds; ++round)
        for (std::size_t k = 0; k < graphs.size(); ++k)
            for (int l = 0; l < LayoutCount; ++l) {
                Cell& c = cells[k][l];
                if (!s.layouts[l])
                    continue;
                if (round == 0 && l == IgraphKk && graphs[k].edges.nodeCount > s.kkMaxNodes)
                    c.why = "not run (more than " + std::to_string(s.kkMaxNodes) + " nodes)";
                if (round == 0 && l != Fm3 && s.reusePeers && loadRuns(s, graphs[k], Layout(l), c))
                    c.note = "(earlier run)";
                if (!c.why.empty() || !c.note.empty())
                    continue;
                const std::string out = positionsPath(s, graphs[k], Layout(l));
                tasks.push_back({k, Layout(l), command(s, graphs[k], Layout(l)),
                                 out + "." + std::to_string(round + 1) + ".log"});
            }
    // The check that the drawing does not depend on the number of threads.
    if (s.layouts[Fm3])
        for (std::size_t k = 0; k < graphs.size(); ++k) {
            const std::string out = s.work + "/" + graphs[k].slug + ".fm3-2threads.pos";
            std::vector<std::string> args = command(s, graphs[k], Fm3);
            args[2] = out;
            args[4] = "2";
            tasks.push_back({k, LayoutCount, args, out + ".log"});
        }
    std::cerr << "layout-bench: " << graphs.size() << " graphs, " << tasks.size()
              << " layout runs on " << s.cpus.size() << " processor(s), time-out " << s.timeout
              << " s\n";

    std::vector<std::string> threadCheck(graphs.size());
    // A layout that failed or did not finish in one round does not run again.
    auto skip = [&](const Task& t) {
        return t.layout != LayoutCount && !cells[t.graph][t.layout].rounds.empty() &&
               cells[t.graph][t.layout].rounds.back().status != Run::Ok;
    };
    runTasks(launcher, tasks, s.cpus, s.timeout, skip, [&](const Task& t, const Run& run) {
        if (t.layout == LayoutCount) {
            threadCheck[t.graph] = run.status == Run::Ok ? t.args[2] : "";
            return;
        }
        Cell& c = cells[t.graph][t.layout];
        c.rounds.push_back(run);
        std::cerr << "layout-bench: " << graphs[t.graph].name << ", " << layoutNames[t.layout]
                  << ": "
                  << (run.status == Run::Ok         ? fixed(run.seconds, 2) + " s"
                      : run.status == Run::TimedOut ? std::string("did not finish")
                                                    : std::string("failed"))
                  << '\n';
    });

    // The drawings of a graph are judged together, the graphs at once on as many threads as
    // the layouts had processors.
    std::mutex messages;
    auto judge = [&](std::size_t k) {
        const Graph& g = graphs[k];
        std::vector<const std::vector<Position>*> drawings;
        std::vector<int> of;
        for (int l = 0; l < LayoutCount; ++l) {
            Cell& c = cells[k][l];
            if (!s.layouts[l] || !c.ok())
                continue;
            try {
                c.drawing = readDrawing(s, g, Layout(l));
            } catch (const std::exception& e) {
                const std::lock_guard<std::mutex> lock(messages);
                std::cerr << "layout-bench: " << e.what() << '\n';
                c.rounds.back().status = Run::Failed;
                continue;
            }
            if (l != Fm3 && c.note.empty())
                saveRuns(s, g, Layout(l), c);
            drawings.push_back(&*c.drawing);
            of.push_back(l);
        }
        for (int l = GtSfdp; l < LayoutCount; ++l)
            if (s.layouts[l] && cells[k][l].timedOut() && cells[k][l].note.empty())
                saveRuns(s, g, Layout(l), cells[k][l]);
        // All pairs where the graph is small enough, sampled sources otherwise.
        const QualitySamples samples = benchmarkSamples(g.edges.nodeCount);
        const std::vector<DrawingQuality> q = measureDrawings(g.edges, drawings, samples);
        for (std::size_t i = 0; i < q.size(); ++i)
            cells[k][of[i]].quality = q[i];
        Cell& ours = cells[k][Fm3];
        if (ours.drawing && !threadCheck[k].empty()) {
            const auto two = readPositions(threadCheck[k], g.edges.nodeCount);
            const bool same = std::equal(
                two.begin(), two.end(), ours.drawing->begin(),
                [](const Position& a, const Position& b) { return a.x == b.x && a.y == b.y; });
            ours.note = same ? "" : "(DIFFERENT drawing with 2 threads)";
        }
        if (ours.drawing)
            ours.note +=
                std::string(ours.note.empty() ? "" : " ") +
                (samples.stressSources == 0
                     ? ""
                     : "(sampled: stress from 1,000 sources, neighbourhood of 5,000 nodes)");
    };
    std::atomic<std::size_t> nextGraph{0};
    std::vector<std::thread> judges;
    for (std::size_t t = 0; t < std::min(s.cpus.size(), graphs.size()); ++t)
        judges.emplace_back([&] {
            for (std::size_t k; (k = nextGraph++) < graphs.size();)
                judge(k);
        });
    for (std::thread& t : judges)
        t.join();

    printTable(graphs, cells, s);
    std::cout << "\nTime: the layout's own, reading and writing excluded (* the whole process "
                 "for Graphviz sfdp, which does not report it); median of "
              << s.rounds
              << " round(s), one thread, pinned. Peak: the process's maximum "
                 "resident memory (the peers' includes Python and their library).\n";
    if (s.layouts[Fm3])
        printRatios(graphs, cells);
    return 0;
}
