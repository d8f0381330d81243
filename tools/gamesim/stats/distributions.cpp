#include "gamesim/stats/distributions.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

namespace gamesim::stats {

namespace {

// A study never stops on a bad argument: domain errors read as NaN, overflow as infinity.
using namespace boost::math::policies;
using Quiet = policy<domain_error<ignore_error>, pole_error<ignore_error>, overflow_error<ignore_error>,
                     evaluation_error<ignore_error>, rounding_error<ignore_error>>;
using StudentT = boost::math::students_t_distribution<double, Quiet>;
using Normal = boost::math::normal_distribution<double, Quiet>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool ValidDf(double df) { return df > 0; }  // false for NaN too
bool ValidP(double p) { return p > 0 && p < 1; }

}  // namespace

double StudentTQuantile(double df, double p) {
    if (!ValidDf(df) || !ValidP(p)) return kNaN;
    return boost::math::quantile(StudentT(df), p);
}

double StudentTCdf(double df, double t) {
    if (!ValidDf(df) || std::isnan(t)) return kNaN;
    if (std::isinf(t)) return t > 0 ? 1.0 : 0.0;
    return boost::math::cdf(StudentT(df), t);
}

double StudentTTwoSidedP(double df, double t) {
    if (!ValidDf(df) || std::isnan(t)) return kNaN;
    if (std::isinf(t)) return 0.0;
    // The upper tail as a complement keeps its digits when p is tiny.
    return 2 * boost::math::cdf(boost::math::complement(StudentT(df), std::fabs(t)));
}

double TQuantile(size_t df) { return StudentTQuantile(static_cast<double>(df), 0.975); }

double NormalQuantile(double p) {
    if (!ValidP(p)) return kNaN;
    return boost::math::quantile(Normal(0.0, 1.0), p);
}

double NormalCdf(double x) {
    if (std::isnan(x)) return kNaN;
    if (std::isinf(x)) return x > 0 ? 1.0 : 0.0;
    return boost::math::cdf(Normal(0.0, 1.0), x);
}

}  // namespace gamesim::stats
