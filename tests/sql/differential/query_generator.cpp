#include "query_generator.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kor::test::differential {
namespace {

// Every table has this layout. Integers and doubles stay small, so that no sum or product
// leaves 32 bits: the dialect's integers wrap at the width they are read with, SQLite's never.
// Doubles are binary fractions, so that sums are exact in any order. Texts are lower-case ASCII
// letters, where ordering by code unit and by the default collation agree, as do LIKE with and
// without case.
const std::vector<Column> kColumns = {
    {"k", Kind::kInt}, {"a", Kind::kInt}, {"b", Kind::kInt}, {"f", Kind::kDouble}, {"s", Kind::kText}};
const std::vector<std::string> kTables = {"t1", "t2", "t3"};

// Views over a filter, a grouping, a union and a join. A view stands alone in FROM: beside
// other FROM items the dialect refuses it.
struct View {
    std::string name;
    std::vector<Column> columns;
    Dual query;
};
const std::vector<View> kViews = {
    {"v1", {{"k", Kind::kInt}, {"a", Kind::kInt}, {"s", Kind::kText}}, "SELECT k, a, s FROM t1 WHERE a IS NOT NULL"},
    {"v2",
     {{"b", Kind::kInt}, {"n", Kind::kInt}, {"total", Kind::kInt}},
     Dual("SELECT b, COUNT(*), SUM(a) FROM t2 GROUP BY b",
          "SELECT b, COUNT(*), COALESCE(SUM(a), 0) FROM t2 GROUP BY b")},
    {"v3", {{"k", Kind::kInt}, {"s", Kind::kText}}, "SELECT k, s FROM t1 UNION SELECT k, s FROM t3"},
    {"v4",
     {{"k", Kind::kInt}, {"b", Kind::kInt}, {"f", Kind::kDouble}},
     "SELECT t1.k, t2.b, t2.f FROM t1 JOIN t2 ON t1.a = t2.a"},
};
// A view of one column and one row, for a star that a scalar subquery may select.
const View kOneColumnView = {"v5", {{"n", Kind::kInt}}, "SELECT COUNT(*) FROM t2"};
const int kRows[] = {40, 30, 20};
const std::vector<std::string> kDoubles = {"-1.5", "-0.25", "0.0", "0.5", "1.0", "2.5", "3.0", "10.75"};
const std::vector<std::string> kTexts = {"''", "'a'", "'ab'", "'abc'", "'b'", "'ba'", "'bab'", "'c'", "'ca'", "'cb'"};
const std::vector<std::string> kPatterns = {"'a%'", "'%b'", "'_'", "'%a%'", "'a_'", "'ab'", "'%'", "'_b%'", "''"};

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
    return text;
}

Dual Join(const std::vector<Dual>& items, const char* separator) {
    Dual text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += items[i];
    }
    return text;
}

// BETWEEN and IN over a list are never UNKNOWN in the dialect: a NULL operand makes both forms
// FALSE, so that NOT over them is TRUE. SQLite's three-valued form is made two-valued.
Dual TwoValued(const Dual& predicate) { return Dual(predicate.ours, "COALESCE(" + predicate.lite + ", 0)"); }

}  // namespace

std::vector<Dual> SchemaStatements() {
    std::vector<Dual> statements;
    for (const std::string& table : kTables)
        statements.emplace_back("CREATE TABLE " + table + " (k LONG, a LONG, b LONG, f DOUBLE, s VARCHAR(8))",
                                "CREATE TABLE " + table + " (k INTEGER, a INTEGER, b INTEGER, f REAL, s TEXT)");
    std::vector<View> views = kViews;
    views.push_back(kOneColumnView);
    for (const View& view : views) {
        std::vector<std::string> names;
        for (const Column& column : view.columns) names.push_back(column.name);
        statements.push_back("CREATE VIEW " + view.name + " (" + Join(names, ", ") + ") AS " + view.query);
    }
    return statements;
}

std::vector<std::string> DataStatements(uint64_t seed, int scale) {
    std::mt19937_64 random(seed);
    auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    auto nullOr = [&](std::string value) { return pick(100) < 15 ? std::string("NULL") : value; };
    std::vector<std::string> statements;
    for (size_t t = 0; t < kTables.size(); ++t) {
        const std::string& table = kTables[t];
        auto insert = [&](int key) {
            statements.push_back("INSERT INTO " + table + " VALUES (" + std::to_string(key) + ", " +
                                 nullOr(std::to_string(pick(9 * scale) - 2)) + ", " +
                                 nullOr(std::to_string(pick(10 * scale))) + ", " + nullOr(kDoubles[pick(8)]) + ", " +
                                 nullOr(kTexts[static_cast<size_t>(pick(static_cast<int>(kTexts.size())))]) + ")");
        };
        const int rows = kRows[t] * scale;
        for (int key = 1; key <= rows; ++key) insert(key);
        // Deleted records leave gaps among the record numbers, and the rows added after them may
        // take freed places.
        std::vector<std::string> gone;
        for (int key = 1; key <= rows; ++key)
            if (pick(100) < 20) gone.push_back(std::to_string(key));
        if (!gone.empty()) statements.push_back("DELETE FROM " + table + " WHERE k IN (" + Join(gone, ", ") + ")");
        for (int key = rows + 1; key <= rows + 5 * scale; ++key) insert(key);
        // Changed values move in the indexes.
        std::vector<std::string> changed, blanked;
        for (int key = 1; key <= rows + 5 * scale; ++key) {
            if (pick(100) < 15) changed.push_back(std::to_string(key));
            if (pick(100) < 8) blanked.push_back(std::to_string(key));
        }
        if (!changed.empty())
            statements.push_back("UPDATE " + table + " SET b = 9 - b, s = 'ab' WHERE k IN (" + Join(changed, ", ") +
                                 ")");
        if (!blanked.empty())
            statements.push_back("UPDATE " + table + " SET a = NULL, f = 2.5 WHERE k IN (" + Join(blanked, ", ") + ")");
    }
    return statements;
}

