#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kshared/base/arrays.h"
#include "kshared/base/string.h"
#include "sql/core/sql_environment.h"
#include "sql/database/text_shape.h"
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
    // How many bound values the last text given to `MakeStatements` reads.
    u32 get_MarkerCount() const { return mParser.get_MarkerCount(); }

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
    // For a plan made from the shape of a text without bound values: that text, whose compared
    // literals are the plan's markers. Null for the plan of a text run with bound values.
    std::unique_ptr<ShapeOfPlan> shape;
};

// The ten plans used last, for every call that runs a text: plans of texts that ran with bound
// values, and plans of the shapes of texts that ran without; the plan used longest ago goes
// first when a new one comes. One text may have plans for values of several types, and for
// texts of several lengths: the plan found last is asked first, so that a text run over and
// over is found at the first look. Any schema change empties the pool: a plan keeps the tables,
// fields, views and links it was checked against.
//
// A shape earns a plan at its second text: the pool remembers the last shapes it saw, and those
// whose markers turned out not to read as their literals, so that a text run once costs no
// plan and a refused shape no second try.
class SqlPlanPool {
public:
    static constexpr u32 kCapacity = 10;
    static constexpr u32 kSightings = 16;

    enum class ESighting { kNew, kSeen, kRefused };

    // The plan of exactly this text (case and blanks count) that takes these values and
    // options, or null; the plan found becomes the one used last. A stale plan of the text is
    // dropped and not found.
    SqlPlan* Find(const String& text, const BoundValues& values, const CursorOptions& options);
    // The plan of the shape that `text`, read into `shape`, has, made for these options, or
    // null; found as `Find` finds.
    SqlPlan* FindShape(const String& text, const TextShape& shape, const CursorOptions& options);
    void Store(std::unique_ptr<SqlPlan> plan);
    void Clear() noexcept;
    u32 get_Count() const noexcept { return mPlans.get_Count(); }

    // What the pool knows of the shape of this hash; a new one is remembered as seen.
    ESighting Sight(u64 hash);
    void Refuse(u64 hash);
    // The reading of the text being run, kept for the buffers.
    TextShape& get_Reading() noexcept { return mReading; }

    // Whether texts without bound values take the plans of their shapes: on, unless a test
    // turns it off to hold the two roads against each other.
    bool get_TakesShapes() const noexcept { return mTakesShapes; }
    void put_TakesShapes(bool takes) noexcept { mTakesShapes = takes; }
    // The runs served by the plan of a shape.
    u32 get_ShapeReuseCount() const noexcept { return mShapeReuseCount; }
    void CountShapeReuse() noexcept { ++mShapeReuseCount; }

private:
    // The plan used last that is `same` and `takes` the call, made the one used last; a stale
    // plan that is `same` goes.
    template <class Same, class Takes>
    SqlPlan* FindFirst(Same&& same, Takes&& takes);

    struct Sighting {
        u64 hash = 0;
        bool refused = false;
    };

    ArrayOfPtrs<SqlPlan> mPlans{Ownership::kOwns, kCapacity};
    Sighting mSightings[kSightings];
    u32 mSightingCount = 0;
    u32 mNextSighting = 0;  // the place the next new shape takes once all are used
    TextShape mReading;
    bool mTakesShapes = true;
    u32 mShapeReuseCount = 0;
};

// Empties the plan pool of the environment's database: every schema change calls it.
void ClearPlanPool(const SqlEnvironment& env);

}  // namespace kor::ksql
