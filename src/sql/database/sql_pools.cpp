/*
 * Turns statement texts into nodes and keeps checked plans in a list ordered by use, so that a
 * repeated text can run without being parsed again. A plan notes the types and lengths of the
 * values it was checked with and attaches one consumer to the tables of its environments; a lookup
 * asks both before it hands the plan out. Lookups go from the end of the list, where the plan used
 * last stands, drop stale plans of the same text or shape on the way and move a hit to the end.
 * Beside the plans, a ring of hashes tells new shapes from seen and refused ones.
 */
#include "sql/database/sql_pools.h"

#include <antlr/ANTLRException.hpp>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/notification/consumer_imp.h"
#include "kor/goods.h"
#include "kshared/base/exception.h"
#include "kshared/text/conversion.h"
#include "sql/database/sql_database.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace kor::ksql {

SqlParserSet::SqlParserSet() : mWalker(std::make_unique<KSQL_TreeParser>()) {}

SqlParserSet::~SqlParserSet() = default;

smart_ptr<StatementList> SqlParserSet::MakeStatements(const String& text) {
    const std::string utf8 = text.toUTF8();
    // This stands outside the try, so what the parser throws leaves here unchanged; the handlers
    // below deal with the walk alone.
    const antlr::RefAST tree = mParser.ParseStatements(utf8);
    // The walker's own refusals of a tree are syntax errors of the text, like the parser's.
    try {
        // The walker outlives the text, so whatever an earlier walk left in these fields, even one
        // that threw halfway, is reset before the next.
        mWalker->mInTrigger = false;
        mWalker->mNewAlias.clear();
        mWalker->mOldAlias.clear();
        mWalker->mDepth = 0;
        mWalker->mText = utf8;
        smart_ptr<StatementList> statements = mWalker->statement_list(tree);
        mWalker->mText = {};
        return statements;
    } catch (const antlr::ANTLRException& failure) {
        mWalker->mText = {};
        throw xKSQLException(err::kSyntaxError, failure.toString().c_str());
    } catch (...) {
        mWalker->mText = {};
        throw;
    }
}

SqlParserPool& get_SqlParserPool() {
    // Allocated and not deleted, so no destructor of the set runs while the process shuts down.
    static SqlParserPool* pool = new SqlParserPool;
    return *pool;
}

// A plan's ear for the objects it was checked against.
class PlanConsumer final : public Unknown_Over<Consumer_Imp, I_Consumer> {
public:
    EConsumerKind get_ConsumerKind() const override { return kConsumerTable; }
    String get_Description() const override { return String("cached statement plan"); }

private:
    ~PlanConsumer() override = default;
};

namespace {

// A bound value's type; an empty entry has a kind of its own. Whether the value is NULL is no
// part of it: a marker stays a value-less node to the check, whatever it holds.
u32 KindOf(const smart_ptr<I_Value>& value) { return value ? u32(value->get_Type()) : ~0u; }

// The length of a text or binary value; a value of another category has none, and a value of
// the same type as one without a length has none either.
constexpr u32 kNoLength = ~0u;

u32 LengthOf(const smart_ptr<I_Value>& value) {
    if (!value) return kNoLength;
    const VALUE_CATEGORY category = value->get_Category();
    return category == kCategoryString || category == kCategoryBinary ? value->get_Length() : kNoLength;
}

}  // namespace

SqlPlan::SqlPlan(std::unique_ptr<EnvironmentList> list, const String& planText, const BoundValues& values,
                 const CursorOptions& callOptions)
    : environments(std::move(list)), text(planText), options(callOptions), consumer(new PlanConsumer) {
    valueKinds.reserve(values.get_Count());
    valueLengths.reserve(values.get_Count());
    for (const smart_ptr<I_Value>& value : values) {
        valueKinds.push_back(KindOf(value));
        valueLengths.push_back(LengthOf(value));
    }
    for (const SqlEnvironment* env : *environments) ForEachTable(*env, consumer);
    // Counted after the last table is attached: get_IsStale takes a later difference from this
    // number as a change.
    goodsCount = consumer->get_GoodsCount();
}

SqlPlan::~SqlPlan() { consumer->RemoveAllGoods(); }

void SqlPlan::KeepNoRows() noexcept {
    // Items count from 1, so the item at get_Count() is the last. Its cursor is noted before the
    // loop below clears it.
    lastCursor =
        environments->get_IsEmpty() ? nullptr : environments->get_Item(environments->get_Count())->resultCursor.get();
    for (SqlEnvironment* env : *environments) env->resultCursor = nullptr;
}

