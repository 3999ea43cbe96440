#pragma once

#include "kor/schema.h"

namespace kor {

// The schema part that every stored object carries. Counting and `QueryInterface` belong to
// the carrying object; the hooks do nothing here and the carrying classes fill what they need.
class I_SchemaStorable_Impl : public I_SchemaStorable {
public:
    // The schema and the static-definition flag come from `owner`; an object without owner
    // counts as defined in code until its database clears the flag.
    I_SchemaStorable_Impl(I_SchemaStorable* owner, SchemaKind kind);

    SchemaKind get_SchemaKind() const override { return mKind; }
    u32 get_ItemRecID() const override { return mItemRecID; }
    void put_ItemRecID(u32 rec) override { mItemRecID = rec; }
    I_SchemaStorable* get_Owner() const override { return mOwner; }
    void put_Owner(I_SchemaStorable* owner) override;
    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    void put_Schema(const smart_ptr<I_Schema>& schema) override { mSchema = schema; }
    bool get_IsUnstored() const override { return mUnstored; }
    void put_IsUnstored(bool unstored) override { mUnstored = unstored; }
    bool get_IsLoading() const override;
    void put_IsLoading(bool loading) override;
    bool get_IsStatic() const override { return mStatic; }
    void put_IsStatic(bool isStatic) override { mStatic = isStatic; }

    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) override;
    void Save(bool flush) override;
    void Load() override;

    void StoreProperties() override {}
    void StoreChildren() override {}
    void LoadProperties() override {}
    void LoadChildren() override {}
    void FinishLoad() override {}

    // Loads every child of `kind` kept under this object's row, in row order. A child that
    // fails with an `xException` is logged, handed to `DropUnloadedChild` and skipped.
    // Answers the number of rows found.
    u32 LoadChildrenOfKind(SchemaKind kind);

    // A child of `kind` in row `rec` failed to be made or to load; `child` is null when it
    // was not made. An owner that keeps its children in lists takes it out of them again and
    // keeps its ID counter above the ID stored in the row, so that no new object takes over
    // the child's files. Here it does nothing.
    virtual void DropUnloadedChild(SchemaKind kind, u32 rec, const smart_ptr<I_SchemaStorable>& child);

protected:
    ~I_SchemaStorable_Impl() override = default;

    // Whether single-property writes may go to the schema now.
    bool get_CanWriteProperty() const { return mSchema && !mUnstored; }

private:
    smart_ptr<I_Schema> mSchema;
    I_SchemaStorable* mOwner;
    bool mStatic;
    bool mUnstored = false;
    SchemaKind mKind;
    bool mLoading = false;
    u32 mItemRecID = 0;
};

}  // namespace kor
