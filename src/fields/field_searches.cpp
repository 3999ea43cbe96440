// The searches every field answers over its own column. A search takes the index road when
// the field has an index and the caller allows it, and the record-by-record road otherwise;
// both answer the same records. The search value is first brought to the field's type
// (`MatchingKey`, `MatchingRange`), which also settles the values no record can hold.

#include <algorithm>
#include <optional>

#include "fields/calculated/method_sql.h"
#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "fields/fld_string.h"
#include "fields/integer_scan.h"
#include "fields/search_keys.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/within_memory.h"
#include "index/index.h"
#include "index/sort/table_sorter.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "search/formula_tasks.h"
#include "search/pattern_predicates.h"
#include "search/range_predicates.h"
#include "storage/bit_file.h"

namespace kor {

namespace {

constexpr u32 kAllRecords = 0xFFFFFFFF;
constexpr const char* kScanTaskName = "UseFormula";
// LIKE and regular expressions go through the index of short values only.
constexpr u32 kPatternIndexLimit = 256;
// An index that fails is built again after each failure; the last failure passes on.
constexpr int kIndexAttempts = 3;

smart_ptr<BitSet> OrNull(smart_ptr<BitSet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }
smart_ptr<ArraySet> OrNull(smart_ptr<ArraySet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }

smart_ptr<BitSet> Within(smart_ptr<BitSet> found, const smart_ptr<BitSet>& selection) {
    if (found && selection) found->Intersection(*selection);
    return OrNull(std::move(found));
}

// The field's NULL records, or null when there are none; a column without a NULL answers so
// after a look at its bits, without a copy of them.
smart_ptr<BitSet> NullRecords(const I_FieldEx& field, I_FldStorageMaster* master) {
    if (master == nullptr) return nullptr;
    const auto* storage = FldStorage::Of(field.get_Storage().get());
    if (FileOfBits* bits = storage != nullptr ? storage->get_NullFileObject() : nullptr; bits && !bits->HasSetBit())
        return nullptr;
    return master->get_NullRecords();
}

// Runs `op` over the field's index, fetched again for each attempt: after a failure the index
// is built again and the operation repeated, and the third failure passes on. Nothing when the
// field has no index (any more), or an index by words, whose keys are the words of the texts
// and not the texts: the caller then reads the records.
template <class Op>
auto WithIndex(Field_Imp& field, Op op) -> std::optional<decltype(op(std::declval<I_Index&>()))> {
    field.RequireInOpenDatabase();
    for (int attempt = 1;; ++attempt) {
        try {
            const smart_ptr<I_FldStorage> storage = field.get_Storage();
            const smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
            if (!index || index->get_IsByWords()) return std::nullopt;
            return op(*index);
        } catch (const xException& failure) {
            // Memory that cannot be had is no fault of the index.
            if (failure.get_ErrorCode() == err::kOutOfResources) throw;
            field.Reindex();
            if (attempt == kIndexAttempts) throw;
        }
    }
}

// The index for the searches that call it once, without a second attempt; null when the
// search must read the records, as with an index by words.
smart_ptr<I_Index> DirectIndex(Field_Imp& field, bool noIndex) {
    field.RequireInOpenDatabase();
    if (noIndex) return nullptr;
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
    return index && !index->get_IsByWords() ? index : nullptr;
}

u32 SizeOf(const I_FieldEx& field) {
    const smart_ptr<I_Table> table = field.get_Table();
    return table ? table->get_PhysicalRecordCount() : 0;
}

// The index's RecIDs within the selection, the lowest `limit` of them in ascending order: the
// records the record-by-record road finds first.
smart_ptr<ArraySet> IndexArraySet(const smart_ptr<ArraySet>& found, const smart_ptr<BitSet>& selection, u32 size,
                                  u32 limit) {
    if (!found || found->get_IsEmpty()) return nullptr;
    BitSet records(std::max(size, found->get_MaxValue()), *found);
    if (selection) records.Intersection(*selection);
    return OrNull(make_counted<ArraySet>(records, limit));
}

bool IsStrictlyAscending(const ArraySet& records) {
    return std::adjacent_find(records.begin(), records.end(), [](RecID a, RecID b) { return a >= b; }) == records.end();
}

// A plain prefix pattern: longer than one character, no "_" and no escape character, and its
// only "%" at its end.
bool IsPlainPrefix(const String& pattern, UChar escape) {
    const i32 length = pattern.length();
    if (length < 2 || pattern[length - 1] != u'%') return false;
    for (i32 i = 0; i + 1 < length; ++i) {
        const UChar c = pattern[i];
        if (c == u'%' || c == u'_' || (escape != 0 && c == escape)) return false;
    }
    return escape == 0 || pattern[length - 1] != escape;
}

bool KeepsText(const I_FieldEx& field) {
    const smart_ptr<I_Value> value = field.get_Value();
    return value && value->get_Category() == kCategoryString;
}

// The collator of LIKE: a text field's own, any other field's table's; borrowed.
const I_Collator* LikeCollator(I_FieldEx& field) {
    smart_ptr<I_Localizable> settings =
        KeepsText(field) ? query_interface<I_Localizable>(&field) : query_interface<I_Localizable>(field.get_Table());
    return settings ? settings->get_Collator() : nullptr;
}

}  // namespace

// The record-by-record roads.

smart_ptr<BitSet> Field_Imp::RecordsToSearch(const smart_ptr<BitSet>& selection) const {
    RequireInOpenDatabase();
    const smart_ptr<I_Table> table = get_Table();
    if (!table) return selection;
    // A selection may name records deleted since it was made, or slots beyond the table's;
    // when the table has neither, the selection is searched as it is.
    const u32 slots = table->get_PhysicalRecordCount();
    if (selection && selection->get_MaxValue() <= slots && table->get_RecordCount() == slots) return selection;
    smart_ptr<BitSet> records = table->SelectAllRecords();
    if (records && selection) records->Intersection(*selection);
    return records;
}

smart_ptr<BitSet> Field_Imp::ScanWithPredicate(const smart_ptr<BitSet>& selection,
                                               const smart_ptr<Predicate_Field>& predicate, bool skipNulls) {
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<BitSet> records = RecordsToSearch(selection);
    if (!table || !records || records->get_IsEmpty()) return nullptr;
    const smart_ptr<SearchByFormula> formula =
        make_counted<SearchByFormula>(table->MakeEmptySelection(), predicate, skipNulls);
    const smart_ptr<UseFormula> task =
        make_counted<UseFormula>(smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)), formula, records, kAllRecords,
                                 nullptr, String(kScanTaskName));
    task->Run();
    return formula->get_Result();
}

