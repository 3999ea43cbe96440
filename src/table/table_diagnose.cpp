// The consistency check of one table, as one section of a diagnose report: every field checks
// itself, then each field index is compared with the table's records, then every registered
// link must have the table on one of its sides.
//
// Without a stream, or while the section is not written, each stage stops at its first
// problem: the answer is all that is wanted then.

#include "frame/diagnose_reporter.h"
#include "index/index.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/values/range.h"
#include "table/table.h"

namespace kor {

namespace {

// Verbosities from which a problem of each kind is written, and the exact index check runs.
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

}  // namespace

bool Table::Diagnose(I_OStream* stream, u32 verbosity) {
    if (!mStorage || mStorage->get_TableKind() == kTableDerived) return true;
    String title("Table: ");
    title += mName;
    DiagnoseReporter section(stream, verbosity, 2, title);

    bool allRight = true;
    for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) {
        if (get_FieldEx(p)->Diagnose(stream, verbosity)) continue;
        allRight = false;
        if (stream == nullptr) break;
    }
    if (allRight) allRight = CheckIndexes(stream, verbosity, section);
    if (allRight) allRight = CheckLinks(stream, verbosity, section);
    section.put_Result(allRight);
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