std::vector<std::string> IndexStatements() {
    std::vector<std::string> statements;
    for (const std::string& table : kTables)
        for (const Column& column : kColumns)
            statements.push_back("CREATE INDEX " + table + "_" + column.name + " ON " + table + " (" + column.name +
                                 ")");
    return statements;
}

std::string QueryGenerator::NewAlias(const char* stem) { return stem + std::to_string(++mAliasCount); }

QueryGenerator::Source QueryGenerator::TableSource(Dual& from, const std::string& table) {
    return RelationSource(from, table, kColumns);
}

QueryGenerator::Source QueryGenerator::LoneSource(Dual& from) {
    if (!Chance(20)) return TableSource(from, OneOf(kTables));
    const View& view = OneOf(kViews);
    Source source = RelationSource(from, view.name, view.columns);
    source.view = true;
    return source;
}

QueryGenerator::Source QueryGenerator::RelationSource(Dual& from, const std::string& table,
                                                      const std::vector<Column>& columns) {
    // A relation goes by its own name now and then; the scope never holds one name twice.
    Source source{NewAlias("p"), columns};
    if (Chance(30)) {
        source.alias = table;
        from += table;
        return source;
    }
    from += table + (Chance(50) ? " AS " : " ") + source.alias;
    return source;
}

Kind QueryGenerator::AnyKind(const Scope& scope) { return OneOf(OneOf(scope).columns).kind; }

bool QueryGenerator::Has(const Scope& scope, Kind kind) const {
    for (const Source& source : scope)
        for (const Column& column : source.columns)
            if (column.kind == kind) return true;
    return false;
}

std::string QueryGenerator::ColumnOf(const Source& source, Kind kind) {
    std::vector<std::string> names;
    for (const Column& column : source.columns)
        if (column.kind == kind) names.push_back(column.name);
    return source.alias + "." + OneOf(names);
}

std::string QueryGenerator::ColumnOf(const Scope& scope, Kind kind) {
    std::vector<const Source*> holders;
    for (const Source& source : scope)
        for (const Column& column : source.columns)
            if (column.kind == kind) {
                holders.push_back(&source);
                break;
            }
    return ColumnOf(*OneOf(holders), kind);
}

// A literal, or where markers are allowed now and then a numbered marker bound to its value.
// Markers are numbered (":n"), so that their values follow the order they were made in,
// whatever order the text puts them in. A NULL marker stands only where `nullable` says: a
// comparison with it is UNKNOWN on both sides, while IN and BETWEEN, which are never UNKNOWN
// in the dialect, would part ways with SQLite over a NULL bound.
Dual QueryGenerator::Bindable(Kind kind, std::string literal, bool nullable) {
    if (mMarkers == nullptr || !Chance(40)) return literal;
    if (nullable && Chance(15)) literal = "NULL";
    mMarkers->push_back({kind, literal});
    return Dual(":" + std::to_string(mMarkers->size()), literal);
}

Dual QueryGenerator::IntLiteral(bool nullable) { return Bindable(Kind::kInt, std::to_string(Pick(10) - 2), nullable); }
Dual QueryGenerator::DoubleLiteral(bool nullable) { return Bindable(Kind::kDouble, OneOf(kDoubles), nullable); }
Dual QueryGenerator::TextLiteral(bool nullable) { return Bindable(Kind::kText, OneOf(kTexts), nullable); }

Dual QueryGenerator::Literal(Kind kind, bool nullable) {
    switch (kind) {
        case Kind::kInt:
            return IntLiteral(nullable);
        case Kind::kDouble:
            return DoubleLiteral(nullable);
        case Kind::kText:
            return TextLiteral(nullable);
    }
    return Dual();
}

// Value expressions without parentheses: an operand that begins with "(" ends at its ")" in the
// dialect, so precedence alone groups them, and it is the same on both sides. NULL is no operand
// in the dialect, so it is never written here.
Dual QueryGenerator::Expression(const Scope& scope, Kind kind, bool quotient) {
    if (!Has(scope, kind)) kind = AnyKind(scope);
    if (mNesting == 0 && Chance(8)) return Conditional(scope, kind);
    const int roll = Pick(10);
    switch (kind) {
        case Kind::kInt:
            if (roll < 5) return ColumnOf(scope, Kind::kInt);
            if (roll == 5)
                return ColumnOf(scope, Kind::kInt) + (Chance(50) ? " + " : " - ") + ColumnOf(scope, Kind::kInt);
            if (roll == 6) return ColumnOf(scope, Kind::kInt) + " * " + std::to_string(Pick(4));
            // Integer division truncates toward zero and a zero divisor gives NULL, on both sides.
            if (roll == 7 && quotient)
                return ColumnOf(scope, Kind::kInt) + " / " +
                       (Chance(50) ? std::to_string(Pick(3) + 1) : ColumnOf(scope, Kind::kInt));
            if (roll == 8) return ColumnOf(scope, Kind::kInt) + " % " + std::to_string(Pick(4) + 1);
            if (Has(scope, Kind::kText)) {
                const std::string text = ColumnOf(scope, Kind::kText);
                return Dual("CHAR_LENGTH(" + text + ")", "LENGTH(" + text + ")");
            }
            return ColumnOf(scope, Kind::kInt);
        case Kind::kDouble:
            if (roll < 5 || !Has(scope, Kind::kInt)) return ColumnOf(scope, Kind::kDouble);
            if (roll == 5) return ColumnOf(scope, Kind::kDouble) + " + " + ColumnOf(scope, Kind::kInt);
            if (roll == 6) return ColumnOf(scope, Kind::kInt) + " - " + ColumnOf(scope, Kind::kDouble);
            if (roll == 7) return ColumnOf(scope, Kind::kDouble) + " * " + DoubleLiteral();
            if (roll == 8) return ColumnOf(scope, Kind::kDouble) + " / " + ColumnOf(scope, Kind::kInt);
            return ColumnOf(scope, Kind::kDouble) + " / 2";
        case Kind::kText:
            if (roll < 8) return ColumnOf(scope, Kind::kText);
            return ColumnOf(scope, Kind::kText) + " || " + TextLiteral();
    }
    return Dual();
}

