#include "search/join/join_builders.h"

#include <algorithm>
#include <utility>

#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/names/unique_names.h"
#include "index/index.h"
#include "kor/exceptions.h"
#include "kshared/os/os_process.h"
#include "kshared/values/value_string.h"
#include "search/join/join_partners.h"
#include "search/join/join_table.h"

namespace kor {

// ---- explain lines

JoinStepLine::JoinStepLine(const smart_ptr<Node_Explain>& parent) {
    if (!parent) return;
    mLine = parent->AddChild();
    mLine->startTicks = os::TickCountMs();
}

void JoinStepLine::Close(const String& action, u32 rows) {
    if (!mLine) return;
    mLine->action = action;
    mLine->rows = rows;
    mLine->rowsKnown = true;
    mLine->endTicks = os::TickCountMs();
}

namespace {

constexpr const char* kNestedLoopsText = "(Nested Loops)";
constexpr const char* kSortMergeText = "(Sort Merge)";

String WithMethod(const JoinPair& pair, const char* method) {
    String text = pair.Describe();
    text += method;
    return text;
}

}  // namespace

// ---- first pair

Join_Builder_2::Join_Builder_2(smart_ptr<JoinPair> pair) : mPair(std::move(pair)) {}

Join_Builder_2::~Join_Builder_2() = default;

void Join_Builder_2::Prepare() {
    mRows = new TableStorage_Join_Array(nullptr, 2);
    // The caller's operands stay as they are: the step is a pair of its own, turned round when
    // the right side has fewer selected records (a tie keeps the pair's order). A link whose
    // lookups depend on the side they start from always looks up from the pair's left side, so
    // that the rows never depend on which side is the smaller.
    mSwapped = mPair->get_Right()->get_Count() < mPair->get_Left()->get_Count() &&
               (!mPair->get_Link() || LooksUpAlikeBothWays(*mPair->get_Link()));
    mStep = mSwapped ? new JoinPair(*mPair, false, ExchangedKind(mPair->get_Kind())) : mPair;
}

void Join_Builder_2::Run(const smart_ptr<Node_Explain>& explain) {
    Prepare();
    switch (mStep->get_Kind()) {
        case kLeftOuterJoin:
            LeftOuterJoin(explain);
            break;
        case kRightOuterJoin:
            RightOuterJoin(explain);
            break;
        case kFullOuterJoin:
            FullOuterJoin(explain);
            break;
        case kInnerJoin:
            InnerJoin(explain);
            break;
        default:
            break;
    }
    mRows->AddTable(mPair->get_Left()->get_TableOrAlias());
    mRows->AddTable(mPair->get_Right()->get_TableOrAlias());
}

void Join_Builder_2::AddAllLeft() {
    mStep->get_Left()->get_Selection()->ForEach_1_Bit([this](RecID l) { Write(l, 0); });
}

void Join_Builder_2::AddAllRight() {
    mStep->get_Right()->get_Selection()->ForEach_1_Bit([this](RecID r) { Write(0, r); });
}

void Join_Builder_2::AddPartners(RecID l, JoinPartners& partners, BitSet* matched, bool keepAlone) {
    const std::span<const RecID> found = partners.Find(l);
    if (found.empty()) {
        if (keepAlone) Write(l, 0);
        return;
    }
    for (const RecID r : found) {
        Write(l, r);
        if (matched) matched->Append(r);
    }
}

void Join_Builder_2::AddUnmatchedRight(const BitSet& matched) {
    const smart_ptr<BitSet> unmatched = mStep->get_Right()->get_Selection()->Clone(true);
    unmatched->Difference(matched);
    unmatched->ForEach_1_Bit([this](RecID r) { Write(0, r); });
}

void Join_Builder_2::LeftOuterJoin(const smart_ptr<Node_Explain>& explain) {
    JoinStepLine line(explain);
    const smart_ptr<BitSet>& left = mStep->get_Left()->get_Selection();
    if (left && !mStep->get_Right()->get_Selection()) {
        AddAllLeft();
    } else if (left) {
        JoinPartners partners(mStep->get_Link(), mStep->LeftToRight(), mStep->get_Right()->get_Selection());
        left->ForEach_1_Bit([&](RecID l) { AddPartners(l, partners, nullptr, true); });
    }
    line.Close(mPair->Describe(), mRows->get_RowCount());
}

void Join_Builder_2::RightOuterJoin(const smart_ptr<Node_Explain>& explain) {
    JoinStepLine line(explain);
    const smart_ptr<BitSet>& left = mStep->get_Left()->get_Selection();
    const smart_ptr<BitSet>& right = mStep->get_Right()->get_Selection();
    if (right && !left) {
        AddAllRight();
    } else if (right) {
        JoinPartners partners(mStep->get_Link(), mStep->LeftToRight(), right);
        const smart_ptr<BitSet> matched = right->Clone(false);
        left->ForEach_1_Bit([&](RecID l) { AddPartners(l, partners, matched.get(), false); });
        AddUnmatchedRight(*matched);
    }
    line.Close(mPair->Describe(), mRows->get_RowCount());
}

void Join_Builder_2::FullOuterJoin(const smart_ptr<Node_Explain>& explain) {
    JoinStepLine line(explain);
    const smart_ptr<BitSet>& left = mStep->get_Left()->get_Selection();
    const smart_ptr<BitSet>& right = mStep->get_Right()->get_Selection();
    if (!left) {
        if (right) AddAllRight();
    } else if (!right) {
        AddAllLeft();
    } else {
        JoinPartners partners(mStep->get_Link(), mStep->LeftToRight(), right);
        const smart_ptr<BitSet> matched = right->Clone(false);
        left->ForEach_1_Bit([&](RecID l) { AddPartners(l, partners, matched.get(), true); });
        AddUnmatchedRight(*matched);
    }
    line.Close(mPair->Describe(), mRows->get_RowCount());
}

// ---- inner join of the first pair

void Join_Builder_2::InnerJoin(const smart_ptr<Node_Explain>& explain) {
    if (!mStep->get_Left()->get_Selection() || !mStep->get_Right()->get_Selection()) return;
    if (ChooseInnerMethod() == EInnerMethod::kSortMerge)
        SortMerge(explain);
    else
        NestedLoops(explain);
}

namespace {

bool IsWholeNumber(VALUE_CATEGORY category) { return category == kCategorySigned || category == kCategoryUnsigned; }

bool ByWords(const I_IndexIterator& iterator) {
    const smart_ptr<I_Index> index = iterator.get_Index();
    return index && index->get_IsByWords();
}

// Whether a merge of the two iterators meets every pair of equal keys: both walk their keys in
// one ascending order, the one by which the seeks compare. An index by words holds a record
// under each of its words, and texts of another collation, or texts against numbers, order
// differently.
bool KeysOrderAlike(const I_IndexIterator& left, const I_IndexIterator& right) {
    if (ByWords(left) || ByWords(right)) return false;
    const smart_ptr<I_Value> a = left.CreateValue();
    const smart_ptr<I_Value> b = right.CreateValue();
    if (!a || !b) return false;
    const VALUE_CATEGORY ca = a->get_Category();
    const VALUE_CATEGORY cb = b->get_Category();
    if (IsWholeNumber(ca) && IsWholeNumber(cb)) return true;
    if (ca != cb) return false;
    switch (ca) {
        case kCategoryString:
            return TextsCollateAlike(*a, *b);
        case kCategoryDate:
        case kCategoryTime:
        case kCategoryDateTime:
            return a->get_Type() == b->get_Type();
        default:
            return false;
    }
}

bool IsOneToOne(I_Link& link) {
    if (link.get_LinkType() != kLinkBinary) return false;
    const auto* two = static_cast<const I_Link2*>(link.QueryInterface(I_Link2::kIID));
    return two && two->get_LeftType() == kOneRecord && two->get_RightType() == kOneRecord;
}

}  // namespace

Join_Builder_2::EInnerMethod Join_Builder_2::ChooseInnerMethod() {
    I_Link& link = *mStep->get_Link();
    const smart_ptr<I_Table>& left = mStep->get_Left()->get_Table();
    const smart_ptr<I_Table>& right = mStep->get_Right()->get_Table();
    // A table linked to itself has one index for both sides, and the two sides of a 1:1 link
    // are walked by record, not by key.
    if (left == right || IsOneToOne(link)) return EInnerMethod::kNestedLoops;
    auto* two = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
    if (!two) return EInnerMethod::kNestedLoops;
    mLeftIterator = two->CreateIterator(left);
    mRightIterator = two->CreateIterator(right);
    if (!mLeftIterator || !mRightIterator) return EInnerMethod::kNestedLoops;
    // The pairs of a many-to-many link are read from the left entries' keys alone.
    const bool entryKeys =
        link.get_LinkType() == kLinkBinary && !mLeftIterator->get_IsUnique() && !mRightIterator->get_IsUnique();
    if (!entryKeys && !KeysOrderAlike(*mLeftIterator, *mRightIterator)) return EInnerMethod::kNestedLoops;
    return EInnerMethod::kSortMerge;
}

void Join_Builder_2::NestedLoops(const smart_ptr<Node_Explain>& explain) {
    JoinStepLine line(explain);
    JoinPartners partners(mStep->get_Link(), mStep->LeftToRight(), mStep->get_Right()->get_Selection());
    mStep->get_Left()->get_Selection()->ForEach_1_Bit([&](RecID l) { AddPartners(l, partners, nullptr, false); });
    line.Close(WithMethod(*mPair, kNestedLoopsText), mRows->get_RowCount());
}

void Join_Builder_2::SortMerge(const smart_ptr<Node_Explain>& explain) {
    JoinStepLine line(explain);
    mCurrentLeft = mLeftIterator->First();
    mCurrentRight = mCurrentLeft != 0 ? mRightIterator->First() : 0;
    if (mCurrentLeft != 0 && mCurrentRight != 0) {
        mLeftSelection = mStep->get_Left()->get_Selection().get();
        mRightSelection = mStep->get_Right()->get_Selection().get();
        if (mLeftIterator->get_IsUnique())
            MergeUnique<true>();
        else if (mRightIterator->get_IsUnique())
            MergeUnique<false>();
        else
            MergeMany();
    }
    line.Close(WithMethod(*mPair, kSortMergeText), mRows->get_RowCount());
}

// The side whose keys are unique is walked, and each of its selected keys is sought on the other
// side, whose entries of that key it meets; the rows are (left, right) either way.
template <bool kLeftUnique>
void Join_Builder_2::MergeUnique() {
    I_IndexIterator& walked = kLeftUnique ? *mLeftIterator : *mRightIterator;
    I_IndexIterator& sought = kLeftUnique ? *mRightIterator : *mLeftIterator;
    const BitSet& walkedSelection = kLeftUnique ? *mLeftSelection : *mRightSelection;
    const BitSet& soughtSelection = kLeftUnique ? *mRightSelection : *mLeftSelection;
    smart_ptr<I_Value>& key = kLeftUnique ? mLeftKey : mRightKey;
    u32& remaining = kLeftUnique ? mRemainingLeft : mRemainingRight;
    key = walked.CreateValue();
    remaining = walkedSelection.get_Count();
    bool ranOut = false;
    for (RecID w = kLeftUnique ? mCurrentLeft : mCurrentRight; w != 0 && remaining != 0; w = walked.NextRecID()) {
        if (!walkedSelection.Include(w)) continue;
        --remaining;
        walked.GetValue(*key);
        // A NULL key names nothing, not even another NULL.
        if (key->get_IsNull()) continue;
        RecID s = sought.SeekValue(*key, &ranOut);
        if (s == 0) {
            if (ranOut) return;
            continue;
        }
        bool keyChanged = false;
        do {
            if (soughtSelection.Include(s)) kLeftUnique ? Write(w, s) : Write(s, w);
            s = sought.NextRecID(&keyChanged);
            if (s == 0) return;
        } while (!keyChanged);
    }
}

void Join_Builder_2::MergeMany() {
    if (mStep->get_Link()->get_LinkType() == kLinkBinary) {
        MergeEntryKeys();
        return;
    }
    mLeftKey = mLeftIterator->CreateValue();
    mRemainingLeft = mLeftSelection->get_Count();
    // The start of the run of right entries that the last sought key met: a next left entry of
    // the same key meets that run again.
    const smart_ptr<I_IndexIterator> mark = mRightIterator->Clone();
    bool rightEnded = false;
    RecID l = mCurrentLeft;
    while (l != 0 && mRemainingLeft != 0) {
        if (mLeftSelection->Include(l)) {
            --mRemainingLeft;
            mLeftIterator->GetValue(*mLeftKey);
            // A NULL key names nothing, not even another NULL.
            if (!mLeftKey->get_IsNull()) {
                bool ranOut = false;
                RecID r = mRightIterator->SeekValue(*mLeftKey, &ranOut);
                if (ranOut) return;
                mark->CopyPosition(*mRightIterator);
                bool keyChanged = false;
                while (r != 0 && !keyChanged) {
                    if (mRightSelection->Include(r)) Write(l, r);
                    r = mRightIterator->NextRecID(&keyChanged);
                    if (r == 0) rightEnded = true;
                }
            }
        }
        bool leftKeyChanged = false;
        l = mLeftIterator->NextRecID(&leftKeyChanged);
        if (l != 0 && !leftKeyChanged) {
            mRightIterator->CopyPosition(*mark);
            rightEnded = false;
        }
        if (rightEnded) return;
    }
}

void Join_Builder_2::MergeEntryKeys() {
    // Each left entry's key is the RecID of its partner on the right.
    mLeftKey = mLeftIterator->CreateValue();
    for (RecID l = mCurrentLeft; l != 0; l = mLeftIterator->NextRecID()) {
        if (!mLeftSelection->Include(l)) continue;
        mLeftIterator->GetValue(*mLeftKey);
        const RecID r = mLeftKey->get_ULong();
        if (mRightSelection->Include(r)) Write(l, r);
    }
}

// ---- further pairs

Join_Builder_3::Join_Builder_3(smart_ptr<TableStorage_Join_Array> input, smart_ptr<JoinPair> pair)
    : mInput(std::move(input)), mPair(std::move(pair)) {}

void Join_Builder_3::Run(const smart_ptr<Node_Explain>& explain) {
    if (!mInput) return;
    const EJoinKind kind = mPair->get_Kind();
    if (kind > kFilterJoin) {
        mRows = new TableStorage_Join_Array(mInput);
        mRows->AddTable(mPair->get_Right()->get_TableOrAlias());
        return;
    }
    JoinStepLine line(explain);
    mLeftColumn = mInput->IndexOfTable(mPair->get_Left()->get_TableOrAlias().get());
    if (mLeftColumn == 0)
        throw xInternalError(err::kInvalidParameter, "A join step whose left table is not joined yet");
    if (kind == kFilterJoin) {
        mRows = new TableStorage_Join_Array(nullptr, mInput->get_Width());
        mRows->put_Tables(mInput->get_Tables());
        mBuffer.assign(mInput->get_Width(), 0);
        FilterJoin();
    } else {
        mRows = new TableStorage_Join_Array(mInput);
        mBuffer.assign(mInput->get_Width() + 1, 0);
        switch (kind) {
            case kInnerJoin:
                InnerJoin();
                break;
            case kLeftOuterJoin:
                OuterJoin(true, false);
                break;
            case kRightOuterJoin:
                OuterJoin(false, true);
                break;
            default:
                OuterJoin(true, true);
                break;
        }
        mRows->AddTable(mPair->get_Right()->get_TableOrAlias());
    }
    line.Close(kind == kInnerJoin ? WithMethod(*mPair, kNestedLoopsText) : mPair->Describe(), mInput->get_RowCount());
}

template <class Handle>
void Join_Builder_3::ForEachRow(Handle handle) {
    const u32 count = mInput->get_RowCount();
    if (count == 0 || mInput->FirstRow() == 0) return;
    for (u32 i = 1; i <= count; ++i) {
        mInput->ReadRow(mBuffer.data());
        handle(mBuffer[mLeftColumn - 1]);
        mInput->NextRow();
    }
}

bool Join_Builder_3::LooksUpAsWritten() const {
    return mPair->get_Exchanged() && mPair->get_Link() && !LooksUpAlikeBothWays(*mPair->get_Link());
}

void Join_Builder_3::ExtendAllRows() {
    ForEachRow([this](RecID) {
        mBuffer.back() = 0;
        mRows->AppendTuple(mBuffer.data());
    });
}

void Join_Builder_3::InnerJoin() {
    const smart_ptr<BitSet>& right = mPair->get_Right()->get_Selection();
    if (!right) return;
    JoinPartners partners(mPair->get_Link(), mPair->LeftToRight(), right, LooksUpAsWritten());
    ForEachRow([&](RecID l) {
        for (const RecID r : partners.Find(l)) {
            mBuffer.back() = r;
            mRows->AppendTuple(mBuffer.data());
        }
    });
}

// A kept row without a selected partner gets RecID 0 for the new table; right records that no
// row reached get a row of zeros but for the new table, after the other rows.
void Join_Builder_3::OuterJoin(bool keepLeft, bool keepRight) {
    const smart_ptr<BitSet>& right = mPair->get_Right()->get_Selection();
    if (!right) {
        if (keepLeft) ExtendAllRows();
        return;
    }
    JoinPartners partners(mPair->get_Link(), mPair->LeftToRight(), right, LooksUpAsWritten());
    const smart_ptr<BitSet> matched = keepRight ? right->Clone(false) : nullptr;
    ForEachRow([&](RecID l) {
        const std::span<const RecID> found = partners.Find(l);
        if (found.empty()) {
            if (!keepLeft) return;
            mBuffer.back() = 0;
            mRows->AppendTuple(mBuffer.data());
            return;
        }
        for (const RecID r : found) {
            mBuffer.back() = r;
            mRows->AppendTuple(mBuffer.data());
            if (matched) matched->Append(r);
        }
    });
    if (!matched) return;
    const smart_ptr<BitSet> unmatched = right->Clone(true);
    unmatched->Difference(*matched);
    std::fill(mBuffer.begin(), mBuffer.end(), 0);
    unmatched->ForEach_1_Bit([&](RecID r) {
        mBuffer.back() = r;
        mRows->AppendTuple(mBuffer.data());
    });
}

// A row stays when its record of the right table is a partner of its record of the left table,
// whatever the order of the rows; the partners are looked up once for each run of rows of one
// left record.
void Join_Builder_3::FilterJoin() {
    const u32 rightColumn = mInput->IndexOfTable(mPair->get_Right()->get_TableOrAlias().get());
    if (rightColumn == 0)
        throw xInternalError(err::kInvalidParameter, "A filter join step whose right table is not joined yet");
    const smart_ptr<I_Table>& table = mPair->get_Right()->get_Table();
    JoinPartners partners(mPair->get_Link(), mPair->LeftToRight(), table ? table->SelectAllRecords() : nullptr);
    std::vector<RecID> linked;
    RecID runOf = 0;
    ForEachRow([&](RecID l) {
        if (l != runOf) {
            const std::span<const RecID> found = partners.Find(l);
            linked.assign(found.begin(), found.end());
            std::sort(linked.begin(), linked.end());
            runOf = l;
        }
        if (std::binary_search(linked.begin(), linked.end(), mBuffer[rightColumn - 1]))
            mRows->AppendTuple(mBuffer.data());
    });
}

// ---- the driver

Join_Builder::Join_Builder(const JoinPairList& pairs, const TableOrAliasList* tables) : mPairs(pairs) {
    if (tables) mTables = new TableOrAliasList(*tables);
}

void Join_Builder::Build(const smart_ptr<Node_Explain>& explain) {
    if (mPairs.get_IsEmpty()) return;
    if (mPairs.get_Count() == 1)
        JoinFirstPair(mPairs.get_Item(1), explain);
    else
        PlanAndJoin(explain);
    if (mTables) ArrangeColumns();
}

void Join_Builder::JoinFirstPair(const smart_ptr<JoinPair>& pair, const smart_ptr<Node_Explain>& explain) {
    const smart_ptr<Join_Builder_2> first = new Join_Builder_2(pair);
    first->Run(explain);
    mRows = first->get_Rows();
}

void Join_Builder::PlanAndJoin(const smart_ptr<Node_Explain>& explain) {
    mPlaner = new Join_Planer(mPairs);
    mPlaner->Plan();
    if (mPlaner->get_Count() == 0) return;
    JoinFirstPair(mPlaner->get_Pair(1), explain);
    for (u32 i = 2; i <= mPlaner->get_Count(); ++i) {
        const smart_ptr<Join_Builder_3> step = new Join_Builder_3(mRows, mPlaner->get_Pair(i));
        step->Run(explain);
        mRows = step->get_Rows();
    }
}

// Rewrites every row so that position k holds the RecID of the caller's k-th table. The list
// must name each joined table once; anything else is refused before a row changes.
void Join_Builder::ArrangeColumns() {
    if (!mRows || mTables->get_IsEmpty()) return;
    const u32 width = mRows->get_Width();
    if (mTables->get_Count() != width)
        throw xInternalError(err::kInvalidParameter, "The table list of a join does not hold its tables");
    std::vector<u32> from(width);
    std::vector<bool> taken(width + 1, false);
    bool identity = true;
    for (u32 k = 1; k <= width; ++k) {
        const u32 p = mRows->IndexOfTable(mTables->get_Item(k).get());
        if (p == 0 || taken[p])
            throw xInternalError(err::kInvalidParameter, "The table list of a join does not hold its tables");
        taken[p] = true;
        from[k - 1] = p;
        identity = identity && p == k;
    }
    if (identity) return;
    const u32 count = mRows->get_RowCount();
    std::vector<RecID> row(width), arranged(width);
    if (count != 0 && mRows->FirstRow() != 0) {
        for (u32 r = 1; r <= count; ++r) {
            mRows->ReadRow(row.data());
            for (u32 k = 0; k < width; ++k) arranged[k] = row[from[k] - 1];
            mRows->WriteRow(r, arranged.data());
            mRows->NextRow();
        }
    }
    mRows->put_Tables(mTables);
}

smart_ptr<I_Table> Join_Builder::get_Result(const FieldList* columns) {
    if (mResult) return mResult;
    CreateJoinTable();
    try {
        FillJoinTable(columns);
    } catch (...) {
        // A table that cannot be given its columns leaves the database again.
        if (mResult) {
            const smart_ptr<I_Table> made = std::exchange(mResult, nullptr);
            if (const smart_ptr<I_Database> database = made->get_Database()) database->DropTable(made);
        }
        throw;
    }
    return mResult;
}

// A temporary table of the first pair's database, in memory.
void Join_Builder::CreateJoinTable() {
    if (!mRows) return;
    const smart_ptr<I_Table>& first = mPairs.get_Item(1)->get_Left()->get_Table();
    const smart_ptr<I_Database> plain = first ? first->get_Database() : nullptr;
    const smart_ptr<I_DatabaseEx> database = query_interface<I_DatabaseEx>(plain);
    if (!database) return;
    mResult = smart_ptr<I_Table>(kor::CreateJoinTable(*database, mRows).get());
}

void Join_Builder::FillJoinTable(const FieldList* columns) {
    if (!mResult) return;
    // The rows' own list: the caller's order once the columns were arranged, else the order in
    // which the steps joined the tables.
    const smart_ptr<JoinTableList>& tables = mRows->get_Tables();
    for (u32 i = 1; i <= tables->get_Count(); ++i) AddTableColumns(tables->get_Item(i)->table, u16(i), columns);
}

namespace {

bool Holds(const FieldList& columns, const I_Field* field) {
    for (const smart_ptr<I_Field>& column : columns)
        if (column.get() == field) return true;
    return false;
}

}  // namespace

void Join_Builder::AddTableColumns(const smart_ptr<I_Table>& table, u16 joinIndex, const FieldList* columns) {
    const smart_ptr<I_TableEx> source = query_interface<I_TableEx>(table);
    const smart_ptr<I_Record> record = source ? source->get_Record() : nullptr;
    if (!record) return;
    // Rows without a record of a table give NULL in its columns, unless every pair is inner.
    const bool nullable = !(mPlaner && mPlaner->AllInner());
    for (u16 i = 1, n = record->get_FieldCount(); i <= n; ++i) {
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(record->get_Field(i));
        if (!field || (columns && !Holds(*columns, field.get()))) continue;
        AddJoinColumn(*mResult, field, joinIndex, nullable);
    }
}

smart_ptr<I_Table> ExecuteJoins(const JoinPairList& pairs, const FieldList* columns, const TableOrAliasList* tables,
                                const smart_ptr<Node_Explain>& explain) {
    smart_ptr<Node_Explain> line;
    if (explain) {
        line = explain->AddChild();
        line->startTicks = os::TickCountMs();
    }
    const smart_ptr<Join_Builder> builder = new Join_Builder(pairs, tables);
    builder->Build(line);
    smart_ptr<I_Table> result = builder->get_Result(columns);
    if (line) {
        line->action = String("Joins");
        line->rows = result ? result->get_RecordCount() : 0;
        line->rowsKnown = true;
        line->endTicks = os::TickCountMs();
    }
    return result;
}

}  // namespace kor
