// The formulas keep their written order of operations: this file is compiled without
// contracting a multiply and an add into one rounding.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "expressions/fields/field_node.h"
#include "expressions/result_kinds.h"
#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "sql/aggregates/aggregate_functions.h"

namespace kor::ksql {

namespace {

// An empty optional becomes a DOUBLE that is NULL; this is how both statistics report that no
// value was taken.
smart_ptr<I_Value> StatisticValue(std::optional<double> number) {
    if (!number) return MakeResultValue(kTypeDouble, true);
    smart_ptr<I_Value> value = MakeResultValue(kTypeDouble);
    value->put_Double(*number);
    return value;
}

// Sums that ran past the largest double give no variance, only NaN or a wrong 0: the
// statistic is refused with 0x62507, naming itself and the columns it reads.
void RequireFiniteSums(ENode_Func_Agr& statistic, std::initializer_list<double> sums) {
    // One large value is enough to fail: 1e200 is a valid double, but its square is infinite.
    for (const double sum : sums)
        if (!std::isfinite(sum))
            throw xWordedError(err::kValueError,
                               statistic.WrittenCall() +
                                   u" cannot be computed: the sums of its values, or of their squares "
                                   u"or products, run past the largest DOUBLE, about 1.8e308.");
}

// The population variance of n values from their sum and the sum of their squares.
double Variance(double sum, double squares, double n, double divisor) { return (squares - (sum * sum) / n) / divisor; }

}  // namespace

// Both forms share one kind; mPopulation alone picks the divisor, n or n - 1.
ENode_Func_StdDev::ENode_Func_StdDev(smart_ptr<I_ENode> argument, bool distinct, bool population)
    : ENode_Func_Agr(std::move(argument), distinct), mPopulation(population) {
    mKind = kAggStdDev;
    put_Name(population ? "STDDEV_POP" : "STDDEV");
    put_Limits(1, 1);
    put_FixedDataType(kDataDouble);
}

smart_ptr<I_ENode> ENode_Func_StdDev::Prepare(Environment* environment) {
    ENode_Func_Agr::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

// One pass gathers the count, the sum and the sum of squares, from which the deviation is derived.
// The result stays NULL when there are no rows or each value is NULL.
void ENode_Func_StdDev::ComputeGroup() {
    std::optional<double> result;
    if (HasRows()) {
        ArgumentReader reader(Argument(1));
        std::optional<DistinctValues> seen;
        if (mDistinct) seen.emplace(reader.get_Holder());
        u32 n = 0;
        double s1 = 0.0;
        double s2 = 0.0;
        const auto take = [&](const I_Value& value) {
            // NULL is dropped before the DISTINCT check, so it is neither counted nor remembered
            // as a seen value.
            if (value.get_IsNull() || (seen && !seen->Take(value))) return;
            const double x = value.get_Double();
            ++n;
            s1 += x;
            s2 += x * x;
        };
        if (CanWalk()) {
            ForEachRow([&](std::span<const RecID> row) { take(reader.Read(row)); });
        } else {
            // Nothing to walk: the one value stands for every row of the group.
            const RecID none = 0;
            const I_Value& value = reader.Read(std::span<const RecID>(&none, 1));
            const u32 rows = mDistinct ? 1 : get_GroupSize();
            // A NULL ends the loop at once and leaves n at 0, hence a NULL result. Otherwise the
            // value is added once per row: 5 over 3 rows gives n = 3, s1 = 15, s2 = 75 and a
            // deviation of 0.
            for (u32 i = 0; i < rows && !value.get_IsNull(); ++i) {
                const double x = value.get_Double();
                ++n;
                s1 += x;
                s2 += x * x;
            }
        }
        RequireFiniteSums(*this, {s1, s2});
        const double count = static_cast<double>(n);
        if (n == 0) {
            result.reset();
        } else if (!mPopulation && n == 1) {
            // The sample divisor n - 1 would be 0 here, so a single value is given a deviation of
            // 0 without dividing.
            result = 0.0;
        } else {
            // For 2, 4 and 6, s1 is 12 and s2 is 56, so the squared deviations add up to 56 - 144
            // / 3 = 8. The population form divides by 3, the sample form by 2, giving a variance
            // of 4 and a deviation of 2.
            const double variance = Variance(s1, s2, count, mPopulation ? count : count - 1.0);
            // Rounding can leave nearly equal values with a variance slightly below 0, whose root
            // would be NaN; such a result becomes 0.
            result = variance > 0.0 ? std::sqrt(variance) : 0.0;
        }
    }
    put_Result(StatisticValue(result));
}

template <bool kCorrelation>
ENode_Func_Moment<kCorrelation>::ENode_Func_Moment(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y)
    : ENode_Func_Agr(std::move(x), std::move(y), false) {
    this->mKind = kCorrelation ? kAggCorr : kAggCovar;
    this->put_Name(kCorrelation ? "CORR" : "COVAR");
    this->put_Limits(2, 2);
    this->put_FixedDataType(kDataDouble);
}

template <bool kCorrelation>
smart_ptr<I_ENode> ENode_Func_Moment<kCorrelation>::Prepare(Environment* environment) {
    ENode_Func_Agr::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

// Covariance and correlation share this pass over the pairs; correlation also needs the squares of
// each side to scale the covariance by both deviations.
template <bool kCorrelation>
void ENode_Func_Moment<kCorrelation>::ComputeGroup() {
    std::optional<double> result;
    const smart_ptr<I_ENode> xNode = this->get_Argument(0);
    const smart_ptr<I_ENode> yNode = this->get_Argument(1);
    // Only two plain columns have a covariance here; an expression gives NULL.
    if (this->HasRows() && ENode_Field::CastFrom(xNode) && ENode_Field::CastFrom(yNode)) {
        ArgumentReader xs(*xNode);
        ArgumentReader ys(*yNode);
        u32 n = 0;
        double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0, syy = 0.0;
        this->ForEachRow([&](std::span<const RecID> row) {
            const I_Value& xv = xs.Read(row);
            const I_Value& yv = ys.Read(row);
            // A pair with a NULL on either side is dropped whole, so that n and all the sums cover
            // the same rows.
            if (xv.get_IsNull() || yv.get_IsNull()) return;
            const double x = xv.get_Double();
            const double y = yv.get_Double();
            ++n;
            sx += x;
            sy += y;
            sxy += x * y;
            if constexpr (kCorrelation) {
                sxx += x * x;
                syy += y * y;
            }
        });
        // For a covariance sxx and syy are still 0 here, so they pass the check.
        RequireFiniteSums(*this, {sx, sy, sxy, sxx, syy});
        if (n != 0) {
            const double count = static_cast<double>(n);
            // This is the population covariance, divided by n. The pairs (1, 2) and (3, 6) give sx
            // = 4, sy = 8, sxy = 20, so (20 - 32 / 2) / 2 = 2.
            result = (sxy - (sx * sy) / count) / count;
            if constexpr (kCorrelation) {
                const double varx = Variance(sx, sxx, count, count);
                const double vary = Variance(sy, syy, count, count);
                // A side that does not vary would divide by 0, so the correlation is then 0. The
                // roots are taken separately because the product of two large variances could
                // overflow. In the example above the variances are 1 and 4, and 2 / (1 * 2) = 1.
                result = varx > 0.0 && vary > 0.0 ? *result / (std::sqrt(varx) * std::sqrt(vary)) : 0.0;
            }
        }
    }
    this->put_Result(StatisticValue(result));
}

template class ENode_Func_Moment<false>;
template class ENode_Func_Moment<true>;

}  // namespace kor::ksql
