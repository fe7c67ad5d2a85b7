// The FM3 layout: preparation, the multilevel scheme per connected component, post-processing
// and the packing of the components.
#include "fm3.h"

#include "coarsening.h"
#include "forces.h"
#include "leaves.h"
#include "levelgraph.h"
#include "packing.h"
#include "parallel.h"
#include "random.h"
#include "stress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fm3 {

using namespace detail;

namespace {
/// Iterations on the finest level, fine-tuning iterations, and multipole expansion order. Fast
/// and Nice are the published presets; the default has the published iterations but 3 terms
/// instead of 4, which draw as well at a tenth less work.
struct Preset {
    unsigned fixedIterations, fineTuningIterations, multipoleTerms;
};

Preset presetFor(Quality quality) {
    switch (quality) {
    case Quality::Fast:
        return {15, 10, 2};
    case Quality::Nice:
        return {60, 40, 6};
    case Quality::Default:
        break;
    }
    return {30, 20, 3};
}

/// Coarsening stops at this many nodes: a few dozen that a random start and many exact
/// iterations untangle well.
constexpr std::uint32_t kCoarsestSize = 50;
constexpr unsigned kMaxLevels = 30;
/// A coarse level should keep at most this share of the finer level's edges; a few levels that
/// miss it are tolerated (graphs with dense cores shrink slowly at first).
constexpr double kEdgeShrink = 0.8;
constexpr int kMissesTolerated = 3;
/// The coarsest level gets this many times the finest level's iterations, levels between
/// them a linear share, and small levels at least kSmallLevelIterations. Twice the published
/// share: coarse levels are cheap and decide the global shape (trees unfold there).
constexpr unsigned kCoarsestFactor = 20;
constexpr std::uint32_t kSmallLevel = 500;
constexpr unsigned kSmallLevelIterations = 100;
constexpr std::uint32_t kSmallComponent = 10000;
/// A coarse level costs at most this many times the finest level's fixed iterations.
constexpr double kCoarseWorkCap = 1.0;
/// Post-processing of drawings that majorisation does not refine: a few iterations with a
/// step ten times smaller.
constexpr unsigned kPostIterations = 10;
/// Leaves go this share of their edge's desired length from their hub: nearer to it than to
/// any other node.
constexpr double kLeafDistance = 0.3;
/// Leaves of a hub bunched on an arc after majorisation over all pairs, and after the sparse
/// model: at least this many are spread again.
constexpr std::size_t kLargeBunch = 10, kSmallBunch = 5;
/// The sparse stress model refines components of at most this many nodes (its terms take 200
/// bytes a node where edges have one length, 800 otherwise: about 13 or 50 MB at most), with
/// at least this many edges per node.
constexpr std::uint32_t kSparseStressUpTo = 65536;
constexpr double kSparseStressDensity = 1.5;
/// After majorisation, this many calm force iterations (a tenth of the step), kept when they
/// lower stress by at least kPolishGain of it, judged from kPolishJudges random sources or,
/// for a graph majorised over all pairs, from every node.
constexpr unsigned kPolishIterations = 5;
constexpr std::uint32_t kPolishJudges = 32;
constexpr double kPolishGain = 1e-3;
/// Packed components keep this many mean edge lengths apart.
constexpr double kComponentGap = 1.5;

/// Progress over all components, with the user's callback called at most about a thousand
/// times.
class ProgressTracker {
public:
    ProgressTracker(const Options& options, std::uint64_t total)
        : callback_(options.progress), total_(std::max<std::uint64_t>(total, 1)) {}

    bool stopped() const { return stopped_; }
    /// Starts a component of `weight` units whose iterations will cost `work` in all (called
    /// again once the work is known).
    void startComponent(std::uint64_t weight, double work) {
        weight_ = weight;
        work_ = std::max(work, 1.0);
        worked_ = 0;
    }
    /// Reports `work` more done in the current component; false once stopped.
    bool advance(double work) {
        worked_ += work;
        return report(base_ + static_cast<std::uint64_t>(static_cast<double>(weight_) *
                                                         std::min(1.0, worked_ / work_)));
    }
    void finishComponent() {
        base_ += weight_;
        weight_ = 0;
        report(base_);
    }

private:
    bool report(std::uint64_t done) {
        if (stopped_)
            return false;
        if (callback_ && (done >= next_ || done == total_)) {
            next_ = done + total_ / 1000 + 1;
            if (!callback_(std::min(done, total_), total_))
                stopped_ = true;
        }
        return !stopped_;
    }

