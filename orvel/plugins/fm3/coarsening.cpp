// Solar-system coarsening and the placement going back up.
#include "coarsening.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace fm3::detail {

namespace {

/// How many random candidates a sun is chosen among.
constexpr std::uint32_t kSunCandidates = 20;
/// The jitter of a suggested point, as a share of the distance between the two suns.
constexpr double kJitter = 0.05;

} // namespace

SolarSystems collapseSolarSystems(const LevelGraph& g, Random& random) {
    const std::uint32_t n = g.nodeCount();
    SolarSystems s;
    s.system.assign(n, kNone);
    s.role.assign(n, Role::Moon);
    s.anchor.assign(n, kNone);
    s.sunDistance.assign(n, 0.0);

    // Star mass: a node's own mass and its neighbours'. Choosing light stars keeps systems
    // small and even, so hubs (authors with many co-authors) become planets or moons of a light
    // neighbour instead of swallowing their whole neighbourhood as suns.
    std::vector<double> starMass(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        double m = g.massOf(v);
        for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i)
            m += g.massOf(g.targets[i]);
        starMass[v] = m;
    }

    // The nodes that may still become suns, with each one's place in the array.
    std::vector<std::uint32_t> candidates(n), where(n);
    for (std::uint32_t v = 0; v < n; ++v)
        candidates[v] = where[v] = v;
    auto drop = [&](std::uint32_t v) {
        const std::uint32_t i = where[v];
        if (i == kNone)
            return;
        const std::uint32_t last = candidates.back();
        candidates[i] = last;
        where[last] = i;
        candidates.pop_back();
        where[v] = kNone;
    };

    std::vector<double> coarseMass;
    std::array<std::uint32_t, kSunCandidates> drawn{};
    while (!candidates.empty()) {
        std::uint32_t sun;
        if (candidates.size() <= kSunCandidates) {
            sun = *std::min_element(
                candidates.begin(), candidates.end(),
                [&](std::uint32_t a, std::uint32_t b) { return starMass[a] < starMass[b]; });
        } else {
            std::uint32_t count = 0;
            while (count < kSunCandidates) {
                const std::uint32_t i = random.below(static_cast<std::uint32_t>(candidates.size()));
                if (std::find(drawn.begin(), drawn.begin() + count, i) == drawn.begin() + count)
                    drawn[count++] = i;
            }
            sun = candidates[drawn[0]];
            for (std::uint32_t k = 1; k < count; ++k)
                if (starMass[candidates[drawn[k]]] < starMass[sun])
                    sun = candidates[drawn[k]];
        }
        const auto id = static_cast<std::uint32_t>(coarseMass.size());
        s.system[sun] = id;
        s.role[sun] = Role::Sun;
        s.anchor[sun] = sun;
        drop(sun);
        double mass = g.massOf(sun);
        for (std::uint32_t i = g.offsets[sun]; i < g.offsets[sun + 1]; ++i) {
            const std::uint32_t planet = g.targets[i];
            s.system[planet] = id;
            s.role[planet] = Role::Planet;
            s.anchor[planet] = sun;
            s.sunDistance[planet] = g.length(i);
            mass += g.massOf(planet);
            drop(planet);
            for (std::uint32_t j = g.offsets[planet]; j < g.offsets[planet + 1]; ++j)
                drop(g.targets[j]);
        }
        coarseMass.push_back(mass);
    }
    // The choice of suns is made: its arrays go before the coarse level takes its memory.
    giveBack(starMass, candidates, where);

    // Every other node neighbours a planet (it left the candidates as one's neighbour); it
    // joins the system of the planet it is closest to by desired length.
    for (std::uint32_t v = 0; v < n; ++v) {
        if (s.system[v] != kNone)
            continue;
        std::uint32_t planet = kNone;
        double best = 0;
        for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
            const std::uint32_t w = g.targets[i];
            if (s.role[w] == Role::Planet && (planet == kNone || g.length(i) < best)) {
                planet = w;
                best = g.length(i);
            }
        }
        s.system[v] = s.system[planet];
        s.anchor[v] = planet;
        s.sunDistance[v] = best + s.sunDistance[planet];
        coarseMass[s.system[v]] += g.massOf(v);
    }

    // The edges between systems go straight into the coarse level's rows.
    const auto coarseCount = static_cast<std::uint32_t>(coarseMass.size());
    RawRows between = rawRows(coarseCount, [&](auto add) {
        for (std::uint32_t u = 0; u < n; ++u)
            for (std::uint32_t i = g.offsets[u]; i < g.offsets[u + 1]; ++i) {
                const std::uint32_t w = g.targets[i];
                if (u < w && s.system[u] != s.system[w])
                    add(s.system[u], s.system[w],
                        s.sunDistance[u] + g.length(i) + s.sunDistance[w]);
            }
    });
    s.coarse = buildLevelGraph(coarseCount, std::move(between), std::move(coarseMass));
    return s;
}