smart_ptr<ArraySet> Field_Imp::ScanAsArraySet(const smart_ptr<BitSet>& selection,
                                              const smart_ptr<Predicate_Field>& predicate, u32 limit) {
    const smart_ptr<BitSet> records = RecordsToSearch(selection);
    if (limit == 0 || !records || records->get_IsEmpty()) return nullptr;
    const smart_ptr<SearchByFormulaArraySet> formula =
        make_counted<SearchByFormulaArraySet>(make_counted<ArraySet>(10), predicate);
    const smart_ptr<UseFormula> task = make_counted<UseFormula>(
        smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)), formula, records, limit, nullptr, String(kScanTaskName));
    task->Run();
    return formula->get_Result();
}

smart_ptr<BitSet> Field_Imp::ScanFor(const smart_ptr<BitSet>& selection, const std::vector<smart_ptr<I_Value>>& keys,
                                     const std::vector<smart_ptr<Range>>& ranges, bool outside) {
    if (I_LogicalFile* file = IntegerDataFile(*this)) {
        const smart_ptr<BitSet> records = RecordsToSearch(selection);
        if (!records || records->get_IsEmpty()) return nullptr;
        const smart_ptr<BitSet> nulls = NullRecords(*this, mStorageMaster.get());
        return ScanIntegers(*file, get_Type(), *records, nulls.get(), IntegerIntervals(get_Type(), keys, ranges),
                            outside, SizeOf(*this));
    }
    if (get_IsMethod() && IsScannedInteger(get_Type())) {
        const smart_ptr<I_Method> method = get_Method();
        if (auto* formula = dynamic_cast<Method_SQL*>(method.get())) {
            const smart_ptr<BitSet> records = RecordsToSearch(selection);
            if (!records || records->get_IsEmpty()) return nullptr;
            const Method_SQL::Calculation calculation(*formula);
            I_ENode* tree = calculation.get_Tree();
            if (tree == nullptr) return nullptr;  // every value is NULL
            // A formula of reals, texts or dates goes through the field's value, which takes
            // its result as a read does.
            if (tree->get_DataType() == kDataInteger)
                return ScanCalculatedIntegers(*tree, *mValue, *records, IntegerIntervals(get_Type(), keys, ranges),
                                              outside, SizeOf(*this));
        }
    }
    smart_ptr<Predicate_Field> predicate;
    if (keys.size() == 1 && ranges.empty()) {
        if (outside)
            predicate = make_counted<Predicate_Field_Not_Equal_Value>(keys.front());
        else
            predicate = make_counted<Predicate_Field_Equal_Value>(keys.front());
    } else if (keys.empty() && ranges.size() == 1) {
        predicate = smart_ptr<Predicate_Field>(MakeRangePredicate(ranges.front()));
    } else {
        const smart_ptr<ValueArray> values = make_counted<ValueArray>();
        for (const smart_ptr<I_Value>& key : keys) values->AddItem(key);
        const smart_ptr<RangeList> list = make_counted<RangeList>();
        for (const smart_ptr<Range>& range : ranges) list->AddItem(range);
        predicate = make_counted<Predicate_Field_ValuesAndRanges>(values, list);
    }
    return ScanWithPredicate(selection, predicate, true);
}

