/*
 * Collects one partner RecID per record in memory, then writes them all into a field with a single
 * ApplyFormula run. The vector holds the partners and the bit set names the records to write;
 * PartnerFormula looks up each record's value while the task runs. FillObjectPtrValues builds on
 * this: it searches for each key value among the records of the pointer's table and writes only
 * after the last search.
 */
#include "links/conversion/partner_values.h"

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "search/formula_tasks.h"
#include "search/formulas.h"

namespace kor {

namespace {

constexpr u32 kNoLimit = 0xFFFFFFFF;

// Gives each record the partner gathered for it. It borrows the partners, which outlive the
// task's run.
class PartnerFormula final : public ModifyFormula {
public:
    explicit PartnerFormula(const std::vector<RecID>& partners) : mPartners(partners) {}

    bool Evaluate(RecID rec, I_Value& value) override {
        // No bounds test is needed: the task gets the records of `mRecords`, and Set lets only
        // valid slots in.
        const RecID partner = mPartners[rec];
        if (partner == 0 && value.get_IsNullable()) {
            value.put_IsNull(true);
            return true;
        }
        value.put_IsNull(false);
        value.put_ULong(partner);
        return true;
    }

private:
    const std::vector<RecID>& mPartners;
};

}  // namespace

// One entry more than there are slots lets a RecID serve as the index: 5 slots give entries 0 to
// 5, and entry 0 stays unused.
PartnerValues::PartnerValues(I_Table& table)
    : mPartners(size_t(table.get_PhysicalRecordCount()) + 1, 0),
      mRecords(make_counted<BitSet>(table.get_PhysicalRecordCount())) {}

void PartnerValues::Clear(RecID rec) { Set(rec, 0); }

void PartnerValues::Set(RecID rec, RecID partner) {
    if (rec == 0 || rec >= mPartners.size()) throw xInternalError(err::kInvalidParameter, "PartnerValues::Set");
    mPartners[rec] = partner;
    // Clear comes through here too, which is what sets a cleared record apart from an untouched
    // one.
    mRecords->Append(rec);
}

void PartnerValues::WriteInto(const smart_ptr<I_Field>& field) const {
    if (get_IsEmpty()) return;
    // The run takes the task off the task list when it ends, by an error too.
    const smart_ptr<ApplyFormula> task = new ApplyFormula(field, new PartnerFormula(mPartners), mRecords, String());
    task->Run();
}

void FillObjectPtrValues(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& key,
                         const smart_ptr<I_FieldEx>& keyValues) {
    if (!pointer || !key || !keyValues) throw xInternalError(err::kNullArgument, "FillObjectPtrValues");
    const smart_ptr<I_Table> keyTable = key->get_Table();
    const smart_ptr<I_Table> owner = pointer->get_Table();
    // `partners` is sized by `owner` and indexed by the records found in `keyValues`, so both must
    // belong to one table.
    if (!keyTable || !owner || !(keyValues->get_Table() == owner))
        throw xInternalError(err::kInvalidParameter, "FillObjectPtrValues", "needs the pointer's table for key values");

    keyValues->put_Indexed(true);
    const smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
    PartnerValues partners(*owner);
    const u32 last = keyTable->get_PhysicalRecordCount();
    for (RecID rec = 1; rec <= last; ++rec) {
        // The loop runs over physical slots, and some may hold no live record.
        if (!keyTable->IsRecordExists(rec)) continue;
        key->ReadRecValue(rec, keyValue);
        if (keyValue->get_IsNull()) continue;
        const smart_ptr<ArraySet> found = keyValues->FindValueAsArraySet(keyValue, nullptr, kNoLimit, false);
        if (!found) continue;
        // If key records 2 and 6 both match record 4, it gets 2 first and then 6.
        for (const RecID match : *found) partners.Set(match, rec);
    }
    partners.WriteInto(pointer);
    // Unique values let a key record match at most one record, so no RecID was gathered for two.
    if (keyValues->get_Unique()) pointer->put_Unique(true);
}

}  // namespace kor