// CASE, COALESCE and NULLIF, one level deep, over operands of one kind.
Dual QueryGenerator::Conditional(const Scope& scope, Kind kind) {
    ++mNesting;
    Dual text;
    const int roll = Pick(3);
    if (roll == 0) {
        text = "CASE WHEN " + Condition(scope, 0) + " THEN " + Expression(scope, kind, false);
        if (Chance(70)) text += " ELSE " + (Chance(50) ? Literal(kind) : Expression(scope, kind, false));
        text += " END";
    } else if (roll == 1) {
        text = "COALESCE(" + Dual(ColumnOf(scope, kind)) + ", " +
               (Chance(50) ? Dual(ColumnOf(scope, kind)) + ", " : Dual()) + Literal(kind) + ")";
    } else {
        text = "NULLIF(" + Dual(ColumnOf(scope, kind)) + ", " + Literal(kind) + ")";
    }
    --mNesting;
    return text;
}

std::string QueryGenerator::ComparisonOperator() {
    static const std::vector<std::string> operators = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    return OneOf(operators);
}

Dual QueryGenerator::Comparison(const Scope& scope) {
    if (Chance(10)) return RowComparison(scope);
    Kind kind = Kind::kInt;
    const int roll = Pick(100);
    if (roll >= 55 && roll < 78 && Has(scope, Kind::kDouble)) kind = Kind::kDouble;
    if (roll >= 78 && Has(scope, Kind::kText)) kind = Kind::kText;
    if (!Has(scope, kind)) kind = Has(scope, Kind::kInt) ? Kind::kInt : scope[0].columns[0].kind;
    // An integer beside a double compares as doubles on both sides; an integer quotient stays
    // the integer it shows.
    const bool beside = kind == Kind::kInt && Chance(15);
    Dual left = Expression(scope, kind);
    Dual right = beside ? DoubleLiteral(true) : Chance(60) ? Literal(kind, true) : Expression(scope, kind);
    return left + ComparisonOperator() + right;
}

// Rows compare pair by pair in three-valued logic on both sides: for = and <> a pair known to
// differ decides past a NULL elsewhere, an ordering is decided by its first pair that is not
// equal. Each pair is of one kind. The columns are of one FROM entry: the dialect refuses a row
// comparison over two as a condition of a join.
Dual QueryGenerator::RowComparison(const Scope& scope) {
    const Source& source = OneOf(scope);
    std::vector<Dual> left, right;
    for (int i = Chance(70) ? 2 : 3; i > 0; --i) {
        const Kind kind = OneOf(source.columns).kind;
        left.push_back(Chance(80) ? Dual(ColumnOf(source, kind)) : Literal(kind));
        right.push_back(Chance(60) ? Literal(kind, true) : Dual(ColumnOf(source, kind)));
    }
    const Dual comparison = "(" + Join(left, ", ") + ")" + ComparisonOperator() + "(" + Join(right, ", ") + ")";
    return Chance(25) ? "NOT (" + comparison + ")" : comparison;
}

Dual QueryGenerator::Condition(const Scope& scope, int depth) {
    const int roll = Pick(100);
    if (roll < 36) return Comparison(scope);
    if (roll < 46) {
        const Source& source = OneOf(scope);
        const Dual operand =
            Chance(25) ? Expression(scope, AnyKind(scope)) : Dual(source.alias + "." + OneOf(source.columns).name);
        return operand + (Chance(50) ? " IS NULL" : " IS NOT NULL");
    }
    if (roll < 53) {
        const Kind kind = Has(scope, Kind::kText) && Chance(30) ? Kind::kText : Kind::kInt;
        if (!Has(scope, kind)) return Comparison(scope);
        return TwoValued(Expression(scope, kind) + (Chance(30) ? " NOT BETWEEN " : " BETWEEN ") + Literal(kind) +
                         " AND " + Literal(kind));
    }
    if (roll < 60) {
        const Kind kind = Has(scope, Kind::kText) && Chance(30) ? Kind::kText : Kind::kInt;
        if (!Has(scope, kind)) return Comparison(scope);
        std::vector<Dual> items;
        for (int i = Pick(3) + 1; i > 0; --i) items.push_back(Literal(kind));
        return TwoValued(Dual(ColumnOf(scope, kind)) + (Chance(30) ? " NOT IN (" : " IN (") + Join(items, ", ") + ")");
    }
    if (roll < 66 && Has(scope, Kind::kText)) {
        // No pattern holds the backslash, which escapes in the dialect and not in SQLite.
        return Dual(ColumnOf(scope, Kind::kText)) + (Chance(25) ? " NOT LIKE " : " LIKE ") + OneOf(kPatterns);
    }
    if (depth <= 0) return Comparison(scope);
    if (roll < 80)
        return "(" + Condition(scope, depth - 1) + (Chance(50) ? " AND " : " OR ") + Condition(scope, depth - 1) + ")";
    if (roll < 86) return "NOT (" + Condition(scope, depth - 1) + ")";
    if (mSubqueries >= mSubqueryLimit) return Comparison(scope);
    return SubqueryCondition(scope);
}

// The WHERE condition of a query over tables, whose literals may be markers. A query over a
// view resolves its names when it runs, and such a clause sees no bound value in the dialect.
Dual QueryGenerator::MarkedCondition(const Scope& scope, GeneratedQuery& query) {
    bool overTables = true;
    for (const Source& source : scope) overTables &= !source.view;
    if (!overTables || !Chance(25)) return Condition(scope, 2);
    mMarkers = &query.markers;
    const Dual condition = Condition(scope, 2);
    mMarkers = nullptr;
    return condition;
}

