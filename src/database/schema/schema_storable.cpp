#include "database/schema/schema_storable.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

// Raises a flag for a scope and puts its earlier value back when the scope ends, also by an
// exception.
class FlagRestorer {
public:
    explicit FlagRestorer(bool& flag) : mFlag(flag), mSaved(flag) { mFlag = true; }
    ~FlagRestorer() { mFlag = mSaved; }
    FlagRestorer(const FlagRestorer&) = delete;
    FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
    bool& mFlag;
    bool mSaved;
};

}  // namespace

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* owner, SchemaKind kind)
    : mSchema(owner ? owner->get_Schema() : nullptr),
      mOwner(owner),
      mStatic(owner ? owner->get_IsStatic() : true),
      mKind(kind) {}

void I_SchemaStorable_Impl::put_Owner(I_SchemaStorable* owner) {
    mOwner = owner;
    if (owner) mSchema = owner->get_Schema();
}

bool I_SchemaStorable_Impl::get_IsLoading() const { return mOwner ? mOwner->get_IsLoading() : mLoading; }

void I_SchemaStorable_Impl::put_IsLoading(bool loading) {
    if (mOwner)
        mOwner->put_IsLoading(loading);
    else
        mLoading = loading;
}

smart_ptr<I_SchemaStorable> I_SchemaStorable_Impl::CreateChild(SchemaKind, u32) { return nullptr; }

void I_SchemaStorable_Impl::DropUnloadedChild(SchemaKind, u32, const smart_ptr<I_SchemaStorable>&) {}

void I_SchemaStorable_Impl::Save(bool flush) {
    if (!mSchema || mUnstored) return;
    // An object that a read-only schema cannot keep would live until the close and be gone after.
    if (mSchema->get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
    if (mItemRecID == 0) mSchema->AddItem(this);
    StoreProperties();
    StoreChildren();
    if (flush) mSchema->Flush();
}

void I_SchemaStorable_Impl::Load() {
    if (!mSchema || mUnstored) return;
    // The object's own flag, which an object with an owner does not otherwise report.
    const FlagRestorer loading(mLoading);
    LoadProperties();
    LoadChildren();
    FinishLoad();
}

u32 I_SchemaStorable_Impl::LoadChildrenOfKind(SchemaKind kind) {
    if (!mSchema) return 0;
    const smart_ptr<BitSet> rows = mSchema->FindItems(mItemRecID, kind);
    if (!rows) return 0;
    rows->ForEach_1_Bit([&](RecID rec) {
        smart_ptr<I_SchemaStorable> child;
        try {
            child = CreateChild(kind, rec);
            if (child) {
                child->put_Owner(this);
                child->put_ItemRecID(rec);
                child->Load();
            }
        } catch (const xException& e) {
            LogWarning("Exception catched during read of system tables. It is recommended to Clone the database.\n",
                       e.get_ErrorString().c_str(), true);
            DropUnloadedChild(kind, rec, child);
        }
    });
    return rows->get_Count();
}

}  // namespace kor