namespace {

/// Places the members of `role` that have no position yet around their anchors: evenly over
/// the widest angle left free by the anchor's placed members (and, for moons, by the direction
/// back to the sun), each at its desired distance from the anchor.
void placeInFreeSectors(const SolarSystems& s, Role role, std::span<double> x, std::span<double> y,
                        std::vector<std::uint8_t>& placed, Random& random) {
    const auto n = static_cast<std::uint32_t>(s.system.size());
    // Members of each anchor, grouped by counting sort.
    std::vector<std::uint32_t> start(n + 1, 0);
    bool anyUnplaced = false;
    for (std::uint32_t v = 0; v < n; ++v)
        if (s.role[v] == role) {
            ++start[s.anchor[v] + 1];
            anyUnplaced = anyUnplaced || !placed[v];
        }
    if (!anyUnplaced)
        return;
    for (std::uint32_t a = 0; a < n; ++a)
        start[a + 1] += start[a];
    std::vector<std::uint32_t> members(start[n]);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t v = 0; v < n; ++v)
            if (s.role[v] == role)
                members[fill[s.anchor[v]]++] = v;
    }

    constexpr double kTwoPi = 2 * std::numbers::pi;
    std::vector<double> angles;
    std::vector<std::uint32_t> open;
    for (std::uint32_t a = 0; a < n; ++a) {
        open.clear();
        angles.clear();
        const double ax = x[a], ay = y[a];
        for (std::uint32_t k = start[a]; k < start[a + 1]; ++k) {
            const std::uint32_t v = members[k];
            if (!placed[v])
                open.push_back(v);
            else if (x[v] != ax || y[v] != ay)
                angles.push_back(std::atan2(y[v] - ay, x[v] - ax));
        }
        if (open.empty())
            continue;
        if (role == Role::Moon) {
            const std::uint32_t sun = s.anchor[a];
            if (x[sun] != ax || y[sun] != ay)
                angles.push_back(std::atan2(y[sun] - ay, x[sun] - ax));
        }
        double from, width;
        if (angles.empty()) {
            from = random.uniform(0, kTwoPi);
            width = kTwoPi;
        } else {
            std::sort(angles.begin(), angles.end());
            from = angles.back();
            width = angles.front() + kTwoPi - angles.back();
            for (std::size_t i = 1; i < angles.size(); ++i)
                if (angles[i] - angles[i - 1] > width) {
                    from = angles[i - 1];
                    width = angles[i] - angles[i - 1];
                }
        }
        // A full circle holds k nodes at k even places; a sector keeps its two borders free.
        const double step = width / static_cast<double>(open.size() + (angles.empty() ? 0 : 1));
        for (std::size_t k = 0; k < open.size(); ++k) {
            const std::uint32_t v = open[k];
            const double angle = from + step * (static_cast<double>(k) + (angles.empty() ? 0 : 1) +
                                                random.uniform(-0.2, 0.2));
            const double radius =
                role == Role::Planet ? s.sunDistance[v] : s.sunDistance[v] - s.sunDistance[a];
            x[v] = ax + radius * std::cos(angle);
            y[v] = ay + radius * std::sin(angle);
            placed[v] = 1;
        }
    }
}

} // namespace

void placeFromCoarse(const LevelGraph& g, const SolarSystems& s, std::span<const double> cx,
                     std::span<const double> cy, std::span<double> x, std::span<double> y,
                     Random& random) {
    const std::uint32_t n = g.nodeCount();
    std::vector<std::uint8_t> placed(n, 0);
    for (std::uint32_t v = 0; v < n; ++v)
        if (s.role[v] == Role::Sun) {
            x[v] = cx[s.system[v]];
            y[v] = cy[s.system[v]];
            placed[v] = 1;
        }
    for (std::uint32_t v = 0; v < n; ++v) {
        if (s.role[v] == Role::Sun)
            continue;
        const std::uint32_t from = s.system[v];
        double sumX = 0, sumY = 0;
        unsigned count = 0;
        for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
            const std::uint32_t w = g.targets[i];
            const std::uint32_t to = s.system[w];
            if (to == from)
                continue;
            const double dx = cx[to] - cx[from], dy = cy[to] - cy[from];
            const double total = s.sunDistance[v] + g.length(i) + s.sunDistance[w];
            const double lambda = total > 0 ? s.sunDistance[v] / total : 0.5;
            const double jitter = kJitter * std::sqrt(dx * dx + dy * dy);
            sumX += cx[from] + lambda * dx + random.uniform(-jitter, jitter);
            sumY += cy[from] + lambda * dy + random.uniform(-jitter, jitter);
            ++count;
        }
        if (count > 0) {
            x[v] = sumX / count;
            y[v] = sumY / count;
            placed[v] = 1;
        }
    }
    placeInFreeSectors(s, Role::Planet, x, y, placed, random);
    placeInFreeSectors(s, Role::Moon, x, y, placed, random);
}

void placeAtRandom(const LevelGraph& graph, std::span<double> x, std::span<double> y,
                   Random& random) {
    const double length = graph.edgeCount() > 0 ? graph.meanEdgeLength() : 1.0;
    const double side = length * std::sqrt(static_cast<double>(graph.nodeCount()));
    for (std::uint32_t v = 0; v < graph.nodeCount(); ++v) {
        x[v] = random.uniform(0, side);
        y[v] = random.uniform(0, side);
    }
}

} // namespace fm3::detail