    const std::function<bool(std::uint64_t, std::uint64_t)>& callback_;
    std::uint64_t total_, base_ = 0, weight_ = 0, next_ = 0;
    double work_ = 1, worked_ = 0;
    bool stopped_ = false;
};

/// Scales the drawing about its centroid so that the mean drawn edge length is the mean
/// desired one.
void rescaleToDesired(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y) {
    double drawn = 0, desired = 0;
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v)
        for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
            const std::uint32_t w = g.targets[i];
            const double dx = x[w] - x[v], dy = y[w] - y[v];
            drawn += std::sqrt(dx * dx + dy * dy);
            desired += g.desired(i);
        }
    if (!(drawn > 0))
        return;
    const double scale = desired / drawn;
    double cx = 0, cy = 0;
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v)
        cx += x[v], cy += y[v];
    cx /= g.nodeCount(), cy /= g.nodeCount();
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
        x[v] = cx + (x[v] - cx) * scale;
        y[v] = cy + (y[v] - cy) * scale;
    }
}

/// The multilevel layout of one connected component.
class ComponentLayout {
public:
    ComponentLayout(const Preset& preset, ThreadPool& pool, ProgressTracker& progress)
        : preset_(preset), forces_(preset.multipoleTerms, pool), pool_(pool), progress_(progress) {}

