#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kor::test::differential {

// A text in the two spellings that mean the same: ours for the engine, lite for SQLite.
struct Dual {
    std::string ours;
    std::string lite;

    Dual() = default;
    Dual(const char* both) : ours(both), lite(both) {}
    Dual(std::string both) : ours(both), lite(std::move(both)) {}
    Dual(std::string o, std::string l) : ours(std::move(o)), lite(std::move(l)) {}

    Dual& operator+=(const Dual& more) {
        ours += more.ours;
        lite += more.lite;
        return *this;
    }
    friend Dual operator+(Dual left, const Dual& right) { return left += right; }
};

enum class Kind { kInt, kDouble, kText };

// A bound value: its kind and its literal, or NULL.
struct Marker {
    Kind kind;
    std::string literal;
};

// One generated query; `ordered` says that its ORDER BY fixes the order of every two rows that
// differ, so that the rows compare in order rather than as multisets.
struct GeneratedQuery {
    Dual text;
    bool ordered = false;
    // The values of the markers ":1", ":2" ... of our text, which SQLite's text writes out.
    std::vector<Marker> markers;
};

struct Column {
    std::string name;
    Kind kind;
};

// The statements that build the same tables and rows in both engines: three tables of one
// layout and five views over them; NULLs in every column but the key, deleted and changed
// records among them.
std::vector<Dual> SchemaStatements();
// `scale` multiplies the rows and the spread of the integers a and b.
std::vector<std::string> DataStatements(uint64_t seed, int scale = 1);
// An index on every column of every table.
std::vector<std::string> IndexStatements();

// Generates queries from a grammar that keeps to the forms both engines read alike. Where the
// dialect gives a form a meaning of its own that SQLite can spell out, the SQLite text spells it
// out; forms that cannot be matched so are not generated (each is named where it is left out).
// One seed gives the same queries from one compiler's build: the operands of one text are drawn
// in the order that compiler evaluates them.
class QueryGenerator {
public:
    // For `large` tables, join keys are integer columns only, and no subquery holds another:
    // the dialect runs a subquery afresh at every evaluation, so that nested subqueries cost a
    // power of the rows.
    explicit QueryGenerator(uint64_t seed, bool large = false)
        : mRandom(seed), mLarge(large), mSubqueryLimit(large ? 1 : 2) {}
    GeneratedQuery Next();
    // A statement that changes the rows of `table`, which it names.
    Dual NextChange(std::string& table);

private:
    // One FROM entry as the expressions see it: its alias and its columns.
    struct Source {
        std::string alias;
        std::vector<Column> columns;
        bool view = false;
    };
    using Scope = std::vector<Source>;

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& items) {
        return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))];
    }

    std::string NewAlias(const char* stem);
    Source TableSource(Dual& from, const std::string& table);
    // A table or a view, for a FROM clause of one item.
    Source LoneSource(Dual& from);
    Source RelationSource(Dual& from, const std::string& table, const std::vector<Column>& columns);
    Kind AnyKind(const Scope& scope);
    std::string ColumnOf(const Scope& scope, Kind kind);
    std::string ColumnOf(const Source& source, Kind kind);
    bool Has(const Scope& scope, Kind kind) const;

    Dual Bindable(Kind kind, std::string literal, bool nullable);
    Dual IntLiteral(bool nullable = false);
    Dual DoubleLiteral(bool nullable = false);
    Dual TextLiteral(bool nullable = false);
    Dual Literal(Kind kind, bool nullable = false);
    Dual MarkedCondition(const Scope& scope, GeneratedQuery& query);
    // `quotient` allows an integer division.
    Dual Expression(const Scope& scope, Kind kind, bool quotient = true);
    Dual Condition(const Scope& scope, int depth);
    Dual Comparison(const Scope& scope);
    // (x1, x2 [, x3]) op (y1, y2 [, y3]) over columns that hold NULLs.
    Dual RowComparison(const Scope& scope);
    Dual Conditional(const Scope& scope, Kind kind);
    Dual ScalarSubquery();
    Dual CorrelatedScalarSubquery(const Scope& scope);
    std::string SubqueryTable();
    Dual Assigned(const Scope& scope, Kind kind);
    Dual SubqueryCondition(const Scope& scope);
    // An integer column of `scope` compared with a scalar subquery whose select list is a star
    // over one column.
    Dual StarScalarComparison(const Scope& scope);
    // A term of a subquery's WHERE where a column of the query around it is tested by IN
    // against a list, or stands in the list.
    Dual OuterInListTerm(const Scope& outer, const Source& inner);
    // A new integer value of a change read by a subquery of another table that reads the
    // changed row's columns in `scope`.
    Dual CorrelatedAssigned(const Scope& scope);
    std::string ComparisonOperator();

    GeneratedQuery SimpleSelect();
    GeneratedQuery JoinSelect();
    GeneratedQuery GroupedSelect();
    GeneratedQuery AggregateSelect();
    GeneratedQuery SetOperation();
    GeneratedQuery DerivedSelect();

    Dual JoinedFrom(Scope& scope);
    Dual Aggregate(const Scope& scope, Kind& kind);
    // MAX, MIN, AVG, SUM or COUNT of a literal.
    Dual ConstantAggregate(Kind& kind);
    // Nothing, NULLS FIRST or NULLS LAST after a sort key.
    Dual NullsPlacement();
    Dual OrderAndLimit(size_t columns, std::vector<size_t> keys, bool& ordered, const std::vector<Dual>& names = {});

    std::mt19937_64 mRandom;
    int mAliasCount = 0;
    int mNesting = 0;
    bool mLarge;
    // Subqueries around the condition being made, and how many may nest.
    int mSubqueries = 0;
    int mSubqueryLimit;
    // Where the markers of the clause being made go; null where literals stay literals.
    std::vector<Marker>* mMarkers = nullptr;
    // The table a change being made writes to; subqueries read other tables.
    std::string mChanged;
    int mInserts = 0;
};

}  // namespace kor::test::differential
