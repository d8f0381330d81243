#pragma once
// The distributions a study's intervals, p-values and power rest on: Student's t and the
// normal, from Boost.Math. Arguments outside the domain (no degrees of freedom, a
// probability outside (0, 1)) give NaN rather than an exception.

#include <cstddef>

namespace gamesim::stats {

// The quantile of Student's t with `df` degrees of freedom at probability `p`.
double StudentTQuantile(double df, double p);
// P(T <= t) for Student's t with `df` degrees of freedom.
double StudentTCdf(double df, double t);
// The two-sided p-value of a t statistic: P(|T| >= |t|).
double StudentTTwoSidedP(double df, double t);
// The 97.5 % quantile with `df` degrees of freedom: the multiplier of a 95 % interval.
double TQuantile(size_t df);

double NormalQuantile(double p);
double NormalCdf(double x);

}  // namespace gamesim::stats