bool Field_Imp::FindByPrefix(const smart_ptr<I_Value>&, const smart_ptr<BitSet>&, bool, smart_ptr<BitSet>&) {
    return false;
}

// Values.

smart_ptr<BitSet> Field_Imp::FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                       bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        const smart_ptr<I_Value> key = MatchingKey(*this, value);
        if (!key) return nullptr;
        if (!noIndex) {
            const u32 size = SizeOf(*this);
            if (auto found = WithIndex(*this, [&](I_Index& index) { return index.FindEqual(*key, size); }))
                return Within(*found, selection);
        }
        return ScanFor(selection, {key}, {}, false);
    });
}

smart_ptr<BitSet> Field_Imp::FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                          bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        // NULL differs from nothing, and differs from no value either.
        if (!value || value->get_IsNull()) return nullptr;
        const smart_ptr<I_Value> key = MatchingKey(*this, value);
        // No value of the field equals it: every value differs.
        if (!key) return OrNull(FindNotNulls(selection));
        if (!noIndex) {
            const u32 size = SizeOf(*this);
            const smart_ptr<Range> below = make_counted<Range>(false, nullptr, key, false);
            const smart_ptr<Range> above = make_counted<Range>(false, key, nullptr, false);
            auto found = WithIndex(*this, [&](I_Index& index) {
                smart_ptr<BitSet> low = index.FindRange(*below, size);
                smart_ptr<BitSet> high = index.FindRange(*above, size);
                if (low && high) low->Union(*high);
                return low ? low : high;
            });
            if (found) return Within(*found, selection);
        }
        return ScanFor(selection, {key}, {}, true);
    });
}

