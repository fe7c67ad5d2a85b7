// The multipole repulsion against the exact pairwise sums, on spreads of points that stress
// the quadtree differently.
#include "multipole.h"
#include "parallel.h"
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fm3::detail::Multipole;
using fm3::detail::Random;
using fm3::detail::ThreadPool;

// Checks an approximate repulsion field against the exact pairwise sums. Two generators with fixed
// seeds build point sets, and relativeError runs both computations on a set and reduces their
// difference to one number. The tests then bound that number for growing term counts, compare runs
// on different thread counts, and feed in coinciding points.
struct Points {
    std::string name;
    std::vector<double> x, y, charge;
};

// Leaves charge empty, so this set also covers input without charges.
Points uniform(std::size_t n) {
    Random r(1);
    Points p{"uniform", {}, {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
        p.x.push_back(r.uniform(0, 1000));
        p.y.push_back(r.uniform(0, 1000));
    }
    return p;
}

/// Tight clusters of very different sizes, a few far outliers, and charges that vary.
Points clustered(std::size_t n) {
    Random r(2);
    Points p{"clustered", {}, {}, {}};
    const double centres[][3] = {{0, 0, 1}, {500, 20, 30}, {-300, 800, 0.01}, {5e4, -2e4, 5}};
    for (std::size_t i = 0; i < n; ++i) {
        // The periods 4 and 7 share no factor, so every cluster gets all charges from 1 to 7.
        const auto& c = centres[i % 4];
        p.x.push_back(c[0] + c[2] * r.uniform(-1, 1) * r.uniform());
        p.y.push_back(c[1] + c[2] * r.uniform(-1, 1) * r.uniform());
        p.charge.push_back(1 + static_cast<double>(i % 7));
    }
    return p;
}

/// Relative error of the approximated field, over all points.
double relativeError(const Points& p, unsigned terms, unsigned threads = 1) {
    const std::size_t n = p.x.size();
    std::vector<double> ex(n), ey(n), fx(n), fy(n);
    fm3::detail::exactRepulsion(p.x, p.y, p.charge, ex, ey);
    ThreadPool pool(threads);
    Multipole multipole(terms);
    multipole.repulsion(p.x, p.y, p.charge, fx, fy, pool);
    double error = 0, norm = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(std::isfinite(fx[i]) && std::isfinite(fy[i]));
        error += (fx[i] - ex[i]) * (fx[i] - ex[i]) + (fy[i] - ey[i]) * (fy[i] - ey[i]);
        norm += ex[i] * ex[i] + ey[i] * ey[i];
    }
    // One ratio of sums, not a mean of ratios per point, so a point whose exact force is near zero
    // cannot dominate. If all exact forces are zero this is NaN, which fails every EXPECT_LT.
    return std::sqrt(error / norm);
}

TEST(Multipole, ApproximatesExactSumsBetterWithMoreTerms) {
    for (const Points& p : {uniform(2500), clustered(2500)}) {
        SCOPED_TRACE(p.name);
        const double coarse = relativeError(p, 2), usual = relativeError(p, 4),
                     fine = relativeError(p, 6);
        EXPECT_LT(usual, 1e-2);
        EXPECT_LT(fine, 2e-3);
        EXPECT_LT(usual, coarse);
        EXPECT_LT(fine, usual);
    }
}

TEST(Multipole, ResultDoesNotDependOnThreads) {
    const Points p = clustered(2500);
    const std::size_t n = p.x.size();
    std::vector<double> ax(n), ay(n), bx(n), by(n);
    ThreadPool one(1), three(3);
    Multipole multipole(4);
    multipole.repulsion(p.x, p.y, p.charge, ax, ay, one);
    multipole.repulsion(p.x, p.y, p.charge, bx, by, three);
    // Compared with ==, without tolerance: even a different order of summation between thread
    // counts could fail here. The second run reuses the same object, so state left by the first
    // must not show either.
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
}

// Points on top of each other exert no force on each other and break nothing.
TEST(Multipole, CoincidingPointsStayFinite) {
    std::vector<double> x(300, 5.0), y(300, 5.0), fx(300), fy(300);
    // Point 5 lands on (5, 5) again, so 201 points coincide and 99 lie apart on the line y = 5.
    for (std::size_t i = 0; i < 100; ++i)
        x[i] = static_cast<double>(i);
    ThreadPool pool(1);
    Multipole(4).repulsion(x, y, {}, fx, fy, pool);
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_TRUE(std::isfinite(fx[i]) && std::isfinite(fy[i])) << i;
    // Point 150 is in the pile and all points share its y, so no vertical force may arise, not
    // even by rounding.
    EXPECT_EQ(fy[150], 0.0);
}

} // namespace
