// Repulsion between all pairs of points: the sums of q_j (p_i - p_j) / |p_i - p_j|^2, computed
// exactly for few points and with the fast multipole method on a quadtree for many.
#pragma once

#include "parallel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fm3::detail {

/// Sets (fx[i], fy[i]) to the sum over j != i of q_j (p_i - p_j) / |p_i - p_j|^2, with q_j =
/// charge[j], or 1 when `charge` is empty; pair by pair, in quadratic time.
void exactRepulsion(std::span<const double> x, std::span<const double> y,
                    std::span<const double> charge, std::span<double> fx, std::span<double> fy);

/// The same sums approximated by the fast multipole method. A reduced bucket quadtree is built
/// over the points for every call: leaves of at most `leafSize` points, each cell shrunk to the
/// smallest square around its points. Cells that are well separated (the smaller one does not
/// meet the larger one blown up to twice its size) interact through complex multipole
/// expansions of `terms` terms turned into local expansions; the rest is summed directly.
/// The results do not depend on the number of threads of `pool`.
class Multipole {
public:
    explicit Multipole(unsigned terms, unsigned leafSize = 25);

    /// `scratch`, when given, holds the points in tree order during the call instead of an
    /// array of the Multipole's own (2 n values, overwritten): a caller that needs such an
    /// array between calls lends it, and the two share the memory.
    void repulsion(std::span<const double> x, std::span<const double> y,
                   std::span<const double> charge, std::span<double> fx, std::span<double> fy,
                   ThreadPool& pool, std::vector<double>* scratch = nullptr);
    /// Gives back the memory of the last repulsion's tree and interactions.
    void release();

    struct Cell {
        std::uint32_t begin, end; ///< its points, in tree order
        std::uint32_t firstChild; ///< children are contiguous; none when childCount == 0
        std::uint32_t childCount;
        double cx, cy, half; ///< centre and half side of the shrunk square
    };
    struct Complex {
        double re, im;
    };

private:
    void sortPoints(std::span<const double> x, std::span<const double> y,
                    std::span<const double> charge, std::vector<double>& points);
    void buildTree();
    void expandUpwards();
    void collectInteractions();
    /// Calls visit(far, a, b) for every pair of interacting cells within `cell` (a leaf with
    /// itself included), far for well-separated ones.
    template <typename Visit> void within(std::uint32_t cell, const Visit& visit);
    template <typename Visit> void interact(std::uint32_t a, std::uint32_t b, const Visit& visit);
    void evaluate(std::span<double> fx, std::span<double> fy, ThreadPool& pool);

    unsigned terms_, leafSize_;
    double softening_ = 0;
    std::vector<std::uint64_t> keys_, keysScratch_;
    std::vector<std::uint32_t> order_, orderScratch_;
    // Points (in ownPoints_ or the caller's scratch array) and charges (none for unit
    // charges) in tree order.
    std::vector<double> ownPoints_, pq_;
    const double* px_ = nullptr;
    const double* py_ = nullptr;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> leaves_;
    std::vector<Complex> multipole_, local_;
    // The cells that each cell interacts with: sources[offsets[c] .. offsets[c + 1]).
    std::vector<std::uint32_t> farOffsets_, farSources_, nearOffsets_, nearSources_;
    std::vector<double> binomial_;    // binomial_[n * stride + k] = C(n, k)
    std::vector<double> m2lBinomial_; // m2lBinomial_[l * (terms + 1) + j] = C(j + l, l)
    unsigned binomialStride_;
};

} // namespace fm3::detail
