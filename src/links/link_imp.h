#pragma once

#include "database/schema/schema_storable.h"
#include "kor/link.h"

namespace kor {

class Link_Imp;

// The schema part of a link. It is a member of the link rather than a base, so that the
// ObjectPtr field, which is a field and a link at once, carries one schema base only: its
// field's. Callers reach it through `QueryInterface(I_SchemaStorable::kIID)`; counting and
// `QueryInterface` are the link's, and so are its property hooks.
//
// It starts without an owner, so its storable flag starts set; two-table links lower it to
// that of their tables when they are made.
class LinkSchemaPart final : public I_SchemaStorable_Impl {
public:
    explicit LinkSchemaPart(Link_Imp& link);
    ~LinkSchemaPart() override = default;
    LinkSchemaPart(const LinkSchemaPart&) = delete;
    LinkSchemaPart& operator=(const LinkSchemaPart&) = delete;

    u32 AddRef() const noexcept override;
    u32 Release() const noexcept override;
    void* QueryInterface(InterfaceID iid) noexcept override;

    void StoreProperties() override;
    void LoadProperties() override;
    // Goes through the link, whose kind may carry the flag on another schema part as well.
    void put_IsStatic(bool isStatic) override;
    // The flag of this part alone.
    void SetOwnStatic(bool isStatic) { I_SchemaStorable_Impl::put_IsStatic(isStatic); }

    using I_SchemaStorable_Impl::get_CanWriteProperty;

private:
    Link_Imp& mLink;
};

// What every link shares: its ID, name, rules, database and temporary state, its schema item
// and the trivial storage operations of a link that keeps no files. Counting, `QueryInterface`
// and the link's tables belong to the concrete kinds.
//
// The database is borrowed: the database owns its links, so a counted reference would make a
// cycle. The rules are kept as given; the factories check them.
class Link_Imp : public virtual I_Link {
public:
    Link_Imp(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, EOnDeletion onDelete,
             EOnUpdate onUpdate, bool temporary);
    Link_Imp(const Link_Imp&) = delete;
    Link_Imp& operator=(const Link_Imp&) = delete;

    // I_Storage: a link keeps no files of its own unless its kind says otherwise.
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    u64 get_Size() const override { return get_StorageSize(); }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    u32 get_LinkID() const override { return mID; }
    smart_ptr<I_DatabaseEx> get_Database() const override;
    bool get_StorableFlag() const override { return mSchemaPart.get_IsStatic(); }
    bool get_IsTemporary() const override { return mTemporary; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    EOnDeletion get_OnDelete() const override { return mOnDelete; }
    void put_OnDelete(EOnDeletion rule) override;
    EOnUpdate get_OnUpdate() const override { return mOnUpdate; }
    void put_OnUpdate(EOnUpdate rule) override;

    void FlushWithTables(bool) override {}
    void MaintainA() override {}
    void MaintainB() override {}
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    void Refresh() override {}
    u64 get_StorageSize() const override { return 0; }
    void StoreProperties() override;
    void LoadProperties() override;

    // The verify-on-load flag of the link's schema part: a stored link read back while it is
    // set must match what was defined in code.
    virtual void put_VerifyOnLoad(bool verify) { mSchemaPart.SetOwnStatic(verify); }

    LinkSchemaPart& get_SchemaPart() noexcept { return mSchemaPart; }
    const LinkSchemaPart& get_SchemaPart() const noexcept { return mSchemaPart; }

protected:
    ~Link_Imp() override = default;

    // The schema part for its interface id, else null: the concrete kinds answer it after
    // their own interfaces.
    void* QuerySchemaPart(InterfaceID iid) noexcept;
    // The stored owner, tables and rules of a two-table link, read back, must be this link's.
    void VerifyStoredLink();
    // Writes one number of the link's item, when the link is stored and may write now.
    void WriteNumber(SchemaKind kind, u32 value);

    EOnDeletion mOnDelete;
    EOnUpdate mOnUpdate;
    I_DatabaseEx* mDatabase;
    bool mTemporary;
    String mName;
    u32 mID;

private:
    LinkSchemaPart mSchemaPart;
};

// A link between exactly two tables, the left (side 1) and the right (side 2). The searches
// between two tables turn the pair of tables into a direction and ask the one-sided search
// that answers it.
class Link2Ex_Imp : public Link_Imp, public virtual I_Link2 {
public:
    using Link_Imp::Link_Imp;

    u16 get_TableCount() const override { return 2; }
    bool IsBetween(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const override;

    u32 CountLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                    bool fromRight) override;
    smart_ptr<ArraySet> FindLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                   bool fromRight) override;
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                              const smart_ptr<I_Table>& second, bool fromRight) override;
    smart_ptr<BitSet> FindAllLinked(const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                    bool fromRight) override;
    smart_ptr<BitSet> FindLinkedForSet(const smart_ptr<Set>& records, const smart_ptr<I_Table>& first,
                                       const smart_ptr<I_Table>& second, bool fromRight) override;

    using I_Link::LinkRecords;
    using I_Link::UnlinkRecordPair;
    void LinkRecords(RecID left, RecID right) override { LinkRecords(RecIDPair{left, right}); }
    void UnlinkRecordPair(RecID left, RecID right) override { UnlinkRecordPair(RecIDPair{left, right}); }

    u32 CountLinkedToLeft(RecID right) final { return CountLinkedFromRight(right); }
    u32 CountLinkedToRight(RecID left) final { return CountLinkedFromLeft(left); }
    smart_ptr<ArraySet> FindLinkedToRight(RecID left) final { return FindLinkedFromLeft(left); }
    smart_ptr<ArraySet> FindLinkedToLeft(RecID right) final { return FindLinkedFromRight(right); }
    smart_ptr<BitSet> FindAllLinkedToRight() override { return FindAllLinkedFromLeft(); }
    smart_ptr<BitSet> FindAllLinkedToLeft() override { return FindAllLinkedFromRight(); }

    ELinkDirection GetDirection(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const override;
    smart_ptr<I_Table> GetOtherTable(const smart_ptr<I_Table>& table) const override;

    // Only binary links are made out of two others.
    void ConvertFromLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) override;
    // Each pair of this link gets a new record of the middle table that `a` and `b` lead
    // into, linked to the pair's records (links/conversion/link_conversion.h).
    void SplitToLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) override;

    // No iterator: joins walk such a link record by record.
    smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) override;

protected:
    ~Link2Ex_Imp() override = default;

private:
    // `FindLinked` without its guard against running out of memory, for searches that ask it
    // once for each record.
    smart_ptr<ArraySet> LinkedOf(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                 bool fromRight);
};

// Counting and `QueryInterface` of a concrete link class, over its implementation `Base`:
// the listed interfaces first, then the link's schema part.
//
//   class Binary_Link_1M final : public LinkObject<Binary_Link_1M_Base, I_Link, I_Link2, I_ForeignPlugin> {};
template <class Base, class... Interfaces>
class LinkObject : public Unknown_Over<Base, Interfaces...> {
public:
    using Unknown_Over<Base, Interfaces...>::Unknown_Over;

    void* QueryInterface(InterfaceID iid) noexcept override {
        if (void* found = Unknown_Over<Base, Interfaces...>::QueryInterface(iid)) return found;
        return this->QuerySchemaPart(iid);
    }

protected:
    ~LinkObject() override = default;
};

}  // namespace kor