bool Field_Imp::ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                            bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> bool {
        if (count) *count = 0;
        const smart_ptr<I_Value> key = MatchingKey(*this, value);
        if (!key) return false;
        if (!noIndex) {
            // Without a selection the index counts by itself; with one, its records are counted
            // within the selection.
            std::optional<u32> found;
            if (!selection) {
                found = WithIndex(*this, [&](I_Index& index) {
                    u32 n = 0;
                    index.Contains(*key, &n);
                    return n;
                });
            } else {
                const u32 size = SizeOf(*this);
                found = WithIndex(*this, [&](I_Index& index) {
                    smart_ptr<BitSet> records = index.FindEqual(*key, size);
                    if (!records) return u32(0);
                    records->Intersection(*selection);
                    return records->get_Count();
                });
            }
            if (found) {
                if (count) *count = *found;
                return *found > 0;
            }
        }
        if (IntegerDataFile(*this) != nullptr) {
            const smart_ptr<BitSet> records = ScanFor(selection, {key}, {}, false);
            const u32 n = records ? records->get_Count() : 0;
            if (count) *count = n;
            return n > 0;
        }
        const smart_ptr<BitSet> records = RecordsToSearch(selection);
        if (!records || records->get_IsEmpty()) return false;
        const smart_ptr<ValueExistsCount> formula =
            make_counted<ValueExistsCount>(make_counted<Predicate_Field_Equal_Value>(key), count != nullptr);
        const smart_ptr<UseFormula> task =
            make_counted<UseFormula>(smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)), formula, records,
                                     count ? kAllRecords : 1, nullptr, String(kScanTaskName));
        task->Run();
        if (count) *count = formula->get_Count();
        return formula->get_Count() > 0;
    });
}

smart_ptr<ArraySet> Field_Imp::FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                                   u32 limit, bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        const smart_ptr<I_Value> key = MatchingKey(*this, value);
        if (!key || limit == 0) return nullptr;
        if (!noIndex) {
            // The index gives one value's records in ascending order.
            const u32 asked = selection ? kAllRecords : limit;
            const u32 size = SizeOf(*this);
            if (auto found = WithIndex(*this, [&](I_Index& index) { return index.FindEqualAsArraySet(*key, asked); })) {
                // Without a selection an answer already in strict RecID order stands as it is: a
                // search for one value then costs no pass over the table's record slots.
                if (!selection && *found && IsStrictlyAscending(**found))
                    return (*found)->get_IsEmpty() ? nullptr : *found;
                return IndexArraySet(*found, selection, size, limit);
            }
        }
        return ScanAsArraySet(selection, make_counted<Predicate_Field_Equal_Value>(key), limit);
    });
}

RecID Field_Imp::FindFirstValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool noIndex) {
    const smart_ptr<ArraySet> found = FindValueAsArraySet(value, selection, 1, noIndex);
    return found && !found->get_IsEmpty() ? found->get_Item(1) : 0;
}

smart_ptr<BitSet> Field_Imp::FindValues(const smart_ptr<ValueList>& values, const smart_ptr<BitSet>& selection,
                                        bool noIndex) {
    return FindValuesAndRanges(values, nullptr, selection, noIndex);
}

// Ranges.

smart_ptr<BitSet> Field_Imp::FindRange(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                       bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        const smart_ptr<Range> fitted = MatchingRange(*this, range);
        if (!fitted) return nullptr;
        if (!noIndex) {
            const u32 size = SizeOf(*this);
            if (auto found = WithIndex(*this, [&](I_Index& index) { return index.FindRange(*fitted, size); }))
                return Within(*found, selection);
        }
        return ScanFor(selection, {}, {fitted}, false);
    });
}