// Subqueries in a condition. Only EXISTS may read the columns of the query around it; the other
// forms run on their own tables. IN and the quantified comparisons are never UNKNOWN in the
// dialect: a NULL operand makes them FALSE, even ALL over no rows; otherwise ALL over no rows is
// TRUE and ANY over no rows FALSE; a NULL value in the subquery never matches, and makes ALL
// FALSE. SQLite's text spells that two-valued meaning out.
Dual QueryGenerator::SubqueryCondition(const Scope& scope) {
    const std::string table = SubqueryTable();
    Source inner{NewAlias("u"), kColumns};
    const Scope innerScope{inner};
    const std::string from = " FROM " + table + " " + inner.alias;
    const bool filtered = Chance(60);
    // A subquery sees no bound value in the dialect.
    std::vector<Marker>* const markers = std::exchange(mMarkers, nullptr);
    ++mSubqueries;
    const Dual where = filtered ? Condition(innerScope, 1) : Dual();
    --mSubqueries;
    mMarkers = markers;
    const int roll = Pick(100);
    if (roll < 30) {
        // EXISTS, mostly tied to the outer row.
        Dual text = Dual(Chance(30) ? "NOT EXISTS (SELECT *" : "EXISTS (SELECT *") + from;
        std::vector<Dual> terms;
        const Kind kind = Chance(80) ? Kind::kInt : Kind::kText;
        if (Chance(80) && Has(scope, kind)) {
            terms.push_back(ColumnOf(inner, kind) + " = " + ColumnOf(scope, kind));
        }
        if (filtered) terms.push_back(where);
        if (Chance(30)) terms.push_back(OuterInListTerm(scope, inner));
        if (!terms.empty()) text += " WHERE " + Join(terms, " AND ");
        return text + ")";
    }
    const Kind kind = Chance(75) && Has(scope, Kind::kInt) ? Kind::kInt : Kind::kText;
    if (!Has(scope, kind)) return Comparison(scope);
    const std::string operand = ColumnOf(scope, kind);
    const std::string column = ColumnOf(inner, kind);
    const Dual filter = filtered ? where + " AND " : Dual();
    if (roll < 60) {
        const bool negated = Chance(35);
        const std::string in = negated ? " NOT IN (SELECT " : " IN (SELECT ";
        Dual text(operand + in + column + from + (filtered ? " WHERE " + where.ours : "") + ")",
                  "(" + operand + " IS NOT NULL AND " + operand + in + column + from + " WHERE " + filter.lite +
                      column + " IS NOT NULL))");
        return text;
    }
    if (roll < 85 && kind == Kind::kInt) {
        const std::string op = ComparisonOperator();
        const int quantifier = Pick(3);
        static const char* const kQuantifiers[] = {"ALL", "ANY", "SOME"};
        std::string ours = operand + op + kQuantifiers[quantifier] + " (SELECT " + column + from +
                           (filtered ? " WHERE " + where.ours : "") + ")";
        std::string lite;
        if (quantifier == 0)
            lite = "(" + operand + " IS NOT NULL AND (NOT EXISTS (SELECT 1" + from +
                   (filtered ? " WHERE " + where.lite : "") + ") OR NOT EXISTS (SELECT 1" + from + " WHERE " +
                   filter.lite + "(" + column + " IS NULL OR NOT (" + operand + op + column + ")))))";
        else
            lite = "(" + operand + " IS NOT NULL AND EXISTS (SELECT 1" + from + " WHERE " + filter.lite + column +
                   " IS NOT NULL AND " + operand + op + column + "))";
        return Dual(ours, lite);
    }
    if (!Has(scope, Kind::kInt)) return Comparison(scope);
    if (Chance(30)) return StarScalarComparison(scope);
    return Dual(ColumnOf(scope, Kind::kInt)) + ComparisonOperator() + ScalarSubquery();
}

// The star of a derived table of one aggregate, which always has its one row, or of the view
// of one column. The grammar takes a subquery over a derived table as the right operand only.
Dual QueryGenerator::StarScalarComparison(const Scope& scope) {
    const std::string column = ColumnOf(scope, Kind::kInt);
    const std::string op = ComparisonOperator();
    if (Chance(40)) {
        const std::string view = "(SELECT * FROM " + kOneColumnView.name + ")";
        return Chance(50) ? column + op + view : view + op + column;
    }
    const std::string table = SubqueryTable();
    const Source inner{NewAlias("u"), kColumns};
    const Dual value = Chance(50) ? Dual("COUNT(*)") : Dual("MAX(" + ColumnOf(inner, Kind::kInt) + ")");
    Dual text = "(SELECT * FROM (SELECT " + value + " FROM " + table + " " + inner.alias;
    std::vector<Marker>* const markers = std::exchange(mMarkers, nullptr);
    ++mSubqueries;
    if (Chance(60)) text += " WHERE " + Condition({inner}, 1);
    --mSubqueries;
    mMarkers = markers;
    return column + op + text + ") AS " + NewAlias("d") + ")";
}

// IN over a list is never UNKNOWN in the dialect: a NULL operand makes both forms FALSE, and a
// NULL in the list equals nothing, so that NOT IN holds where no other item is equal. SQLite's
// text spells that out.
Dual QueryGenerator::OuterInListTerm(const Scope& outer, const Source& inner) {
    const Kind kind = Has(outer, Kind::kText) && Chance(25) ? Kind::kText : Kind::kInt;
    if (!Has(outer, kind)) return Dual("1 = 1");
    const std::string column = ColumnOf(outer, kind);
    // A subquery sees no bound value in the dialect.
    std::vector<Marker>* const markers = std::exchange(mMarkers, nullptr);
    std::vector<Dual> items;
    for (int i = Pick(3) + 1; i > 0; --i) items.push_back(Literal(kind));
    mMarkers = markers;
    std::string operand = column;
    const int roll = Pick(3);
    if (roll == 1 && kind == Kind::kInt) {
        operand = column + " + 1";
    } else if (roll == 2 && kind == Kind::kInt) {
        operand = ColumnOf(inner, Kind::kInt);
        items.insert(items.begin(), Dual(column));
    }
    const Dual list = Join(items, ", ") + ")";
    if (Chance(75)) return Dual(operand + " IN (" + list.ours, "COALESCE(" + operand + " IN (" + list.lite + ", 0)");
    return Dual(operand + " NOT IN (" + list.ours,
                "(" + operand + " IS NOT NULL AND COALESCE(" + operand + " NOT IN (" + list.lite + ", 1))");
}