    void run(const LevelGraph& g, Random& random, std::vector<double>& x, std::vector<double>& y) {
        const std::uint32_t n = g.nodeCount();
        progress_.startComponent(n + g.edgeCount(), 1.0);
        x.assign(n, 0.0);
        y.assign(n, 0.0);
        if (n == 2) {
            x[1] = g.desired(0);
            return;
        }
        if (n < 2)
            return;

        // Coarsen. Pointers to the levels stay valid: the vector never grows past its reserve.
        std::vector<SolarSystems> hierarchy;
        hierarchy.reserve(kMaxLevels);
        const LevelGraph* current = &g;
        int misses = 0;
        while (current->nodeCount() > kCoarsestSize && hierarchy.size() + 1 < kMaxLevels) {
            SolarSystems s = collapseSolarSystems(*current, random);
            if (s.coarse.nodeCount() >= current->nodeCount())
                break;
            if (static_cast<double>(s.coarse.edgeCount()) >
                    kEdgeShrink * static_cast<double>(current->edgeCount()) &&
                ++misses > kMissesTolerated)
                break;
            hierarchy.push_back(std::move(s));
            current = &hierarchy.back().coarse;
        }
        const auto coarsest = static_cast<unsigned>(hierarchy.size());
        auto level = [&](unsigned i) -> const LevelGraph& {
            return i == 0 ? g : hierarchy[i - 1].coarse;
        };
        auto cost = [&](unsigned i) {
            return static_cast<double>(level(i).nodeCount() + level(i).edgeCount());
        };
        // Sparse components that stress majorisation will not refine take a third more
        // iterations when they have fewer than kSmallComponent nodes: they are quick, and
        // trees and power grids of a few thousand nodes unfold further in them.
        const unsigned fixed = n < kSmallComponent && !refinedByStress(g)
                                   ? preset_.fixedIterations * 4 / 3
                                   : preset_.fixedIterations;
        auto iterations = [&](unsigned i) {
            unsigned count = coarsest == 0 ? kCoarsestFactor * fixed
                                           : fixed + (kCoarsestFactor - 1) * fixed * i / coarsest;
            if (level(i).nodeCount() <= kSmallLevel)
                count = std::max(count, kSmallLevelIterations);
            // A coarse level of a graph with a dense core (a random graph, a co-author
            // network with prolific authors) can have nearly as many edges as the finest one;
            // its iterations are capped so that it costs no more than the finest level does.
            if (i > 0) {
                const double cap = kCoarseWorkCap * fixed * cost(0) / cost(i);
                count = std::min(count, std::max(fixed, static_cast<unsigned>(cap)));
            }
            return count;
        };
        double work = (preset_.fineTuningIterations +
                       (refinedByStress(g) ? stress_.iterations : kPostIterations) +
                       (polished(g) ? kPolishIterations : 0)) *
                      cost(0);
        for (unsigned i = 0; i <= coarsest; ++i)
            work += iterations(i) * cost(i);
        progress_.startComponent(n + g.edgeCount(), work);

        // Place the coarsest level at random, then go back up level by level.
        std::vector<double> cx, cy;
        x.resize(level(coarsest).nodeCount());
        y.resize(level(coarsest).nodeCount());
        placeAtRandom(level(coarsest), x, y, random);
        for (unsigned i = coarsest + 1; i-- > 0;) {
            if (i < coarsest) {
                cx.swap(x);
                cy.swap(y);
                x.resize(level(i).nodeCount());
                y.resize(level(i).nodeCount());
                placeFromCoarse(level(i), hierarchy[i], cx, cy, x, y, random);
                // Level i + 1 and the systems that led to it are done with.
                hierarchy[i] = SolarSystems{};
            }
            ForceSettings settings;
            settings.iterations = iterations(i);
            iterate(level(i), x, y, settings, cost(i));
        }
        // The coarse levels are done with: their memory goes back before stress majorisation
        // takes its own.
        giveBack(hierarchy, cx, cy);

        // Post-processing on the finest level: a few calm iterations where the force drawing
        // is the final one (majorisation and the polish after it do their work otherwise).
        if (!refinedByStress(g)) {
            ForceSettings calm;
            calm.iterations = kPostIterations;
            calm.stepFactor /= 10;
            iterate(g, x, y, calm, cost(0));
        }
        rescaleToDesired(g, x, y);
        // Fine-tuning runs the plain forces: with steps bounded by the springs' stiffness,
        // stronger springs no longer even out edge lengths better, and they cost stress (trees
        // fold up).
        ForceSettings tuning;
        tuning.iterations = preset_.fineTuningIterations;
        iterate(g, x, y, tuning, cost(0));
        // Leaves beside their hubs, then stress majorisation where it helps, then the polish.
        placeLeaves(g, x, y, kLeafDistance);
        if (refinedByStress(g) && !progress_.stopped()) {
            forces_.release(); // the forces are done with this component
            refineByStress(g, x, y, stress_, pool_, random,
                           [&] { return progress_.advance(cost(0)); });
            // Majorisation can pull all leaves of a hub the same way, onto one arc (the sparse
            // model's pivots do, and so do the hub's other neighbours where they lie on one
            // side), and the sparse model puts them all at one distance: such leaves are spread
            // again about the distances majorisation gave them, staggered where crowded. Over
            // all pairs a few leaves side by side are its minimum, only large bunches are
            // artefacts; the sparse model lines up even a handful.
            placeLeaves(g, x, y, 0,
                        g.nodeCount() <= stress_.allPairsUpTo ? kLargeBunch : kSmallBunch);
        }
        if (polished(g))
            polish(g, x, y, random, cost(0));
        rescaleToDesired(g, x, y);
    }

    /// Gives back the memory of the force iterations' buffers.
    void release() { forces_.release(); }

private:
    /// Small graphs are refined by stress majorisation over all pairs. Larger ones use the
    /// sparse model, but not when they are as sparse as trees or power grids: there it packs
    /// the branches over each other, so that on the page a node's nearest nodes are no longer
    /// its neighbours; the force drawing with its leaves beside their hubs keeps them apart.
    bool refinedByStress(const LevelGraph& g) const {
        const std::uint32_t n = g.nodeCount();
        return n <= stress_.allPairsUpTo ||
               (n <= kSparseStressUpTo &&
                static_cast<double>(g.edgeCount()) >= kSparseStressDensity * n);
    }

    /// Every component but the sparse ones of fewer than kSmallComponent nodes is polished:
    /// there (power grids) it would lower stress a little but loosen the drawing enough that a
    /// tenth fewer of a node's nearest nodes on the page are its neighbours.
    bool polished(const LevelGraph& g) const {
        return refinedByStress(g) || g.nodeCount() >= kSmallComponent;
    }