smart_ptr<ArraySet> Field_Imp::FindRangeAsArraySet(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                                   u32 limit, bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        const smart_ptr<Range> fitted = MatchingRange(*this, range);
        if (!fitted || limit == 0) return nullptr;
        if (!noIndex) {
            // The index gives a range's records in the order of their values: all of them are
            // needed to find the lowest.
            const u32 size = SizeOf(*this);
            if (auto found =
                    WithIndex(*this, [&](I_Index& index) { return index.FindRangeAsArraySet(*fitted, kAllRecords); }))
                return IndexArraySet(*found, selection, size, limit);
        }
        return ScanAsArraySet(selection, smart_ptr<Predicate_Field>(MakeRangePredicate(fitted)), limit);
    });
}

smart_ptr<BitSet> Field_Imp::FindRanges(const smart_ptr<RangeList>& ranges, const smart_ptr<BitSet>& selection,
                                        bool noIndex) {
    return FindValuesAndRanges(nullptr, ranges, selection, noIndex);
}

smart_ptr<BitSet> Field_Imp::FindValuesAndRanges(const smart_ptr<ValueList>& values, const smart_ptr<RangeList>& ranges,
                                                 const smart_ptr<BitSet>& selection, bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        // The caller's lists take the converted items; an item that no value of the field can
        // match stays as it was and is left out of the search.
        std::vector<smart_ptr<I_Value>> keys;
        std::vector<smart_ptr<Range>> fitted;
        if (values) {
            for (u32 i = 1; i <= values->get_Count(); ++i) {
                smart_ptr<I_Value> key = MatchingKey(*this, values->get_Item(i));
                if (!key) continue;
                values->put_Item(i, key);
                keys.push_back(key);
            }
        }
        if (ranges) {
            for (u32 i = 1; i <= ranges->get_Count(); ++i) {
                const smart_ptr<Range>& item = ranges->get_Item(i);
                if (!item) continue;
                smart_ptr<Range> range = MatchingRange(*this, item);
                if (!range) continue;
                ranges->put_Item(i, range);
                fitted.push_back(range);
            }
        }
        if (keys.empty() && fitted.empty()) return nullptr;
        if (const smart_ptr<I_Index> index = DirectIndex(*this, noIndex)) {
            const u32 size = SizeOf(*this);
            const smart_ptr<ValueList> keyList = make_counted<ValueList>();
            for (const smart_ptr<I_Value>& key : keys) keyList->AddItem(key);
            const smart_ptr<RangeList> rangeList = make_counted<RangeList>();
            for (const smart_ptr<Range>& range : fitted) rangeList->AddItem(range);
            smart_ptr<BitSet> found;
            if (keys.empty())
                found = index->FindRanges(*rangeList, size);
            else if (fitted.empty())
                found = index->FindValues(*keyList, size);
            else
                found = index->FindValuesAndRanges(keyList.get(), rangeList.get(), size);
            return Within(found, selection);
        }
        return ScanFor(selection, keys, fitted, false);
    });
}

// Patterns.

smart_ptr<BitSet> Field_Imp::FindLike(const smart_ptr<I_Value>& pattern, UChar escape,
                                      const smart_ptr<BitSet>& selection, bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        if (!pattern || pattern->get_IsNull()) return nullptr;
        if (KeepsText(*this)) {
            const String text = PatternText(pattern).get_Text();
            if (IsPlainPrefix(text, escape)) {
                // The caller's pattern stays as it is: a plan may run it again.
                const smart_ptr<I_Value> prefix = pattern->Clone(true);
                prefix->put_String(text.begin(), text.end() - 1);
                smart_ptr<BitSet> found;
                if (FindByPrefix(prefix, selection, noIndex, found)) return found;
            }
        }
        smart_ptr<Predicate_Field> predicate;
        if (KeepsText(*this))
            predicate = make_counted<Predicate_Field_Like_Value_String>(pattern, escape, LikeCollator(*this));
        else
            predicate = make_counted<Predicate_Field_Like_Value>(pattern, escape, LikeCollator(*this));
        // The index tests its keys, and a string index the whole texts behind keys that were cut;
        // so only where few texts are longer than a key. The texts of a Text field are of any length.
        const bool keysHoldTexts = get_Type() != kTypeText && get_MaxLength() < kPatternIndexLimit;
        if (!noIndex && keysHoldTexts) {
            const u32 size = SizeOf(*this);
            auto found = WithIndex(*this, [&](I_Index& index) {
                AttachTextSource(&index, this);
                return index.FindLike(*predicate, size);
            });
            if (found) return Within(*found, selection);
        }
        return ScanWithPredicate(selection, predicate, true);
    });
}

