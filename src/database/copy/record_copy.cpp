#include "database/copy/copy_steps.h"
#include "database/copy/structure_copy.h"
#include "database/copy/tmp_link_fields.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// The pointer field gets a temporary pointer field of its own, unless it has one already (a
// field that two links read).
void GiveTmpPtrField(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& tmpKey,
                     smart_ptr<I_FieldEx> (*make)(const smart_ptr<I_FieldEx>&, const smart_ptr<I_FieldEx>&)) {
    if (pointer->get_TmpPartner().get_IsSet()) return;
    if (const smart_ptr<I_FieldEx> tmpPtr = make(pointer, tmpKey))
        pointer->put_TmpPartner(TmpPartner::Field(tmpPtr.get()));
}

smart_ptr<I_FieldEx> MakeForObjectPtr(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>&) {
    return MakeTmpFieldsForObjectPtr(pointer);
}

// While records are copied into a table, its indexes that allow duplicates rest, to be built
// once at the end, and the source's mark is raised.
class RecordCopyScope {
public:
    RecordCopyScope(I_TableEx& source, I_Table& target) : mSource(source), mTarget(target) {
        mTarget.put_IndexMaintenance(false);
        mSource.put_Mark(true);
    }
    ~RecordCopyScope() {
        mSource.put_Mark(false);
        if (mDone) return;
        try {
            mTarget.put_IndexMaintenance(true);
        } catch (...) {
            // The copy is failing already and reports its own error; the index is built
            // again when it is next needed.
        }
    }
    void Finish() {
        mDone = true;
        mTarget.put_IndexMaintenance(true);
    }

private:
    I_TableEx& mSource;
    I_Table& mTarget;
    bool mDone = false;
};

void CopyTableRecords(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target) {
    RecordCopyScope scope(*source, *target);
    const smart_ptr<FieldExList> fields = MatchCopiedFields(source, target);
    const smart_ptr<I_Table> from(source.get());
    source->FirstRecord();
    for (u32 left = source->get_RecordCount(); left > 0; --left) {
        target->SetBlank(kKeepOldValue);
        CopyTableFields(from, *fields);
        target->AddRecord();
        source->NextRecord();
    }
    scope.Finish();
}

}  // namespace

void MakeTmpLinkFields(const I_DatabaseEx& source, const I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = source.get_LinkAt(i);
        if (!link || link->get_IsTemporary()) continue;
        switch (link->get_LinkType()) {
            case kLinkBinary:
                GetOrCreateTmpKeyField(CopiedTable(target, link->get_Table(kLeftSide)));
                GetOrCreateTmpKeyField(CopiedTable(target, link->get_Table(kRightSide)));
                break;
            case kLinkObjectPtr:
                if (const smart_ptr<I_Field> field = query_interface<I_Field>(link))
                    GiveTmpPtrField(CopiedField(target, field), nullptr, &MakeForObjectPtr);
                break;
            case kLinkOnValues:
                if (const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(link)) {
                    for (u16 pair = 1, pairs = values->get_FieldCount(); pair <= pairs; ++pair) {
                        const smart_ptr<I_FieldEx> key = CopiedField(target, values->get_KeyField(pair));
                        if (!key->get_AutoInc()) continue;
                        GiveTmpPtrField(CopiedField(target, values->get_PtrField(pair)),
                                        GetOrCreateTmpKeyField(key->get_Table()), &CreateTmpPtrField);
                    }
                }
                break;
        }
    }
}

void CopyRecords(const I_DatabaseEx& source, const I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TableCount(); i <= n; ++i) {
        const smart_ptr<I_TableEx> table = source.get_UserTableAt(i);
        if (table->get_RecordCount() == 0) continue;
        const smart_ptr<I_TableEx> copy = CopiedTable(target, table);
        CopyTableRecords(table, copy);
        copy->Flush();
    }
}

void FillObjectPtrFields(const I_DatabaseEx& source, const I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TableCount(); i <= n; ++i) {
        const smart_ptr<I_TableEx> table = source.get_UserTableAt(i);
        const smart_ptr<I_TableEx> copy = CopiedTable(target, table);
        if (copy->get_RecordCount() == 0) continue;
        for (u16 p = 1, fields = table->get_FieldCount(); p <= fields; ++p) {
            const smart_ptr<I_FieldEx> field = copy->get_FieldEx(p);
            if (I_FieldEx* partner = field->get_TmpPartner().get_Field())
                FillObjectPtrField(field, smart_ptr<I_FieldEx>(partner));
        }
    }
}

