#pragma once

#include <memory>

#include "kor/schema.h"
#include "kshared/base/arrays.h"
#include "kshared/text/text_services.h"

namespace kor {

// A setting that an object either owns, and deletes when it replaces it or dies, or
// borrows from an ancestor.
template <class T>
class OwnedOrBorrowed {
public:
    OwnedOrBorrowed() = default;
    OwnedOrBorrowed(const OwnedOrBorrowed&) = delete;
    OwnedOrBorrowed& operator=(const OwnedOrBorrowed&) = delete;
    ~OwnedOrBorrowed() { Reset(); }

    T* get() const noexcept { return mPtr; }
    bool get_IsOwned() const noexcept { return mOwned; }

    // Each answers the object this one owned before, for the caller to keep until no
    // descendant borrows it any more.
    [[nodiscard]] std::unique_ptr<T> Own(std::unique_ptr<T> value) noexcept {
        std::unique_ptr<T> old = Release();
        mPtr = value.release();
        mOwned = mPtr != nullptr;
        return old;
    }
    [[nodiscard]] std::unique_ptr<T> Borrow(T* value) noexcept {
        std::unique_ptr<T> old = value == mPtr ? nullptr : Release();
        mPtr = value;
        return old;
    }
    [[nodiscard]] std::unique_ptr<T> Release() noexcept {
        std::unique_ptr<T> old(mOwned ? mPtr : nullptr);
        mPtr = nullptr;
        mOwned = false;
        return old;
    }
    void Reset() noexcept { (void)Release(); }

private:
    T* mPtr = nullptr;
    bool mOwned = false;
};

// The children of a settings object, borrowed: a child leaves the list when it goes. Shared
// by two objects when one is made from the other.
class LocalizableChildren final : public Unknown_Imp<I_Unknown>, public ArrayOfPtrs<I_Localizable> {
public:
    LocalizableChildren() : ArrayOfPtrs<I_Localizable>(Ownership::kBorrows) {}
};

// The locale settings of a database, table or string field: a locale with its collator, a
// storage encoding and an input/output encoding. Each is the object's own or inherited
// from its parent (database -> table -> field); a change reaches every descendant that
// inherits it. Counting and `QueryInterface` come from the final class.
//
// An object that answers `I_SchemaStorable` keeps its own settings in its schema row and
// writes each change there at once:
//
//   LocaleName          the own locale's id; empty when inherited
//   StorageEncoding     the storage encoding, "UTF-16" for none
//   collation a (0-7)   the value of ICU's attribute a while the collator is the object's
//                       own; empty when inherited
class Localizable_Imp : public I_Localizable {
public:
    enum class DefaultLocale { kNone, kOwn };
    enum class ChildList { kWith, kWithout };

    static constexpr i32 kCollationAttributeCount = 8;

    explicit Localizable_Imp(DefaultLocale locale = DefaultLocale::kOwn, ChildList children = ChildList::kWith);
    ~Localizable_Imp() override;
    Localizable_Imp(const Localizable_Imp&) = delete;
    Localizable_Imp& operator=(const Localizable_Imp&) = delete;

    smart_ptr<I_Localizable> get_Parent() const override { return mParent; }
    void put_Parent(I_Localizable* parent, bool dropOwnSettings) override;

    const char* get_LocaleName() const override;
    // A name whose language, or country, no locale has is refused with 0x22023; an empty name
    // inherits the parent's locale again.
    void put_LocaleName(const String& name) override;
    void put_LocaleName(const char* name) override;
    i32 get_CollationAttribute(i32 attribute) const override;
    void put_CollationAttribute(i32 attribute, i32 value) override;
    const String& get_IOEncoding() const override;
    void put_IOEncoding(const String& name) override;
    void put_IOEncoding(const char* name) override;
    const String& get_StorageEncoding() const override;
    void put_StorageEncoding(const String& name) override;
    void put_StorageEncoding(const char* name) override;

    bool get_HasOwnSettings() const override;
    bool get_HasOwnLocale() const override { return mLocale.get_IsOwned(); }
    bool get_HasOwnCollationAttributes() const override;
    bool get_IsCollationAttributeOwn(i32 attribute) const override;
    bool get_HasOwnStorageEncoding() const override { return mStorageOwned; }
    bool get_HasOwnIOEncoding() const override { return mIOOwned; }

    I_Locale* get_Locale() const override { return mLocale.get(); }
    I_Collator* get_Collator() const override { return mCollator.get(); }
    I_Converter* get_StorageConverter() const override { return mStorageConverter.get(); }
    I_Converter* get_IOConverter() const override { return mIOConverter.get(); }

    UChar* ConvertToUnicode(const char* source, i32 length, UChar* destination, i32 capacity,
                            I_Converter* converter) const override;
    char* ConvertFromUnicode(const UChar* source, i32 length, char* destination, i32 capacity,
                             I_Converter* converter) const override;

    void AddChild(I_Localizable* child) override;
    void RemoveChild(I_Localizable* child) override;

    // Reads the object's own settings back from its schema row; absent ones are inherited.
    void LoadSettings();
    // Writes the object's own settings to its schema row.
    void SaveSettings();
    // Takes the parent, the children and the settings of `other`, as an object made again
    // from another does: what `other` inherits is inherited, what it owns is made anew.
    void CopyFrom(const Localizable_Imp& other);
    // Leaves the parent as `put_Parent`(null, `dropOwnSettings`) does, for an object that
    // outlives its parent: the borrowed settings are replaced down the tree, but no hook runs,
    // so nothing is recompiled, reindexed or recoded for a change that no record will see.
    void LeaveParentQuietly(bool dropOwnSettings);

protected:
    // Makes `converter` the object's own input/output converter.
    void OwnIOConverter(std::unique_ptr<I_Converter> converter);

    // Told after the setting changed, on this object and on every descendant that inherits it.
    virtual void LocaleChanged() {}
    virtual void CollationChanged() {}
    virtual void StorageEncodingChanged() {}

private:
    // A name read back from the schema is taken as it was stored.
    void ChangeLocale(const char* name);
    I_SchemaStorable* get_SchemaPart();
    // The schema part when a change must be written now, else null.
    I_SchemaStorable* get_WritableSchemaPart();
    void StoreLocale(I_SchemaStorable* part);
    void StoreCollation(I_SchemaStorable* part);
    void StoreStorageEncoding(I_SchemaStorable* part);
    // Whether hooks run for a change: not while the schema is read back.
    bool get_Notifies();
    void TakeDefaultLocale();
    void PropagateLocale(bool notify);
    void PropagateCollator(bool notify);
    void PropagateIOConverter();
    void PropagateStorageConverter(bool notify);
    void DetachChildren() noexcept;

    I_Localizable* mParent = nullptr;  // borrowed
    smart_ptr<LocalizableChildren> mChildren;
    OwnedOrBorrowed<I_Locale> mLocale;
    OwnedOrBorrowed<I_Collator> mCollator;
    OwnedOrBorrowed<I_Converter> mStorageConverter;  // null: UTF-16 without conversion
    OwnedOrBorrowed<I_Converter> mIOConverter;       // null: UTF-16
    // The encodings can be the object's own while no converter is needed.
    bool mStorageOwned = false;
    bool mIOOwned = false;
    bool mQuiet = false;  // while `LeaveParentQuietly` runs
};

}  // namespace kor
