#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kshared/base/arrays.h"
#include "kshared/base/string.h"
#include "sql/core/sql_environment.h"
#include "sql/parser/sql_parser.h"
#include "sql/walker/walker_support.h"

namespace kor::ksql {

class KSQL_TreeParser;

// One parser set: scanner, parser, node factory and tree walker, built once and used for text
// after text. A text is parsed whole and walked into statement nodes before any of them runs,
// so that a view compiled, a trigger fired or a procedure called while they run may parse
// with the same set.
class SqlParserSet {
public:
    SqlParserSet();
    ~SqlParserSet();
    SqlParserSet(const SqlParserSet&) = delete;
    SqlParserSet& operator=(const SqlParserSet&) = delete;

    // The statement nodes of a whole text. Whatever the scanner, the parser or the walker
    // refuses becomes xKSQLException 0x71000 with the reason; nothing of the text has run.
    smart_ptr<StatementList> MakeStatements(const String& text);

private:
    SqlParser mParser;
    std::unique_ptr<KSQL_TreeParser> mWalker;
};

// The process's parser sets. There is one: the engine runs on its caller's thread, and no
// statement call overlaps another.
class SqlParserPool {
public:
    SqlParserSet& get_Set() noexcept { return mSet; }

private:
    SqlParserSet mSet;
};

// Made on first use and kept for the life of the process.
SqlParserPool& get_SqlParserPool();

class PlanConsumer;

// The cursor options of one statement call.
struct CursorOptions {
    u32 first = kDefaultFirstCursorOption;
    u32 lock = kDefaultCursorLockOption;
    u32 third = kDefaultThirdCursorOption;

    bool operator==(const CursorOptions&) const = default;
};

// The parsed and checked statements of one text, for running it again with new bound values.
// The check read the types of the values it ran with (a sum of a marker and an integer column
// is an integer for an integer value) and the lengths of texts (a result column is as long as
// its longest argument), so a plan serves values of those types, and texts no longer than
// those, only; its subqueries keep the cursor options of the call that checked them, so it
// serves calls with those options only. The plan listens to every table and view its
// statements resolved: a change of one (a field dropped or retyped, the object dropped) makes
// the plan stale.
struct SqlPlan {
    SqlPlan(std::unique_ptr<EnvironmentList> environments, const String& text, const BoundValues& values,
            const CursorOptions& options);
    ~SqlPlan();
    SqlPlan(const SqlPlan&) = delete;
    SqlPlan& operator=(const SqlPlan&) = delete;

    bool get_IsStale() const;
    // Whether the values have the types the plan was checked with, and texts and binary values
    // no longer than its own, and the options are its own.
    bool Takes(const BoundValues& values, const CursorOptions& options) const;
    // After a run: the plan lets go of every cursor its statements made and remembers the one
    // the caller got, the last statement's.
    void KeepNoRows() noexcept;

    std::unique_ptr<EnvironmentList> environments;
    String text;
    std::vector<u32> valueKinds;
    std::vector<u32> valueLengths;  // of texts and binary values; ~0 for the others
    CursorOptions options;
    smart_ptr<PlanConsumer> consumer;
    u32 goodsCount = 0;
    // Borrowed and possibly gone: only compared with the database's open cursors.
    const I_Cursor* lastCursor = nullptr;
};

// The ten plans used last for texts that ran with bound values, for every call that runs a
// text; the plan used longest ago goes first when a new one comes. One text may have plans for
// values of several types, and for texts of several lengths: the plan found last is asked
// first, so that a text run over and over is found at the first look. Any schema change
// empties the pool: a plan keeps the tables, fields, views and links it was checked against.
class SqlPlanPool {
public:
    static constexpr u32 kCapacity = 10;

    // The plan of exactly this text (case and blanks count) that takes these values and
    // options, or null; the plan found becomes the one used last. A stale plan of the text is
    // dropped and not found.
    SqlPlan* Find(const String& text, const BoundValues& values, const CursorOptions& options);
    void Store(std::unique_ptr<SqlPlan> plan);
    void Clear() noexcept { mPlans.MakeEmpty(); }
    u32 get_Count() const noexcept { return mPlans.get_Count(); }

private:
    ArrayOfPtrs<SqlPlan> mPlans{Ownership::kOwns, kCapacity};
};

// Empties the plan pool of the environment's database: every schema change calls it.
void ClearPlanPool(const SqlEnvironment& env);

}  // namespace kor::ksql
