#include "links/conversion/link_conversion.h"

#include "kor/field.h"
#include "links/conversion/conversion_support.h"
#include "links/conversion/partner_values.h"
#include "table/record_fields.h"

namespace kor {

using namespace link_conversion;

namespace {

String Number(u32 value) {
    String text;
    text.addUInt(value);
    return text;
}

// A target whose right side is one takes one right partner per left record. The pairs come
// left record by left record, so a second partner follows the first: it refuses the whole
// conversion (0x81519) before anything is written, rather than halfway.
class SecondPartnerCheck {
public:
    explicit SecondPartnerCheck(const smart_ptr<I_Link>& target)
        : mTarget(target), mOneRight(RightType(target) == kOneRecord) {}
    bool get_IsNeeded() const { return mOneRight; }
    void Visit(RecID leftRec) {
        if (mOneRight && leftRec == mPrevious)
            throw xLinkError(err::kSecondPartnerRefused, mTarget->get_Name(), Number(leftRec));
        mPrevious = leftRec;
    }

private:
    const smart_ptr<I_Link>& mTarget;
    bool mOneRight;
    RecID mPrevious = 0;
};

// The left partner of each right record of the source, for a target that keeps its pairs
// as values of a field of the right table.
void GatherLeftPartners(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target, PartnerValues& partners) {
    SecondPartnerCheck check(target);
    ForEachPair(source, source->get_Table(kLeftSide), source->get_Table(kRightSide), false,
                [&](RecID leftRec, RecID rightRec) {
                    check.Visit(leftRec);
                    partners.Set(rightRec, leftRec);
                });
}

smart_ptr<I_FieldEx> FieldExOf(const smart_ptr<I_Field>& field, const char* operation) {
    smart_ptr<I_FieldEx> found = field ? query_interface<I_FieldEx>(field) : nullptr;
    if (!found) throw xInternalError(err::kNullArgument, operation);
    return found;
}

// The key field's index follows its new values. Switching the index off and on again builds
// it anew, but an index that a unique or key constraint keeps survives the switch and is built
// again here.
void ReplaceKeysByRecIDs(I_FieldEx& key, I_FieldEx& recID) {
    key.put_Indexed(false);
    const bool kept = key.get_Indexed();
    CopyFieldValues(key, recID);
    key.put_Indexed(true);
    if (kept) key.Reindex();
}

// The target held no pair, so no pointer value named a key. Once the keys are RecIDs, a value
// left in a record that the source links to nothing may name one, and the link would gain a
// pair that the source lacks: such a value goes. Other values stay. A unique field that takes
// no NULL cannot hold two 0s: then nothing is written (0x23503).
void ClearValuesNamingNewKeys(I_FieldEx& pointer, I_Table& keyTable, PartnerValues& partners) {
    const smart_ptr<BitSet> valued = pointer.FindNotNulls(nullptr);
    if (!valued) return;
    const smart_ptr<I_Value> value = pointer.get_Value()->Clone(false);
    const i64 last = keyTable.get_PhysicalRecordCount();
    u32 cleared = 0;
    u32 zeros = 0;
    valued->ForEach_1_Bit([&](RecID rec) {
        if (partners.Has(rec)) return;
        pointer.ReadRecValue(rec, value);
        const i64 named = value->get_LLong();
        if (named >= 1 && named <= last && keyTable.IsRecordExists(RecID(named))) {
            partners.Clear(rec);
            ++cleared;
        } else if (named == 0) {
            ++zeros;
        }
    });
    if (cleared != 0 && cleared + zeros > 1 && pointer.get_Unique() && !pointer.get_Nullable()) {
        const smart_ptr<I_Table> table = pointer.get_Table();
        throw xConstraintError(err::kUniqueViolated, table ? table->get_Name() : String(), pointer.get_Name());
    }
}

}  // namespace

void CheckLinkConversion(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& targetGiven) {
    const smart_ptr<I_Link> source = Required(sourceGiven, "CheckLinkConversion");
    const smart_ptr<I_Link> target = Required(targetGiven, "CheckLinkConversion");
    const String& sourceName = source->get_Name();
    const String& targetName = target->get_Name();
    if (Same(source, target)) throw xLinkError(err::kLinkConvertedIntoItself, sourceName, targetName);
    if (LeftType(source) != kOneRecord) throw xLinkError(err::kSourceLeftSideMany, sourceName, targetName);
    const smart_ptr<I_Table> left = target->get_Table(kLeftSide);
    const smart_ptr<I_Table> right = target->get_Table(kRightSide);
    if (!Same(source->get_Table(kLeftSide), left) || !Same(source->get_Table(kRightSide), right))
        throw xLinkError(err::kLinkTablesMismatch, sourceName, targetName);
    if (HoldsPairs(target, left, right)) throw xLinkError(err::kTargetLinkNotEmpty, sourceName, targetName);
}

void ConvertBinaryLink(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& targetGiven) {
    const smart_ptr<I_Link> source = Required(sourceGiven, "ConvertBinaryLink");
    const smart_ptr<I_Link> target = Required(targetGiven, "ConvertBinaryLink");
    const smart_ptr<I_Table> left = source->get_Table(kLeftSide);
    const smart_ptr<I_Table> right = source->get_Table(kRightSide);
    SecondPartnerCheck check(target);
    if (check.get_IsNeeded())
        ForEachPair(source, left, right, false, [&](RecID leftRec, RecID) { check.Visit(leftRec); });
    ForEachPair(source, left, right, false, [&](RecID leftRec, RecID rightRec) {
        target->LinkRecords(RecIDPair{leftRec, rightRec});
    });
}

void ConvertObjectPtrLink(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& targetGiven) {
    const smart_ptr<I_Link> source = Required(sourceGiven, "ConvertObjectPtrLink");
    const smart_ptr<I_Link> target = Required(targetGiven, "ConvertObjectPtrLink");
    const smart_ptr<I_FieldEx> pointer = query_interface<I_FieldEx>(target);
    const smart_ptr<I_Table> right = source->get_Table(kRightSide);
    if (!pointer || !right) throw xInternalError(err::kInvalidParameter, "ConvertObjectPtrLink");
    PartnerValues partners(*right);
    GatherLeftPartners(source, target, partners);
    partners.WriteInto(pointer);
}

void ConvertValuesLink(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& targetGiven) {
    const smart_ptr<I_Link> source = Required(sourceGiven, "ConvertValuesLink");
    const smart_ptr<I_Link> target = Required(targetGiven, "ConvertValuesLink");
    const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(target);
    const smart_ptr<I_Table> left = source->get_Table(kLeftSide);
    const smart_ptr<I_Table> right = source->get_Table(kRightSide);
    if (!values || !left || !right) throw xInternalError(err::kInvalidParameter, "ConvertValuesLink");
    // Only one pair of fields can take the RecIDs: the other pairs would link nothing.
    if (values->get_FieldCount() != 1)
        throw xFeatureError(err::kFeatureNotSupported, String("Convert into a link on several fields"),
                            target->get_Name());
    const smart_ptr<I_FieldEx> key = FieldExOf(values->get_KeyField(1), "ConvertValuesLink");
    const smart_ptr<I_FieldEx> pointer = FieldExOf(values->get_PtrField(1), "ConvertValuesLink");
    const smart_ptr<I_FieldEx> recID = FieldExOf(left->get_Field(String("RecID")), "ConvertValuesLink");
    const bool keyIsRecID = key.get() == recID.get();
    if (key->get_IsMethod() && !keyIsRecID)
        throw xLinkError(err::kCalculatedKeyField, source->get_Name(), target->get_Name());
    if (pointer->get_IsMethod()) throw xLinkError(err::kCalculatedPointerField, source->get_Name(), target->get_Name());

    PartnerValues partners(*right);
    GatherLeftPartners(source, target, partners);
    if (!keyIsRecID) {
        ClearValuesNamingNewKeys(*pointer, *left, partners);
        ReplaceKeysByRecIDs(*key, *recID);
    }
    partners.WriteInto(pointer);
}

void ThrowConvertRdbToRdb(const smart_ptr<I_Link>&, const smart_ptr<I_Link>&) {
    throw xFeatureError(err::kFeatureNotSupported, String("Convert RDB to RDB"));
}

}  // namespace kor
