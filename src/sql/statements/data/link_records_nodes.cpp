#include "sql/statements/data/link_records_nodes.h"

#include <string>
#include <vector>

#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/core/width_mismatch.h"
#include "sql/statements/data/data_targets.h"

namespace kor::ksql {
namespace {

constexpr const char* kLinkRecordsText = "Link records";

smart_ptr<I_Table> FindTable(I_DatabaseEx& database, const String& name) {
    return FindStoredTable(database, name,
                           "linking records of %s, which is a view; LINK and UNLINK take the records of its tables");
}

// The fields of the right table's records that hold a link's pairs: the ObjectPtr column, or
// the pointer columns of a foreign key. A binary link keeps its pairs apart and has none.
std::vector<smart_ptr<I_FieldEx>> PointerFields(I_Link& link) {
    std::vector<smart_ptr<I_FieldEx>> fields;
    if (link.get_LinkType() == kLinkObjectPtr) {
        if (smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(&link)) fields.push_back(std::move(field));
    } else if (const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(&link)) {
        for (u16 i = 1, n = values->get_FieldCount(); i <= n; ++i)
            if (smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(values->get_PtrField(i).get()))
                fields.push_back(std::move(field));
    }
    return fields;
}

// What a record holds in `fields`, read before a pair changes it: a pointer of 0 and a NULL
// both point nowhere, and a key of several columns may hold some of its values, so only the
// values themselves put the record back as it was.
std::vector<smart_ptr<I_Value>> ReadPointers(const std::vector<smart_ptr<I_FieldEx>>& fields, RecID rec) {
    std::vector<smart_ptr<I_Value>> values;
    values.reserve(fields.size());
    for (const smart_ptr<I_FieldEx>& field : fields) {
        smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadRecValue(rec, value);
        values.push_back(std::move(value));
    }
    return values;
}

// Writes back what ReadPointers read, keeping each field's index in step.
void WritePointers(const std::vector<smart_ptr<I_FieldEx>>& fields, RecID rec,
                   const std::vector<smart_ptr<I_Value>>& values) {
    for (size_t i = 0; i < fields.size(); ++i) {
        I_FieldEx& field = *fields[i];
        const smart_ptr<I_FldStorage> storage = field.get_Storage();
        const smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
        if (index) {
            const smart_ptr<I_Value> now = values[i]->Clone(false);
            field.ReadRecValue(rec, now);
            index->Remove(now.get(), rec);
        }
        field.WriteRecValue(rec, values[i]);
        if (index) index->Insert(values[i].get(), rec);
    }
}

// A record number as a RecID. One that no RecID can be (negative, or past 32 bits) names no
// record of `table`, rather than the record its low bits would name; NULL names none either.
RecID RecordNumber(bool isNull, i64 number, const String& table) {
    if (isNull) return kNoRecord;
    if (number < 0 || number > i64(0xFFFFFFFFu))
        throw xTableError(kor::err::kRecordNotFound, String(std::to_string(number).c_str()), table);
    return RecID(number);
}

}  // namespace

// ---------------------------------------------------------------- one side's records

Node_Link_ListOfRecords::~Node_Link_ListOfRecords() = default;

void Node_Link_ListOfRecords::Check(SqlEnvironment* env) {
    if (mSubquery) {
        if (mValues) throw xInternalError(kor::err::kNullArgument, kLinkRecordsText);
        mQueryEnvironment = std::make_unique<SqlEnvironment>(env->get_SqlDatabase(), String(), nullptr);
        mSubquery->Check(mQueryEnvironment.get());
        return;
    }
    if (!mValues) throw xInternalError(kor::err::kNullArgument, kLinkRecordsText);
    for (u32 i = 1; i <= mValues->get_Count(); ++i)
        if (smart_ptr<I_ENode> replacement = mValues->get_Item(i)->Prepare(env)) mValues->put_Item(i, replacement);
}

std::vector<RecID> Node_Link_ListOfRecords::CollectRecordIDs(smart_ptr<Node_Explain> explain, const String& table) {
    std::vector<RecID> ids;
    if (!mSubquery) {
        ids.reserve(mValues->get_Count());
        for (const smart_ptr<I_ENode>& value : *mValues)
            ids.push_back(RecordNumber(value->IsNull(), value->get_LLong(0), table));
        return ids;
    }
    SqlEnvironment& env = *mQueryEnvironment;
    env.resultCursor = nullptr;
    mSubquery->Execute(&env, std::move(explain));
    const smart_ptr<I_Cursor> cursor = std::move(env.resultCursor);
    env.resultCursor = nullptr;
    if (!cursor) return ids;
    const SourceCursorGuard closing(cursor);
    if (cursor->get_FieldCount() != 1) ThrowWidthMismatch(cursor->get_FieldCount(), 1);
    const u32 rows = cursor->get_RecordCount();
    ids.reserve(rows);
    const smart_ptr<I_Field> column = cursor->get_Field(u16(1));
    for (u32 row = 1; row <= rows; ++row) {
        if (!cursor->put_Position(row)) break;
        const smart_ptr<I_Value> value = column->get_Value();
        ids.push_back(RecordNumber(value->get_IsNull(), value->get_LLong(), table));
    }
    return ids;
}

void Node_Link_ListOfRecords::Dump(I_OStream& stream) {
    DumpLine(stream, "Link_ListOfRecords");
    DumpIndentGuard indent(stream);
    DumpIndentGuard deeper(stream);
    if (mSubquery && !mValues) DumpNodeAndRelease(stream, query_interface<I_Node>(mSubquery.get()));
}

// ---------------------------------------------------------------- the statement

Node_LinkRecords::Node_LinkRecords(const String& linkName, const String& firstTable,
                                   smart_ptr<Node_Link_ListOfRecords> firstList, const String& secondTable,
                                   smart_ptr<Node_Link_ListOfRecords> secondList, bool each, bool link)
    : mLinkName(linkName),
      mFirstTable(firstTable),
      mSecondTable(secondTable),
      mFirstList(std::move(firstList)),
      mSecondList(std::move(secondList)),
      mEach(each),
      mLinkFlag(link) {}

void Node_LinkRecords::Check(SqlEnvironment* env) {
    mFirstList->Check(env);
    mSecondList->Check(env);
    I_DatabaseEx& database = *env->database;
    const smart_ptr<I_Table> first = FindTable(database, mFirstTable);
    const smart_ptr<I_Table> second = FindTable(database, mSecondTable);
    smart_ptr<I_Link> found;
    if (!mLinkName.isEmpty()) {
        found = database.get_Link(mLinkName);
        if (!found) throw xLinkError(kor::err::kLinkNotFound, mLinkName);
        if (!found->IsBetween(first, second)) {
            const bool firstIsLeft = found->get_Table(kLeftSide).get() == first.get();
            throw xLinkError(kor::err::kTableNotInLink, firstIsLeft ? mSecondTable : mFirstTable, mLinkName);
        }
    } else {
        for (u16 i = 1; i <= first->get_LinkCount(); ++i) {
            const smart_ptr<I_Link> candidate = first->get_Link(i);
            if (!candidate->IsBetween(first, second)) continue;
            if (found) throw xLinkError(kor::err::kSeveralLinksBetweenTables);
            found = candidate;
        }
        if (!found) {
            String pair(mFirstTable);
            pair += " ";
            pair += mSecondTable;
            throw xLinkError(kor::err::kNoLinkBetweenTables, pair);
        }
    }
    mLink = std::move(found);
    mFirstIsSideOne = mLink->get_Table(kLeftSide).get() == first.get();
}

void Node_LinkRecords::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    const std::vector<RecID> firstIds = mFirstList->CollectRecordIDs(explain, mFirstTable);
    const std::vector<RecID> secondIds = mSecondList->CollectRecordIDs(explain, mSecondTable);
    const std::vector<RecID>& sideOne = mFirstIsSideOne ? firstIds : secondIds;
    const std::vector<RecID>& sideTwo = mFirstIsSideOne ? secondIds : firstIds;
    if (sideOne.empty() || sideTwo.empty()) throw xCardinalitySQLError(err::kNoRowFound);
    // One record of side 1 beside several of side 2 pairs with each, as EACH would.
    const bool each = mEach || (sideOne.size() == 1 && sideTwo.size() > 1);
    if (!each && sideOne.size() != sideTwo.size()) throw xCardinalitySQLError(err::kRowCountMismatch);
    // The answer counts the pairs the statement made or took away, not those it found so.
    env->affectedCount = 0;
    // A pair refused part way leaves the link as it was: the pairs changed before it go back.
    // A link whose pairs are values of the right table's records gets those values back, as
    // they were read before the pair changed them.
    struct Changed {
        RecIDPair pair;
        std::vector<smart_ptr<I_Value>> pointers;
    };
    std::vector<Changed> changed;
    const std::vector<smart_ptr<I_FieldEx>> pointerFields = PointerFields(*mLink);
    auto handle = [&](RecID one, RecID two) {
        const RecIDPair pair{one, two};
        const bool was = mLink->IsLinked(pair);
        std::vector<smart_ptr<I_Value>> before;
        if (was != mLinkFlag && !pointerFields.empty()) before = ReadPointers(pointerFields, two);
        if (mLinkFlag)
            mLink->LinkRecords(pair);
        else
            mLink->UnlinkRecordPair(pair);
        if (was == mLinkFlag) return;
        changed.push_back({pair, std::move(before)});
        env->affectedCount = static_cast<u32>(changed.size());
    };
    try {
        if (each) {
            for (const RecID one : sideOne)
                for (const RecID two : sideTwo) handle(one, two);
        } else {
            for (size_t i = 0; i < sideOne.size(); ++i) handle(sideOne[i], sideTwo[i]);
        }
    } catch (...) {
        for (auto done = changed.rbegin(); done != changed.rend(); ++done) {
            try {
                if (!done->pointers.empty())
                    WritePointers(pointerFields, done->pair[1], done->pointers);
                else if (!mLinkFlag)
                    mLink->LinkRecords(done->pair);
                else
                    mLink->UnlinkRecordPair(done->pair);
            } catch (const xException&) {
                // The failure that brought us here is the one to report.
            }
        }
        throw;
    }
}

void Node_LinkRecords::Dump(I_OStream& stream) {
    DumpLine(stream, "LinkRecords");
    DumpIndentGuard indent(stream);
    DumpIndentGuard deeper(stream);
    DumpStringLine(stream, mLinkName);
    DumpStringLine(stream, mFirstTable);
    DumpStringLine(stream, mSecondTable);
    mFirstList->Dump(stream);
    mSecondList->Dump(stream);
    DumpNumberLine(stream, mEach ? 1 : 0);
    DumpNumberLine(stream, mLinkFlag ? 1 : 0);
}

}  // namespace kor::ksql