// Over more than 36 records an update loads only the fields it needs: the one that the
// subquery reads is among them. Aggregates give their one row also over none.
Dual QueryGenerator::CorrelatedAssigned(const Scope& scope) {
    const std::string table = SubqueryTable();
    const Source inner{NewAlias("u"), kColumns};
    const std::string from = " FROM " + table + " " + inner.alias + " WHERE ";
    const Source& changed = scope.front();
    switch (Pick(3)) {
        case 0:
            return "(SELECT MIN(" + ColumnOf(inner, Kind::kInt) + ")" + from + changed.alias + "." +
                   OneOf(changed.columns).name + " IS NULL)";
        case 1:
            return "(SELECT COUNT(*)" + from + ColumnOf(inner, Kind::kInt) + " = " + ColumnOf(scope, Kind::kInt) + ")";
        default:
            return "(SELECT MAX(" + ColumnOf(inner, Kind::kInt) + ")" + from + ColumnOf(inner, Kind::kInt) + " IN (" +
                   ColumnOf(scope, Kind::kInt) + ", 1))";
    }
}

// A scalar subquery of an aggregate always has its one row; MAX and MIN over no row are NULL.
// An empty scalar subquery of another kind fails in the dialect, where SQLite gives NULL.
Dual QueryGenerator::ScalarSubquery() {
    const std::string table = SubqueryTable();
    const Source inner{NewAlias("u"), kColumns};
    const std::string column = ColumnOf(inner, Kind::kInt);
    const Dual value = Chance(50) ? Dual("COUNT(*)") : Dual(std::string(Chance(50) ? "MAX(" : "MIN(") + column + ")");
    Dual text = "(SELECT " + value + " FROM " + table + " " + inner.alias;
    std::vector<Marker>* const markers = std::exchange(mMarkers, nullptr);
    ++mSubqueries;
    if (Chance(60)) text += " WHERE " + Condition({inner}, 1);
    --mSubqueries;
    mMarkers = markers;
    return text + ")";
}

// A scalar subquery of an aggregate tied to the outer row, whose WHERE may hold an EXISTS tied
// to the subquery's own row: that one reads the rows of the one around it only, the values of
// the select list are computed as the result is read.
Dual QueryGenerator::CorrelatedScalarSubquery(const Scope& scope) {
    const std::string table = SubqueryTable();
    const Source inner{NewAlias("u"), kColumns};
    const std::string column = ColumnOf(inner, Kind::kInt);
    const Dual value = Chance(50) ? Dual("COUNT(*)") : Dual(std::string(Chance(50) ? "MAX(" : "MIN(") + column + ")");
    std::vector<Dual> terms;
    if (Has(scope, Kind::kInt))
        terms.push_back(ColumnOf(inner, Kind::kInt) + ComparisonOperator() + ColumnOf(scope, Kind::kInt));
    std::vector<Marker>* const markers = std::exchange(mMarkers, nullptr);
    ++mSubqueries;
    if (!mLarge && Chance(60)) {
        const Source nested{NewAlias("w"), kColumns};
        Dual exists = std::string(Chance(30) ? "NOT EXISTS" : "EXISTS") + " (SELECT * FROM " + OneOf(kTables) + " " +
                      nested.alias + " WHERE " + ColumnOf(nested, Kind::kInt) + ComparisonOperator() +
                      ColumnOf(inner, Kind::kInt);
        if (Chance(50)) exists += " AND " + Condition({nested}, 0);
        terms.push_back(exists + ")");
    }
    if (Chance(40)) terms.push_back(Condition({inner}, 1));
    --mSubqueries;
    mMarkers = markers;
    Dual text = "(SELECT " + value + " FROM " + table + " " + inner.alias;
    if (!terms.empty()) text += " WHERE " + Join(terms, " AND ");
    return text + ")";
}

// A subquery of a change reads another table than the one changed: the engines need not agree
// on which of the changed rows a subquery over that table sees.
std::string QueryGenerator::SubqueryTable() {
    std::string table;
    do table = OneOf(kTables);
    while (table == mChanged);
    return table;
}

// A value to assign, of a column's kind. Integers grow by sums only, so that no chain of
// changes leaves 32 bits; a text is never longer than the column, which the dialect would cut.
Dual QueryGenerator::Assigned(const Scope& scope, Kind kind) {
    if (kind == Kind::kInt && Chance(20)) return CorrelatedAssigned(scope);
    const int roll = Pick(10);
    if (roll == 0) return "NULL";
    if (roll < 3) return Literal(kind);
    switch (kind) {
        case Kind::kInt:
            if (roll < 5) return ColumnOf(scope, Kind::kInt) + " + " + std::to_string(Pick(5) + 1);
            if (roll < 7) return ColumnOf(scope, Kind::kInt) + " % " + std::to_string(Pick(4) + 2);
            if (roll < 9) return ColumnOf(scope, Kind::kInt) + " / " + ColumnOf(scope, Kind::kInt);
            return "COALESCE(" + Dual(ColumnOf(scope, Kind::kInt)) + ", " + IntLiteral() + ")";
        case Kind::kDouble:
            return Expression(scope, Kind::kDouble);
        case Kind::kText:
            return ColumnOf(scope, Kind::kText);
    }
    return Dual();
}