    /// A few calm force iterations on the finished drawing: they even out the edge lengths
    /// and local shapes that the sparse model leaves uneven (the cells of a mesh, its corners
    /// pinched or sheared), let go of leaves held beside hubs of hundreds where the
    /// majorisation kept the force drawing, and spread the branches of large trees and the
    /// core of large random graphs a little. Kept only where they lower stress: elsewhere the
    /// forces would draw the drawing back from the minimum the majorisation found.
    void polish(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y, Random& random,
                double cost) {
        if (progress_.stopped())
            return;
        const std::uint32_t n = g.nodeCount();
        std::vector<std::uint32_t> judges;
        if (n <= stress_.allPairsUpTo)
            for (std::uint32_t v = 0; v < n; ++v)
                judges.push_back(v);
        else
            for (std::uint32_t j = 0; j < kPolishJudges; ++j)
                judges.push_back(random.below(n));
        rescaleToDesired(g, x, y);
        std::vector<double> px = x, py = y;
        ForceSettings calm;
        calm.iterations = kPolishIterations;
        calm.stepFactor /= 10;
        iterate(g, px, py, calm, cost);
        forces_.release();
        const auto [before, after] = sampledStress(g, x, y, px, py, judges);
        if (after < before * (1 - kPolishGain)) {
            x.swap(px);
            y.swap(py);
        }
    }

    void iterate(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                 const ForceSettings& settings, double cost) {
        if (progress_.stopped())
            return;
        const unsigned done =
            forces_.run(g, x, y, settings, [&] { return progress_.advance(cost); });
        // Iterations skipped by an early stop count as done.
        progress_.advance((settings.iterations - std::min(done, settings.iterations)) * cost);
    }

    Preset preset_;
    StressSettings stress_;
    ForceLayout forces_;
    ThreadPool& pool_;
    ProgressTracker& progress_;
};

void validate(const Graph& graph) {
    if (!graph.edgeLengths.empty() && graph.edgeLengths.size() != graph.edges.size())
        throw std::invalid_argument("fm3::layout: " + std::to_string(graph.edgeLengths.size()) +
                                    " edge lengths for " + std::to_string(graph.edges.size()) +
                                    " edges");
    if (!graph.nodeRadii.empty() && graph.nodeRadii.size() != graph.nodeCount)
        throw std::invalid_argument("fm3::layout: " + std::to_string(graph.nodeRadii.size()) +
                                    " node radii for " + std::to_string(graph.nodeCount) +
                                    " nodes");
    for (std::size_t e = 0; e < graph.edges.size(); ++e) {
        const auto [s, t] = graph.edges[e];
        if (s >= graph.nodeCount || t >= graph.nodeCount)
            throw std::invalid_argument("fm3::layout: edge " + std::to_string(e) + " (" +
                                        std::to_string(s) + ", " + std::to_string(t) +
                                        ") has an end out of range");
        if (!graph.edgeLengths.empty() &&
            !(std::isfinite(graph.edgeLengths[e]) && graph.edgeLengths[e] >= 0))
            throw std::invalid_argument("fm3::layout: edge " + std::to_string(e) +
                                        " has an invalid desired length");
    }
    for (std::size_t v = 0; v < graph.nodeRadii.size(); ++v)
        if (!(std::isfinite(graph.nodeRadii[v]) && graph.nodeRadii[v] >= 0))
            throw std::invalid_argument("fm3::layout: node " + std::to_string(v) +
                                        " has an invalid radius");
}

} // namespace

