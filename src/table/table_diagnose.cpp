// The consistency check of one table, as one section of a diagnose report: every field checks
// itself and its files are measured against the table's record slots, then each field index is
// walked and compared with the records' stored values, then every registered link must have
// the table on one of its sides.
//
// Without a stream, or while the section is not written, each stage stops at its first
// problem: the answer is all that is wanted then.

#include <vector>

#include "frame/diagnose_reporter.h"
#include "index/index.h"
#include "index/iterators/index_iterator.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"
#include "storage/logical_file.h"
#include "table/table.h"

namespace kor {

namespace {

// Verbosities from which a problem of each kind is written, and the range count of each index
// runs.
constexpr u32 kWriteIndexCounts = 2;
constexpr u32 kWriteLinks = 3;
constexpr u32 kCompareIndexRecords = 4;

void WriteFieldLine(I_OStream& stream, const I_Field& field, const char* middle, u32 number, const char* end) {
    stream.WriteText("Field: ");
    stream.WriteText(field.get_Name().c_str(), field.get_Name().length());
    stream.WriteText(middle);
    stream.WriteUNumber(number);
    stream.WriteText(end);
}

// Whether an index key stands for a record's stored value: equal to it, or, for a text longer
// than a key holds, equal to its first characters.
class KeyMatch {
public:
    explicit KeyMatch(const I_Value& stored) : mPrefix(stored.Clone(false)) {}

    bool operator()(const I_Value& key, const I_Value& stored) {
        if (key.Compare(stored) == 0) return true;
        if (stored.get_Category() != kCategoryString || key.get_IsNull() || stored.get_IsNull()) return false;
        const u32 kept = key.get_StringLength();
        const u32 whole = stored.get_StringLength();
        if (kept >= whole) return false;
        mText.resize(whole + 1);
        stored.get_String(mText.data(), i32(mText.size()));
        mPrefix->put_String(mText.data(), mText.data() + kept);
        return key.Compare(*mPrefix) == 0;
    }

private:
    smart_ptr<I_Value> mPrefix;
    std::vector<UChar> mText;
};

// Walks the index in key order; answers what is first found wrong in it, or null: every entry
// names a live record once, the keys ascend, and each entry's key stands for the record's
// stored value. An index by words lists a record under each of its words and is left out.
const char* IndexFault(I_Table& table, I_FieldEx& field, I_Index& index) {
    if (index.get_IsByWords()) return nullptr;
    const smart_ptr<I_IndexIterator> it = index.CreateIterator();
    if (!it) return nullptr;
    const u32 slots = table.get_PhysicalRecordCount();
    const smart_ptr<BitSet> seen(new BitSet(slots));
    smart_ptr<I_Value> key = it->CreateValue();
    smart_ptr<I_Value> previous = it->CreateValue();
    const smart_ptr<I_Value> stored = field.get_Value()->Clone(false);
    KeyMatch matches(*stored);
    u32 entries = 0;
    bool newKey = true;
    for (RecID rec = it->First(); rec != 0; rec = it->NextRecID(&newKey)) {
        // A walk that goes on past the records can only be a damaged chain of pages.
        if (++entries > slots) return ". Index lists more entries than the table has record slots.\n";
        if (rec > slots || !table.IsRecordExists(rec)) return ". Index lists a record that the table does not hold.\n";
        if (seen->Include(rec)) return ". Index lists a record twice.\n";
        seen->Append(rec);
        if (newKey || entries == 1) {
            it->GetValue(*key);
            if (entries > 1 && previous->Compare(*key) >= 0) return ". Index keys are out of order.\n";
            std::swap(key, previous);
        }
        field.ReadRecValue(rec, stored);
        if (!matches(*previous, *stored)) return ". Index lists a record under a key that is not its value.\n";
        newKey = false;
    }
    // The walk leaves out the records whose value is NULL, and only those.
    if (entries == table.get_RecordCount()) return nullptr;
    const smart_ptr<BitSet> all = table.SelectAllRecords();
    const char* fault = nullptr;
    if (all) {
        all->ForEach_1_Bit([&](RecID rec) {
            if (fault != nullptr || seen->Include(rec)) return;
            field.ReadRecValue(rec, stored);
            if (!stored->get_IsNull()) fault = ". Index does not list every record of the table.\n";
        });
    }
    return fault;
}

// Whether the field keeps its values in a file of one fixed-width slot for each record slot; the
// other types keep bits, or references into files of their own.
bool HasValueSlots(VALUE_TYPE type) {
    switch (type) {
        case kTypeBoolean:
        case kTypeVarChar:
        case kTypeVarBinary:
        case kTypeBLOB:
        case kTypeText:
        case kTypePicture:
            return false;
        default:
            return true;
    }
}

}  // namespace

// A table out of its database has no files to check: that is refused, not reported as sound.
bool Table::Diagnose(I_OStream* stream, u32 verbosity) {
    CheckAttached();
    if (mStorage->get_TableKind() == kTableDerived) return true;
    String title("Table: ");
    title += mName;
    DiagnoseReporter section(stream, verbosity, 2, title);

    bool allRight = true;
    // What the last load left out of the table is a problem until its description reads whole.
    for (const String& line : mUnloadedChildren) {
        allRight = false;
        if (stream == nullptr || !section.get_IsWriting()) break;
        stream->WriteText(line.c_str(), line.length());
        stream->WriteChar('\n');
    }
    if (!allRight && stream == nullptr) {
        section.put_Result(false);
        return false;
    }
    try {
        for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) {
            if (get_FieldEx(p)->Diagnose(stream, verbosity)) continue;
            allRight = false;
            if (stream == nullptr) break;
        }
        if (allRight) allRight = CheckFieldFiles(stream, section);
        if (allRight) allRight = CheckIndexes(stream, verbosity, section);
        if (allRight) allRight = CheckLinks(stream, verbosity, section);
    } catch (const xException& e) {
        // A file too damaged to be read is reported, not thrown: that is what a diagnosis is for.
        allRight = false;
        if (stream != nullptr && section.get_IsWriting()) {
            stream->WriteText(e.what());
            stream->WriteChar('\n');
        }
    }
    section.put_Result(allRight);
    return allRight;
}