void RelinkBinaryLinks(const I_DatabaseEx& source, const I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = source.get_LinkAt(i);
        if (!link || link->get_IsTemporary() || link->get_LinkType() != kLinkBinary) continue;
        const smart_ptr<I_Link2> from = query_interface<I_Link2>(link);
        const smart_ptr<I_Link2> to = query_interface<I_Link2>(target.get_Link(link->get_Name()));
        if (!from || !to) throw xInternalError(err::kInvalidParameter, "RelinkBinaryLinks", link->get_Name());
        const smart_ptr<I_FieldEx> leftKey = FindTmpKeyField(CopiedTable(target, link->get_Table(kLeftSide)));
        const smart_ptr<I_FieldEx> rightKey = FindTmpKeyField(CopiedTable(target, link->get_Table(kRightSide)));
        // Unique keys are indexed: each pair costs two searches.
        leftKey->put_Unique(true);
        rightKey->put_Unique(true);
        const smart_ptr<BitSet> lefts = from->FindAllLinkedFromRight();
        if (!lefts) continue;
        lefts->ForEach_1_Bit([&](RecID left) {
            const smart_ptr<ArraySet> rights = from->FindLinkedFromLeft(left);
            if (!rights) return;
            for (const RecID right : *rights) {
                RecID newLeft = left;
                RecID newRight = right;
                ProcessLinkTmpFields(leftKey, rightKey, newLeft, newRight);
                to->LinkRecords(newLeft, newRight);
            }
        });
        target.get_Link(link->get_Name())->Flush();
    }
}

void DropTemporaryFields(const I_DatabaseEx& source, const I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TableCount(); i <= n; ++i) {
        const u16 kept = source.get_UserTableAt(i)->get_FieldCount();
        const smart_ptr<I_TableEx> copy = target.get_UserTableAt(i);
        for (u16 p = 1, fields = copy->get_FieldCount(); p <= fields; ++p)
            copy->get_FieldEx(p)->put_TmpPartner(TmpPartner());
        while (copy->get_FieldCount() > kept) copy->DropField(copy->get_Field(u16(kept + 1)));
    }
}

smart_ptr<FieldExList> MatchCopiedFields(const smart_ptr<I_Table>& source, const smart_ptr<I_Table>& target) {
    const smart_ptr<I_TableEx> to = query_interface<I_TableEx>(target);
    if (!source || !to) throw xInternalError(err::kNullArgument, "MatchCopiedFields");
    const u16 count = source->get_FieldCount();
    smart_ptr<FieldExList> fields = make_counted<FieldExList>(count + 1u);
    for (u16 p = 1; p <= count; ++p) {
        smart_ptr<I_FieldEx> field = to->get_FieldEx(p);
        if (I_FieldEx* partner = field->get_TmpPartner().get_Field()) field = smart_ptr<I_FieldEx>(partner);
        fields->AddItem(field);
    }
    if (smart_ptr<I_FieldEx> key = FindTmpKeyField(target)) fields->AddItem(key);
    return fields;
}

void CopyTableFields(const smart_ptr<I_Table>& source, const FieldExList& fields) {
    const u32 count = fields.get_Count();
    for (u32 j = 1; j <= count; ++j) {
        const smart_ptr<I_FieldEx>& field = fields.get_Item(j);
        if (field->get_IsMethod()) continue;
        if (field->get_TmpPartner().get_Kind() == TmpPartner::kTmpKeyField) {
            const smart_ptr<I_Value> value = field->get_ValueForChange(kKeepOldValue);
            value->put_IsNull(false);
            value->put_ULong(source->get_RecID());
            continue;
        }
        CopyFieldValue(source->get_Field(u16(j)), field);
    }
}

void CopyFieldValue(const smart_ptr<I_Field>& source, const smart_ptr<I_FieldEx>& target) {
    target->CopyValueFrom(source);
}

}  // namespace kor