Result layout(const Graph& graph, const Options& options) {
    validate(graph);
    if (!(std::isfinite(options.unitEdgeLength) && options.unitEdgeLength > 0))
        throw std::invalid_argument("fm3::layout: the unit edge length must be positive");
    const std::uint32_t n = graph.nodeCount;
    Result result;
    if (n == 0)
        return result;
    const double pageRatio =
        std::isfinite(options.pageRatio) && options.pageRatio > 0 ? options.pageRatio : 1.0;
    auto radius = [&](std::uint32_t v) {
        return graph.nodeRadii.empty() ? 0.0 : graph.nodeRadii[v];
    };

    // Preparation: the desired length of an edge is its own (or the unit) length plus the radii
    // of its ends; self-loops go, parallel edges merge into one that pulls its ends closer.
    LevelGraph whole;
    {
        RawRows raw = rawRows(n, [&](auto add) {
            for (std::size_t e = 0; e < graph.edges.size(); ++e) {
                const auto [s, t] = graph.edges[e];
                const double base =
                    graph.edgeLengths.empty() ? options.unitEdgeLength : graph.edgeLengths[e];
                // A zero length would make springs singular; it stands for "as short as
                // possible".
                add(s, t, std::max(base, 1e-3 * options.unitEdgeLength) + radius(s) + radius(t));
            }
        });
        // The rows hold all the layout needs of the caller's arrays: it may give them back
        // before the rows are merged.
        if (options.edgesCopied)
            options.edgesCopied();
        whole = buildLevelGraph(n, std::move(raw), {}, Parallel::Pull);
    }

    // Components, each node list in increasing order; isolated nodes go into one block.
    std::vector<std::uint32_t> component;
    const std::uint32_t componentCount = connectedComponents(whole, component);
    std::vector<std::uint32_t> offsets(componentCount + 1, 0), nodes(n);
    for (std::uint32_t v = 0; v < n; ++v)
        ++offsets[component[v] + 1];
    for (std::uint32_t c = 0; c < componentCount; ++c)
        offsets[c + 1] += offsets[c];
    {
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::uint32_t v = 0; v < n; ++v)
            nodes[fill[component[v]]++] = v;
    }
    giveBack(component);
    // Progress counts nodes and edges of the components laid out (isolated nodes cost nothing).
    std::uint64_t totalWork = whole.edgeCount();
    for (std::uint32_t v = 0; v < n; ++v)
        totalWork += whole.degree(v) > 0;

    const double spacing = whole.edgeCount() > 0 ? whole.meanEdgeLength() : options.unitEdgeLength;
    // Components are packed in their order, isolated nodes set apart; the largest one (by
    // rows) is laid out last, in the memory of the whole graph, so that its rows are never
    // held twice.
    // The nodes of the packed components are listed once the drawings are made.
    std::uint32_t largest = kNone;
    std::size_t largestRows = 0;
    for (std::uint32_t c = 0; c < componentCount; ++c) {
        const auto members =
            std::span<const std::uint32_t>(nodes).subspan(offsets[c], offsets[c + 1] - offsets[c]);
        if (members.size() == 1)
            continue;
        std::size_t rows = members.size();
        for (std::uint32_t v : members)
            rows += whole.degree(v);
        if (largest == kNone || rows > largestRows)
            largest = c, largestRows = rows;
    }

    const Preset preset = presetFor(options.quality);
    ThreadPool pool(options.threads);
    ProgressTracker progress(options, totalWork);
    ComponentLayout multilevel(preset, pool, progress);
    // The drawings of the components before the largest, one after the other; the positions
    // of all nodes are made once the largest is drawn and the force buffers are gone.
    std::vector<double> localX, localY, doneX, doneY;
    std::vector<std::uint32_t> localIndex(n);
    // The area of each component's drawing, summed in component order below.
    std::vector<double> area(componentCount, 0.0);
    std::size_t drawnNodes = 0;
    auto layOut = [&](std::uint32_t c, bool last) {
        const auto members =
            std::span<const std::uint32_t>(nodes).subspan(offsets[c], offsets[c + 1] - offsets[c]);
        LevelGraph sub;
        if (last) {
            keepComponent(whole, members, localIndex);
            sub = std::move(whole);
            giveBack(localIndex);
        } else {
            sub = componentGraph(whole, members, localIndex);
        }
        // Each component has its own generator, so its drawing depends on the seed and on
        // the component alone.
        Random random(options.seed ^ (0x9e3779b97f4a7c15ULL * (std::uint64_t{c} + 1)));
        multilevel.run(sub, random, localX, localY);
        progress.finishComponent();
        const auto [minX, maxX] = std::minmax_element(localX.begin(), localX.end());
        const auto [minY, maxY] = std::minmax_element(localY.begin(), localY.end());
        area[c] = (*maxX - *minX) * (*maxY - *minY);
        drawnNodes += members.size();
        if (!last) {
            doneX.insert(doneX.end(), localX.begin(), localX.end());
            doneY.insert(doneY.end(), localY.begin(), localY.end());
        }
    };
    for (std::uint32_t c = 0; c < componentCount; ++c)
        if (c != largest && offsets[c + 1] - offsets[c] > 1)
            layOut(c, false);
    if (largest != kNone)
        layOut(largest, true);
    multilevel.release();
    std::vector<double> x(n, 0.0), y(n, 0.0);
    std::size_t done = 0;
    for (std::uint32_t c = 0; c < componentCount; ++c) {
        if (offsets[c + 1] - offsets[c] < 2)
            continue;
        const bool last = c == largest;
        for (std::uint32_t k = 0; k < offsets[c + 1] - offsets[c]; ++k, done += !last) {
            x[nodes[offsets[c] + k]] = last ? localX[k] : doneX[done];
            y[nodes[offsets[c] + k]] = last ? localY[k] : doneY[done];
        }
    }
    giveBack(localX, localY, doneX, doneY, localIndex);
    std::vector<std::uint32_t> packOffsets{0}, packNodes, isolated;
    packNodes.reserve(drawnNodes);
    for (std::uint32_t c = 0; c < componentCount; ++c) {
        const auto members =
            std::span<const std::uint32_t>(nodes).subspan(offsets[c], offsets[c + 1] - offsets[c]);
        if (members.size() == 1) {
            isolated.push_back(members[0]);
            continue;
        }
        packNodes.insert(packNodes.end(), members.begin(), members.end());
        packOffsets.push_back(static_cast<std::uint32_t>(packNodes.size()));
    }
    double drawnArea = 0;
    for (double a : area)
        drawnArea += a;

    // Components lie further apart than their edges are long, so that a node's nearest
    // nodes on the page are of its own component.
    const double gap = kComponentGap * spacing;
    packComponents(packOffsets, packNodes, graph.nodeRadii, gap, pageRatio, x, y);

    // Isolated nodes (authors without co-authors, say) are laid out as one grid block instead
    // of as a scatter of single-node boxes, in a band beneath the connected drawings as wide as
    // they are: together, tightly packed, and out of their way, so that a view which leaves the
    // isolated nodes out finds the connected drawings filling the page ratio without a hole.
    // Their spacing is the mean edge length, or less where the connected drawings are denser
    // (a co-author graph's core is a dense ball, next to which a block at edge-length spacing
    // looks scattered).
    if (!isolated.empty()) {
        const double density =
            drawnNodes > 0 ? std::sqrt(drawnArea / static_cast<double>(drawnNodes)) : spacing;
        double widest = 0;
        for (std::uint32_t v : isolated)
            widest = std::max(widest, radius(v));
        const double step = std::clamp(density, 0.25 * spacing, spacing) + 2 * widest;
        // The extent of the connected drawings, their nodes' radii included.
        double x0 = 0, x1 = 0, y0 = spacing;
        for (std::size_t k = 0; k < packNodes.size(); ++k) {
            const std::uint32_t v = packNodes[k];
            x0 = k == 0 ? x[v] - radius(v) : std::min(x0, x[v] - radius(v));
            x1 = k == 0 ? x[v] + radius(v) : std::max(x1, x[v] + radius(v));
            y0 = k == 0 ? y[v] - radius(v) : std::min(y0, y[v] - radius(v));
        }
        // As wide as the drawings above, or of the page ratio where that is wider; the rows
        // go down from beneath them (y grows upwards).
        const auto columns =
            std::max(static_cast<std::size_t>(
                         std::ceil(std::sqrt(static_cast<double>(isolated.size()) * pageRatio))),
                     packNodes.empty() ? 1 : static_cast<std::size_t>((x1 - x0) / step) + 1);
        const double top = y0 - gap - widest;
        for (std::size_t k = 0; k < isolated.size(); ++k) {
            x[isolated[k]] = x0 + widest + static_cast<double>(k % columns) * step;
            y[isolated[k]] = top - static_cast<double>(k / columns) * step;
        }
    }

    // The positions are made last, when the layout's own arrays are gone.
    result.positions.resize(n);
    for (std::uint32_t v = 0; v < n; ++v)
        result.positions[v] = Point{x[v], y[v]};
    result.stopped = progress.stopped();
    return result;
}

} // namespace fm3