// A field's file of fixed-width values holds one value for each record slot, as the field
// grows and cuts it with the table.
bool Table::CheckFieldFiles(I_OStream* stream, const DiagnoseReporter& section) {
    const u32 slots = get_PhysicalRecordCount();
    bool allRight = true;
    for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(p);
        const smart_ptr<I_FldStorage> storage = field->get_Storage();
        const smart_ptr<I_LogicalFile> data = storage ? storage->get_DataFile() : nullptr;
        if (!data || !data->get_IsOpen() || !HasValueSlots(field->get_Type())) continue;
        const u64 width = field->get_Value()->get_StorageSize();
        if (data->get_Length() == width * slots) continue;
        allRight = false;
        if (stream == nullptr || !section.get_IsWriting()) return false;
        WriteFieldLine(*stream, *field, ". Its file holds ", u32(width != 0 ? data->get_Length() / width : 0),
                       " values for ");
        stream->WriteUNumber(slots);
        stream->WriteText(" record slots.\n");
    }
    return allRight;
}

bool Table::CheckIndexes(I_OStream* stream, u32 verbosity, const DiagnoseReporter& section) {
    const u32 records = get_RecordCount();
    const smart_ptr<BitSet> all = SelectAllRecords();
    const bool writing = stream != nullptr && section.get_IsWriting();
    bool allRight = true;
    for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(p);
        const smart_ptr<I_FldStorage> storage = field->get_Storage();
        const smart_ptr<I_Index> index = storage && field->get_Indexed() ? storage->get_Index(true) : nullptr;
        if (!index) continue;

        // An index counts its NULL records too, so it always counts every record.
        if (const u32 counted = index->get_RecordCount(); counted != records) {
            allRight = false;
            if (!writing || verbosity < kWriteIndexCounts) return false;
            WriteFieldLine(*stream, *field, ". Index record count (", counted, ") differ from field one (");
            stream->WriteUNumber(records);
            stream->WriteText(").\n");
        }
        if (const char* fault = IndexFault(*this, *field, *index)) {
            allRight = false;
            if (!writing) return false;
            stream->WriteText("Field: ");
            stream->WriteText(field->get_Name().c_str(), field->get_Name().length());
            stream->WriteText(fault);
        }

        if (verbosity < kCompareIndexRecords || records == 0) continue;
        const Range everything(true, nullptr, nullptr, true);
        const smart_ptr<BitSet> found = index->FindRange(everything, get_PhysicalRecordCount());
        const u32 held = found ? found->get_Count() : 0;
        u32 expected = records;
        if (field->get_Nullable()) {
            const smart_ptr<BitSet> values = field->FindNotNulls(all);
            expected = values ? values->get_Count() : 0;
        }
        if (held == expected) continue;
        allRight = false;
        if (!writing) return false;
        if (held < expected)
            WriteFieldLine(*stream, *field, ". Index have ", expected - held, " missing records.\n");
        else
            WriteFieldLine(*stream, *field, ". Index have ", held - expected, " phantom records.\n");
    }
    return allRight;
}

bool Table::CheckLinks(I_OStream* stream, u32 verbosity, const DiagnoseReporter& section) const {
    bool allRight = true;
    for (const smart_ptr<I_Link>& link : mLinks) {
        const I_Table* self = this;
        if (link->get_Table(kLeftSide).get() == self || link->get_Table(kRightSide).get() == self) continue;
        allRight = false;
        if (stream == nullptr || !section.get_IsWriting() || verbosity < kWriteLinks) continue;
        stream->WriteText("Link ");
        stream->WriteText(link->get_Name().c_str(), link->get_Name().length());
        stream->WriteText(" registered to this table but should not.");
        stream->WriteChar('\n');
    }
    return allRight;
}

}  // namespace kor