// UPDATE, DELETE and INSERT from a query. Each value has the kind of its column: SQLite keeps a
// double in an integer column that the dialect would cut. A value reads only the changed row.
Dual QueryGenerator::NextChange(std::string& table) {
    mAliasCount = 0;
    table = OneOf(kTables);
    mChanged = table;
    const Scope scope{{table, kColumns}};
    Dual text;
    const int roll = Pick(100);
    if (roll < 70) {
        std::vector<Dual> assignments;
        std::vector<size_t> columns = {1, 2, 3, 4};
        std::shuffle(columns.begin(), columns.end(), mRandom);
        // Assignments run from left to right in the dialect, each seeing the ones before it;
        // SQLite's all read the old row. So no value reads a column assigned before it.
        Source readable{table, kColumns};
        for (int i = Pick(2); i >= 0; --i) {
            const Column& column = kColumns[columns[static_cast<size_t>(i)]];
            assignments.push_back(column.name + " = " + Assigned({readable}, column.kind));
            std::erase_if(readable.columns, [&](const Column& other) { return other.name == column.name; });
        }
        text = "UPDATE " + table + " SET " + Join(assignments, ", ");
    } else if (roll < 88) {
        // A third of the rows at most, so that the tables keep rows through many changes.
        return "DELETE FROM " + table + " WHERE " + table + ".k % 3 = " + std::to_string(Pick(3)) + " AND " +
               Condition(scope, 2);
    } else {
        // New keys above every present one.
        const std::string& source = OneOf(kTables);
        const Scope from{{source, kColumns}};
        text = "INSERT INTO " + table + " SELECT " + source + ".k + " + std::to_string(1000 * ++mInserts) + ", " +
               source + ".a, " + source + ".b, " + source + ".f, " + source + ".s FROM " + source;
        // A seventh of the rows at most, so that the tables stay small through many changes.
        text += " WHERE " + source + ".k % 7 = " + std::to_string(Pick(7));
        if (Chance(70)) text += " AND " + Condition(from, 1);
        return text;
    }
    if (Chance(85)) text += " WHERE " + Condition(scope, 2);
    return text;
}

// ORDER BY over every result column, in a random order and direction, so that only equal rows
// may change places; then LIMIT and OFFSET now and then. Without NULLS FIRST or NULLS LAST, NULL
// comes first going up and last going down, on both sides.
Dual QueryGenerator::OrderAndLimit(size_t columns, std::vector<size_t> keys, bool& ordered,
                                   const std::vector<Dual>& names) {
    ordered = true;
    if (keys.empty())
        for (size_t i = 1; i <= columns; ++i) keys.push_back(i);
    std::shuffle(keys.begin(), keys.end(), mRandom);
    std::vector<Dual> items;
    for (size_t key : keys) {
        // A key is a position, or the column as the select list names it.
        Dual item = key <= names.size() && Chance(30) ? names[key - 1] : Dual(std::to_string(key));
        items.push_back(item + (Chance(40) ? " DESC" : Chance(30) ? " ASC" : "") + NullsPlacement());
    }
    Dual text = " ORDER BY " + Join(items, ", ");
    if (Chance(30)) {
        text += " LIMIT " + std::to_string(Pick(8) + 1);
        if (Chance(50)) text += " OFFSET " + std::to_string(Pick(6));
    }
    return text;
}

Dual QueryGenerator::NullsPlacement() {
    const int roll = Pick(100);
    return roll < 20 ? " NULLS FIRST" : roll < 40 ? " NULLS LAST" : "";
}

GeneratedQuery QueryGenerator::Next() {
    mAliasCount = 0;
    const int roll = Pick(100);
    if (roll < 22) return SimpleSelect();
    if (roll < 44) return JoinSelect();
    if (roll < 62) return GroupedSelect();
    if (roll < 70) return AggregateSelect();
    if (roll < 88) return SetOperation();
    return DerivedSelect();
}

GeneratedQuery QueryGenerator::SimpleSelect() {
    GeneratedQuery query;
    Dual from = " FROM ";
    const Scope scope{LoneSource(from)};
    const bool sorted = Chance(35);
    std::vector<Dual> items;
    for (int i = Pick(4) + 1; i > 0; --i) {
        // A computed column of a one-table query is no sort key in the dialect.
        if (sorted)
            items.push_back(ColumnOf(scope, AnyKind(scope)));
        else if (mSubqueries < mSubqueryLimit && Chance(6))
            items.push_back(Chance(50) ? CorrelatedScalarSubquery(scope) : ScalarSubquery());
        else
            items.push_back(Expression(scope, AnyKind(scope)));
    }
    const bool star = !sorted && Chance(8);
    query.text = Dual(Chance(20) ? "SELECT DISTINCT " : "SELECT ") + (star ? Dual("*") : Join(items, ", ")) + from;
    if (Chance(80)) query.text += " WHERE " + MarkedCondition(scope, query);
    if (sorted) query.text += OrderAndLimit(items.size(), {}, query.ordered, items);
    return query;
}

// Joins along equalities of one column on each side, in the written nesting; inner, outer and
// comma joins. A join without an equality is a cross join, which the dialect refuses, and so is
// ON over two conditions or over another operator.
Dual QueryGenerator::JoinedFrom(Scope& scope) {
    static const std::vector<std::string> kinds = {
        " JOIN ",       " INNER JOIN ", " LEFT JOIN ",      " LEFT OUTER JOIN ",
        " RIGHT JOIN ", " FULL JOIN ",  " FULL OUTER JOIN "};
    Dual from = " FROM ";
    scope.push_back(TableSource(from, OneOf(kTables)));
    for (int i = Chance(70) ? 1 : 2; i > 0; --i) {
        from += OneOf(kinds);
        const std::string& table = OneOf(kTables);
        bool taken = false;
        for (const Source& source : scope) taken |= source.alias == table;
        Source next = TableSource(from, table);
        if (next.alias == table && taken) {
            // A second entry of one table needs a name of its own.
            next.alias = NewAlias("p");
            from += " " + next.alias;
        }
        const Kind kind = Chance(80) || mLarge ? Kind::kInt : Chance(50) ? Kind::kText : Kind::kDouble;
        from += " ON " + ColumnOf(OneOf(scope), kind) + " = " + ColumnOf(next, kind);
        scope.push_back(next);
    }
    return from;
}