smart_ptr<BitSet> Field_Imp::FindRegEx(const smart_ptr<I_Value>& pattern, const smart_ptr<BitSet>& selection,
                                       bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        if (!pattern || pattern->get_IsNull()) return nullptr;
        const smart_ptr<Predicate_Field> predicate = make_counted<Predicate_Field_RegEx_Value>(pattern);
        if (!noIndex && !CheckFlags(kFieldByWords) && get_MaxLength() < kPatternIndexLimit) {
            const u32 size = SizeOf(*this);
            auto found = WithIndex(*this, [&](I_Index& index) {
                // A text index tests each record's own text, which it reads back from this field.
                AttachTextSource(&index, this);
                return index.FindRegEx(*predicate, size);
            });
            if (found) return Within(*found, selection);
        }
        return ScanWithPredicate(selection, predicate, true);
    });
}

// NULLs.

smart_ptr<BitSet> Field_Imp::FindNulls(const smart_ptr<BitSet>& selection) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        RequireInOpenDatabase();
        if (get_IsMethod()) {
            // A calculated field keeps no NULL bits: its values are worked out and compared.
            smart_ptr<I_Value> null = get_Value()->Clone(false);
            null->put_IsNull(true);
            return ScanWithPredicate(selection, make_counted<Predicate_Field_Equal_Value>(null), false);
        }
        smart_ptr<BitSet> nulls = NullRecords(*this, mStorageMaster.get());
        if (!nulls) return nullptr;
        const smart_ptr<BitSet> records = RecordsToSearch(selection);
        if (!records) return nullptr;
        nulls->Intersection(*records);
        return OrNull(nulls);
    });
}

smart_ptr<BitSet> Field_Imp::FindNotNulls(const smart_ptr<BitSet>& selection) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        const smart_ptr<BitSet> nulls = FindNulls(nullptr);
        const smart_ptr<BitSet> records = RecordsToSearch(selection);
        if (nulls && !nulls->get_IsEmpty()) {
            if (!records) return nullptr;
            nulls->Invert();
            nulls->Intersection(*records);
            return OrNull(nulls);
        }
        // Without NULLs every record is one: the answer is a set even when it is empty.
        if (records) return records->Clone(true);
        const smart_ptr<I_Table> table = get_Table();
        return table ? table->MakeEmptySelection() : nullptr;
    });
}

// Distinct records.

smart_ptr<BitSet> Field_Imp::FindDistinct(const smart_ptr<BitSet>& selection) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        const smart_ptr<I_Table> table = get_Table();
        if (!table || table->get_RecordCount() == 0) return nullptr;
        const smart_ptr<SortItemArray> order = make_counted<SortItemArray>();
        order->AddItem(new SortItem{static_cast<I_FieldEx*>(this), 0, kSortAscending});
        const smart_ptr<BitSet> records = RecordsToSearch(selection);
        const smart_ptr<I_TableSorter> sorter = CreateTableSorter(table, records, order);
        sorter->Sort();
        const smart_ptr<ArraySet> sorted = sorter->get_Result();
        const smart_ptr<BitSet> starts = sorter->get_GroupStarts();
        if (!sorted || !starts || sorted->get_IsEmpty()) return nullptr;
        smart_ptr<BitSet> result = table->MakeEmptySelection();
        starts->ForEach_1_Bit([&](u32 position) { result->Append(sorted->get_Item(position)); });
        return result;
    });
}

}  // namespace kor