bool SqlPlan::Takes(const BoundValues& values, const CursorOptions& callOptions) const {
    if (!(callOptions == options) || values.get_Count() != valueKinds.size()) return false;
    for (u32 i = 0; i < valueKinds.size(); ++i) {
        const smart_ptr<I_Value>& value = values.get_Item(i + 1);
        if (KindOf(value) != valueKinds[i]) return false;
        // The value is not null here: a recorded length comes from a non-empty value, and the
        // kinds were just found equal. A plan checked with a text of 5 units takes one of 3 but
        // not one of 6.
        if (valueLengths[i] != kNoLength && value->get_Length() > valueLengths[i]) return false;
    }
    return true;
}

bool SqlPlan::get_IsStale() const { return consumer->get_LostGoods() || consumer->get_GoodsCount() != goodsCount; }

namespace {

// Equal texts unit for unit; the units are compared as bytes, which equality allows.
bool SameText(const String& a, const String& b) {
    const i32 length = a.length();
    return length == b.length() && std::memcmp(a.c_str(), b.c_str(), size_t(length) * sizeof(UChar)) == 0;
}

}  // namespace

template <class Same, class Takes>
SqlPlan* SqlPlanPool::FindFirst(Same&& same, Takes&& takes) {
    // Walking down keeps the lower indexes in place when a stale plan is removed at `i`.
    for (u32 i = mPlans.get_Count(); i >= 1; --i) {
        SqlPlan* plan = mPlans.get_Item(i);
        if (!same(*plan)) continue;
        if (plan->get_IsStale()) {
            mPlans.RemoveItemByIndex(i);
            continue;
        }
        if (!takes(*plan)) continue;
        if (i != mPlans.get_Count()) {
            // The list owns its plans, so the slot is emptied first; removing it then deletes
            // nothing and the same plan can be appended. With A, B, C in the list, a hit on A
            // leaves B, C, A.
            mPlans.put_Item(i, nullptr);
            mPlans.RemoveItemByIndex(i);
            mPlans.AddItem(plan);
        }
        return plan;
    }
    return nullptr;
}

SqlPlan* SqlPlanPool::Find(const String& text, const BoundValues& values, const CursorOptions& options) {
    return FindFirst([&](const SqlPlan& plan) { return !plan.shape && SameText(plan.text, text); },
                     [&](const SqlPlan& plan) { return plan.Takes(values, options); });
}

SqlPlan* SqlPlanPool::FindShape(const String& text, const TextShape& shape, const CursorOptions& options) {
    return FindFirst([&](const SqlPlan& plan) { return plan.shape && plan.shape->Matches(text, shape); },
                     [&](const SqlPlan& plan) { return plan.options == options; });
}

// Refusals are forgotten along with the plans, so a refused shape counts as new afterwards.
void SqlPlanPool::Clear() noexcept {
    mPlans.MakeEmpty();
    mSightingCount = 0;
    mNextSighting = 0;
}

SqlPlanPool::ESighting SqlPlanPool::Sight(u64 hash) {
    for (u32 i = 0; i < mSightingCount; ++i)
        if (mSightings[i].hash == hash) return mSightings[i].refused ? ESighting::kRefused : ESighting::kSeen;
    // The first 16 shapes fill places 0 to 15; the seventeenth overwrites place 0. Being seen
    // again does not renew a place.
    const u32 place = mSightingCount < kSightings ? mSightingCount++ : mNextSighting;
    mNextSighting = (place + 1) % kSightings;
    mSightings[place] = {hash, false};
    return ESighting::kNew;
}

// A hash already overwritten in the ring is passed over silently.
void SqlPlanPool::Refuse(u64 hash) {
    for (u32 i = 0; i < mSightingCount; ++i)
        if (mSightings[i].hash == hash) mSightings[i].refused = true;
}

void SqlPlanPool::Store(std::unique_ptr<SqlPlan> plan) {
    // Index 1 holds the plan unused for longest. It is destroyed here, so a pointer from an
    // earlier Find must not be held across a Store.
    if (mPlans.get_Count() == kCapacity) mPlans.RemoveItemByIndex(1);
    mPlans.AddItem(plan.release());
}

void ClearPlanPool(const SqlEnvironment& env) {
    if (I_SqlDatabaseEx* database = env.get_SqlDatabase())
        if (SqlPlanPool* pool = database->get_SqlPlanPool()) pool->Clear();
}

}  // namespace kor::ksql