GeneratedQuery QueryGenerator::JoinSelect() {
    GeneratedQuery query;
    Scope scope;
    Dual from;
    std::vector<Dual> where;
    if (Chance(20)) {
        // A comma list joins by the equality in WHERE.
        from = " FROM ";
        scope.push_back(TableSource(from, OneOf(kTables)));
        from += ", ";
        Source next = TableSource(from, OneOf(kTables));
        if (next.alias == scope[0].alias) {
            next.alias = NewAlias("p");
            from += " " + next.alias;
        }
        scope.push_back(next);
        where.push_back(ColumnOf(scope[0], Kind::kInt) + " = " + ColumnOf(scope[1], Kind::kInt));
    } else {
        from = JoinedFrom(scope);
    }
    const bool sorted = Chance(35);
    std::vector<Dual> items;
    for (int i = Pick(4) + 1; i > 0; --i) {
        const Kind kind = AnyKind(scope);
        items.push_back(sorted ? Dual(ColumnOf(scope, kind)) : Expression(scope, kind));
    }
    query.text = Dual(Chance(15) ? "SELECT DISTINCT " : "SELECT ") + Join(items, ", ") + from;
    // Beside the equality that joins a comma list, a condition reads one table: a second `=`
    // of the two tables' columns, or one under OR or NOT, is refused.
    const bool comma = !where.empty();
    if (Chance(60)) where.push_back(MarkedCondition(comma ? Scope{OneOf(scope)} : scope, query));
    if (!where.empty()) query.text += " WHERE " + Join(where, " AND ");
    if (sorted) query.text += OrderAndLimit(items.size(), {}, query.ordered, items);
    return query;
}

// Aggregates as the dialect means them. SUM over no value is 0, not NULL; SQLite's text says so.
Dual QueryGenerator::Aggregate(const Scope& scope, Kind& kind) {
    if (Chance(12)) return ConstantAggregate(kind);
    const int roll = Pick(9);
    const Kind columnKind = AnyKind(scope);
    kind = Kind::kInt;
    switch (roll) {
        case 0:
            return "COUNT(*)";
        case 1:
            return "COUNT(" + ColumnOf(scope, columnKind) + ")";
        case 2:
            return "COUNT(DISTINCT " + ColumnOf(scope, columnKind) + ")";
        case 3:
        case 4: {
            kind = Chance(70) || !Has(scope, Kind::kDouble) ? Kind::kInt : Kind::kDouble;
            const bool distinct = Chance(20);
            const Dual argument = distinct ? Dual(ColumnOf(scope, kind)) : Expression(scope, kind);
            const Dual inner = Dual(distinct ? "SUM(DISTINCT " : "SUM(") + argument + ")";
            return Dual(inner.ours, "COALESCE(" + inner.lite + ", 0)");
        }
        case 5:
        case 6: {
            kind = columnKind;
            const Dual argument = kind == Kind::kText ? Dual(ColumnOf(scope, kind)) : Expression(scope, kind);
            return Dual(Chance(50) ? "MIN(" : "MAX(") + argument + ")";
        }
        default: {
            kind = Kind::kDouble;
            const Dual argument =
                Expression(scope, Chance(60) || !Has(scope, Kind::kDouble) ? Kind::kInt : Kind::kDouble);
            return "AVG(" + argument + ")";
        }
    }
}

// An aggregate of a constant is the constant over rows, and over no row NULL (MAX, MIN, AVG),
// 0 (COUNT) or the 0 of SUM. AVG of a text is NULL in the dialect, so AVG and SUM take numbers.
Dual QueryGenerator::ConstantAggregate(Kind& kind) {
    const int roll = Pick(5);
    kind = roll == 4 ? Kind::kInt : static_cast<Kind>(Pick(roll < 2 ? 3 : 2));
    const Dual literal = Literal(kind);
    switch (roll) {
        case 0:
            return "MAX(" + literal + ")";
        case 1:
            return "MIN(" + literal + ")";
        case 2:
            kind = Kind::kDouble;
            return "AVG(" + literal + ")";
        case 3:
            return Dual("SUM(" + literal.ours + ")", "COALESCE(SUM(" + literal.lite + "), 0)");
        default:
            return "COUNT(" + literal + ")";
    }
}

GeneratedQuery QueryGenerator::GroupedSelect() {
    GeneratedQuery query;
    Scope scope;
    Dual from;
    if (Chance(70)) {
        from = " FROM ";
        scope.push_back(LoneSource(from));
    } else {
        from = JoinedFrom(scope);
    }
    std::vector<Dual> items;
    std::vector<std::string> keys;
    for (int i = Chance(70) ? 1 : 2; i > 0; --i) {
        const std::string key = ColumnOf(scope, AnyKind(scope));
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        items.push_back(key);
    }
    std::vector<std::string> counted;
    for (int i = Pick(3) + 1; i > 0; --i) {
        Kind kind;
        const Dual aggregate = Aggregate(scope, kind);
        const std::string alias = "c" + std::to_string(items.size() + 1);
        if (kind == Kind::kInt) counted.push_back(alias);
        items.push_back(aggregate + " AS " + alias);
    }
    query.text = "SELECT " + Join(items, ", ") + from;
    if (Chance(50)) query.text += " WHERE " + MarkedCondition(scope, query);
    query.text += " GROUP BY " + Join(keys, ", ");
    // HAVING reads result columns by their names in the dialect and refuses aggregates there.
    if (!counted.empty() && Chance(35))
        query.text += " HAVING " + OneOf(counted) + ComparisonOperator() + std::to_string(Pick(5));
    if (Chance(40)) {
        std::vector<size_t> positions;
        for (size_t i = 1; i <= keys.size(); ++i) positions.push_back(i);
        query.text += OrderAndLimit(items.size(), positions, query.ordered);
    }
    return query;
}

