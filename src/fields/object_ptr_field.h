#pragma once

#include "fields/field_imp.h"
#include "links/link_imp.h"

namespace kor {

class I_Index;

// The link side of an ObjectPtr field. A field and a link both have schema hooks named
// `StoreProperties` and `LoadProperties`; here the link's are sealed and handed on under names
// of their own, so that the field's hooks stay the field's.
class ObjectPtrLink_Base : public Link2Ex_Imp {
public:
    using Link2Ex_Imp::Link2Ex_Imp;

    void StoreProperties() final { StoreLinkProperties(); }
    void LoadProperties() final { LoadLinkProperties(); }

protected:
    ~ObjectPtrLink_Base() override = default;

    virtual void StoreLinkProperties() = 0;
    virtual void LoadLinkProperties() = 0;
};

// A column whose value is the RecID of a record of another table, the target, or 0 for none.
// The field is at once the link between the two tables: its pairs are its values. The target
// is the left side (1) and the table holding the field, the owner, the right side (2); owner
// record R is linked to target record T exactly when R's value is T.
//
// The field is always indexed, so the records that point to a target record are found in its
// index. The target table is borrowed: both tables hold the link, not the reverse.
//
// In the link's schema item "LeftTable" names the owner and "RightTable" the target, the
// reverse of the sides; stored items keep that order.
class KObjectPtr : public I_FldObjectPtr, public Field_Imp, public ObjectPtrLink_Base {
public:
    explicit KObjectPtr(const String& name);

    // I_FldObjectPtr
    void AttachLink() override;
    smart_ptr<I_Table> get_Target() const override;
    // Naming the present target again keeps every pointer; another target, or none, clears
    // them all. Failures reach the caller.
    void put_Target(const smart_ptr<I_Table>& target) override;
    EOnDeletion get_OnDeletion() const override { return mOnDelete; }
    // Set default is taken as set null; given through the properties or read back it is kept,
    // and acts as set null.
    void put_OnDeletion(EOnDeletion rule) override;
    RecID get_TargetRecID() const override;
    // The record must be a live record of the target; 0 never is.
    void put_TargetRecID(RecID rec) override;
    void FillFromKeys(const smart_ptr<I_Field>& keyField, const smart_ptr<I_Field>& keyValuesField) override;
    bool DiagnoseLink(I_OStream* stream, u32 verbosity) override;

    // The field.
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) override;
    // The field's properties with the update and deletion rules; not the target.
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    u16 get_FixedOnFlags() const override { return kFieldIndexed; }
    u16 get_FixedOffFlags() const override { return kFieldMethod | kFieldAutoInc | kFieldTempVolume; }
    // "Target" and "OnDeletion"; a set-default rule given so is kept.
    void ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) override;
    // Both schema parts, the field's and the link's, carry the flag together.
    void put_IsStatic(bool isStatic) override { put_VerifyOnLoad(isStatic); }
    void put_VerifyOnLoad(bool verify) override;
    using Field_Imp::get_Table;

    // I_Link
    ELinkType get_LinkType() const override { return kLinkObjectPtr; }
    void put_OnDelete(EOnDeletion rule) override { put_OnDeletion(rule); }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override;
    // The target: its records are the ones the deletion rule protects.
    smart_ptr<I_Table> get_LinkOwner() const override { return get_Target(); }
    // Only the target can be named the owner.
    void put_LinkOwner(const smart_ptr<I_Table>& owner) override;
    bool IsLinked(const RecIDPair& pair) override;
    // Points the right record at the left one, moving it from any other target record.
    void LinkRecords(const RecIDPair& pair) override;
    // Every owner record that points to target record `rec` becomes NULL.
    void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) override;
    void UnlinkRecordPair(const RecIDPair& pair) override;
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) override;
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) override;
    // The update rule has no effect on pointers.
    void UpdateLinkedRecords(RecID, const smart_ptr<I_Table>&, bool) override {}
    // Refused only for the owner's current record when its changed value names no live target
    // record.
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;
    I_ForeignPlugin* get_ForeignPlugin() override { return mLinkPlugin.get(); }

    // I_Link2
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecordPair;
    ELinkCardinality get_LeftType() const override { return kOneRecord; }
    ELinkCardinality get_RightType() const override { return get_Unique() ? kOneRecord : kManyRecords; }
    // The owner records that point to target record `left`.
    u32 CountLinkedFromLeft(RecID left) override;
    // 1 when owner record `right` points somewhere.
    u32 CountLinkedFromRight(RecID right) override;
    smart_ptr<ArraySet> FindLinkedFromLeft(RecID left) override;
    smart_ptr<ArraySet> FindLinkedFromRight(RecID right) override;
    // The owner records whose pointer is not 0.
    smart_ptr<BitSet> FindAllLinkedFromLeft() override;
    // The target records that some owner record points to.
    smart_ptr<BitSet> FindAllLinkedFromRight() override;
    // Each owner record that `link` joins to a target record points to it.
    void ConvertFromLink(const smart_ptr<I_Link>& link) override;
    // The target's records for the target; the field's index for the owner.
    smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) override;

    // Writes `value` into the field for every record of `records`, keeping the index in step.
    void FillValues(const smart_ptr<Set>& records, const smart_ptr<I_Value>& value);

protected:
    ~KObjectPtr() override;

    void StoreLinkProperties() override;
    void LoadLinkProperties() override;

private:
    // Makes `table` the target. Unless the schema is being read, the pointers of the old
    // target are cleared first: the stored ones already belong to the stored target.
    void ReplaceTarget(const smart_ptr<I_Table>& table);
    // Registers the link with the owner, the target and the database.
    void RegisterWithTables(I_TableEx& owner);
    void SaveLinkItem();

    const String& LinkName() const { return Link_Imp::get_Name(); }
    String Description() const;
    bool IsOwner(const I_Table* table) const;
    bool IsTarget(const I_Table* table) const { return table != nullptr && table == Target(); }
    I_Table* Target() const;
    smart_ptr<I_Index> Index() const;
    // A value of the field's type holding `rec`, not NULL.
    smart_ptr<I_Value> PointerValue(RecID rec) const;
    // A value that clears a pointer: NULL when the field is nullable, else 0.
    smart_ptr<I_Value> ClearedValue() const;
    // The value that clears many pointers at once: 0, but in a unique field, where a second 0
    // would be refused, the cleared value.
    smart_ptr<I_Value> ZeroPointer() const;
    RecID ReadPointer(RecID rec);
    // The owner records pointing to `rec`, or null when none does.
    smart_ptr<ArraySet> RecordsPointingTo(RecID rec);
    // Whether a record other than target record `rec` itself points to it: only such a pointer
    // holds the record back under the restrict rule.
    bool PointedToByOthers(RecID rec);
    // Throws `xLinkError` 0x81510 when a clearing rule would act on this NOT NULL pointer.
    void RefuseSetNullOnNotNull(bool pointedTo) const;
    bool get_CanWriteLinkItem() const;

    I_TableEx* mTarget = nullptr;
    smart_ptr<I_ForeignPlugin> mLinkPlugin;
};

}  // namespace kor
