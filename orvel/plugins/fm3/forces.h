// Force iterations on one level: springs along the edges, repulsion between all pairs, and a
// step per node bounded by its previous step (oscillation damping).
#pragma once

#include "levelgraph.h"
#include "multipole.h"
#include "parallel.h"

#include <functional>
#include <vector>

namespace fm3::detail {

/// One run of force iterations.
struct ForceSettings {
    unsigned iterations = 30;
    /// A node moves by stepFactor times its force, within the bounds of its previous step and
    /// of its springs' stiffness.
    double stepFactor = 0.05;
    /// Stop early once the mean force is below this share of the mean desired edge length.
    double settledForce = 0.01;
};

/// Runs force iterations on the positions of a level graph.
class ForceLayout {
public:
    ForceLayout(unsigned multipoleTerms, ThreadPool& pool);

    /// Moves the nodes of `graph` from (x, y) through at most `settings.iterations` iterations;
    /// `afterIteration` is called after each one and returns false to stop. Returns the number
    /// of iterations done.
    unsigned run(const LevelGraph& graph, std::vector<double>& x, std::vector<double>& y,
                 const ForceSettings& settings, const std::function<bool()>& afterIteration);
    /// Gives back the memory of the last run's buffers.
    void release();

private:
    void repulsion(const LevelGraph& graph, const std::vector<double>& x,
                   const std::vector<double>& y);

    Multipole multipole_;
    ThreadPool& pool_;
    std::vector<double> fx_, fy_, stepX_, stepY_, partial_, xy_;
};

} // namespace fm3::detail