GeneratedQuery QueryGenerator::AggregateSelect() {
    GeneratedQuery query;
    Scope scope;
    Dual from;
    if (Chance(75)) {
        from = " FROM ";
        scope.push_back(LoneSource(from));
    } else {
        from = JoinedFrom(scope);
    }
    std::vector<Dual> items;
    for (int i = Pick(3) + 1; i > 0; --i) {
        Kind kind;
        items.push_back(Aggregate(scope, kind));
    }
    query.text = "SELECT " + Join(items, ", ") + from;
    if (Chance(80)) query.text += " WHERE " + MarkedCondition(scope, query);
    return query;
}

// Set operations over plain columns of one type at each position. INTERSECT binds before UNION
// and EXCEPT in the dialect, while SQLite reads every chain from the left: an INTERSECT stands
// only first in a chain, where both read it alike. SQLite has no EXCEPT ALL and INTERSECT ALL:
// its text numbers the copies of each row, so that the n-th copy meets only the other side's
// n-th, and drops the numbers again.
GeneratedQuery QueryGenerator::SetOperation() {
    GeneratedQuery query;
    const bool whole = Chance(15);
    std::vector<Kind> shape;
    if (whole) {
        for (const Column& column : kColumns) shape.push_back(column.kind);
    } else {
        for (int i = Pick(3) + 1; i > 0; --i) shape.push_back(kColumns[static_cast<size_t>(Pick(5))].kind);
    }
    std::vector<std::string> names;
    for (size_t i = 1; i <= shape.size(); ++i) names.push_back("c" + std::to_string(i));
    const std::string columns = Join(names, ", ");
    // One operand; `numbered` gives SQLite's text the copy numbers.
    auto operand = [&](bool numbered) {
        const std::string& table = OneOf(kTables);
        Dual text;
        std::vector<Dual> items;
        Dual from = " FROM ";
        if (whole && Chance(50)) {
            text.ours = "TABLE " + table;
            from = " FROM " + table;
            for (const Column& column : kColumns) items.push_back(column.name);
        } else {
            const Scope scope{TableSource(from, table)};
            for (Kind kind : shape) items.push_back(ColumnOf(scope, kind));
            if (Chance(60)) from += " WHERE " + Condition(scope, 1);
            text.ours = "SELECT " + Join(items, ", ").ours + from.ours;
        }
        if (!numbered) {
            text.lite = "SELECT " + Join(items, ", ").lite + from.lite;
            return text;
        }
        std::vector<std::string> named;
        for (size_t i = 0; i < items.size(); ++i) named.push_back(items[i].lite + " AS " + names[i]);
        text.lite = "SELECT " + columns + ", ROW_NUMBER() OVER (PARTITION BY " + columns + ") FROM (SELECT " +
                    Join(named, ", ") + from.lite + ")";
        return text;
    };
    if (Chance(20)) {
        const bool except = Chance(50);
        const Dual left = operand(true);
        const Dual right = operand(true);
        query.text.ours = left.ours + (except ? " EXCEPT ALL " : " INTERSECT ALL ") + right.ours;
        query.text.lite =
            "SELECT " + columns + " FROM (" + left.lite + (except ? " EXCEPT " : " INTERSECT ") + right.lite + ")";
    } else {
        static const std::vector<std::string> first = {" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "};
        static const std::vector<std::string> later = {" UNION ", " UNION ALL ", " EXCEPT "};
        const int operands = Chance(75) ? 2 : 3;
        for (int i = 0; i < operands; ++i) {
            if (i) query.text += i == 1 ? OneOf(first) : OneOf(later);
            query.text += operand(false);
        }
    }
    if (Chance(40)) query.text += OrderAndLimit(shape.size(), {}, query.ordered);
    return query;
}

// One derived table in FROM: a query of its own whose columns the outer query reads by name.
GeneratedQuery QueryGenerator::DerivedSelect() {
    GeneratedQuery query;
    Dual innerFrom = " FROM ";
    const Scope innerScope{TableSource(innerFrom, OneOf(kTables))};
    Source derived{NewAlias("d"), {}};
    std::vector<Dual> innerItems;
    Dual inner;
    if (Chance(30)) {
        const Kind keyKind = kColumns[static_cast<size_t>(Pick(4) + 1)].kind;
        const std::string key = ColumnOf(innerScope, keyKind);
        derived.columns = {{"c1", keyKind}};
        innerItems.push_back(key + " AS c1");
        for (int i = Pick(2) + 1; i > 0; --i) {
            Kind kind;
            const Dual aggregate = Aggregate(innerScope, kind);
            const std::string name = "c" + std::to_string(derived.columns.size() + 1);
            derived.columns.push_back({name, kind});
            innerItems.push_back(aggregate + " AS " + name);
        }
        inner = "SELECT " + Join(innerItems, ", ") + innerFrom;
        if (Chance(40)) inner += " WHERE " + Condition(innerScope, 1);
        inner += " GROUP BY " + key;
    } else {
        for (int i = Pick(3) + 1; i > 0; --i) {
            const Kind kind = kColumns[static_cast<size_t>(Pick(5))].kind;
            const std::string name = "c" + std::to_string(derived.columns.size() + 1);
            derived.columns.push_back({name, kind});
            innerItems.push_back(Expression(innerScope, kind) + " AS " + name);
        }
        inner = Dual(Chance(20) ? "SELECT DISTINCT " : "SELECT ") + Join(innerItems, ", ") + innerFrom;
        if (Chance(60)) inner += " WHERE " + Condition(innerScope, 1);
    }
    const Scope scope{derived};
    const bool sorted = Chance(35);
    std::vector<Dual> items;
    for (int i = Pick(3) + 1; i > 0; --i) {
        const Kind kind = OneOf(derived.columns).kind;
        items.push_back(sorted ? Dual(ColumnOf(scope, kind)) : Expression(scope, kind));
    }
    query.text = "SELECT " + Join(items, ", ") + " FROM (" + inner + ") AS " + derived.alias;
    if (Chance(50)) query.text += " WHERE " + Condition(scope, 1);
    if (sorted) query.text += OrderAndLimit(items.size(), {}, query.ordered);
    return query;
}

}  // namespace kor::test::differential
