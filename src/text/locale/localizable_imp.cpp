/*
 * Gives an object its locale, collator, storage converter and IO converter, each its own or
 * borrowed from the parent, and hands changes down the tree. A change swaps the setting, keeps the
 * replaced object in a local until the children have been walked, and ends that walk at a child
 * with its own setting. For locale, collation and storage encoding the walk also calls the Changed
 * hooks; when one refuses by throwing, the setter restores the old setting and walks again, and
 * only an accepted change is written to the schema row. LoadSettings plays that row back through
 * the same methods.
 */
#include "text/locale/localizable_imp.h"

#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/text/conversion.h"
#include "text/converter_icu.h"
#include "text/locale_icu.h"

namespace kor {

namespace {

const String& Utf16Name() {
    static const String name(u"UTF-16");
    return name;
}

// Folds ASCII letters only. Both texts must end together, so "utf-16" equals "UTF-16" but
// "UTF-16BE" does not: that name needs a converter.
bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool IsUtf16Name(const char* name) { return EqualsIgnoringCase(name, "UTF-16") || EqualsIgnoringCase(name, "UTF16"); }

bool IsEmptyName(const char* name) { return name == nullptr || *name == '\0'; }

// The name under which ICU knows the converter's encoding, whatever alias opened it.
std::string CanonicalName(const I_Converter& converter) {
    if (const auto* icu = dynamic_cast<const Converter_ICU*>(&converter)) {
        UErrorCode status = U_ZERO_ERROR;
        if (icu->get_Handle() != nullptr) {
            const char* name = ucnv_getName(icu->get_Handle(), &status);
            if (U_SUCCESS(status) && name != nullptr) return name;
        }
    }
    return converter.get_Name().toUTF8();
}

// Null stands for UTF-16 without conversion.
bool SameEncoding(const I_Converter* a, const I_Converter* b) {
    // Null equals only null, so going from unconverted UTF-16 to a "UTF-16BE" converter counts as
    // a change.
    if (a == nullptr || b == nullptr) return a == b;
    return a == b || CanonicalName(*a) == CanonicalName(*b);
}

// A converter for `name`; an encoding that ICU does not know is refused, so that no text
// is ever converted into nothing.
std::unique_ptr<I_Converter> MakeConverter(const char* name) {
    std::unique_ptr<I_Converter> converter = CreateConverter(name);
    if (!converter || converter->get_Type() < 0) throw xFeatureError(err::kFeatureNotSupported, name);
    return converter;
}

// Null for a child of another implementation. The Propagate methods pass over such a child,
// because they set private members directly.
Localizable_Imp* AsImp(I_Localizable* child) { return dynamic_cast<Localizable_Imp*>(child); }

}  // namespace

Localizable_Imp::Localizable_Imp(DefaultLocale locale, ChildList children) {
    // Without a list, AddChild does nothing and every change ends at this object.
    if (children == ChildList::kWith) mChildren = smart_ptr<LocalizableChildren>(new LocalizableChildren);
    if (locale == DefaultLocale::kOwn) TakeDefaultLocale();
}

Localizable_Imp::~Localizable_Imp() {
    // The parent forgets this object first, so that no walk from above reaches it. Then the
    // children let go of the settings that are about to be destroyed with it.
    if (mParent) mParent->RemoveChild(this);
    DetachChildren();
}

// The children lose their own settings too and fall back to defaults. An exception leaving here
// would end the program, so children of this class go quietly, without the hooks that may refuse a
// change.
void Localizable_Imp::DetachChildren() noexcept {
    if (!mChildren) return;
    // Each child leaves the list as it is detached, so walk a copy.
    const std::vector<I_Localizable*> children = mChildren->items();
    mChildren->MakeEmpty();
    for (I_Localizable* child : children) {
        if (Localizable_Imp* imp = AsImp(child))
            imp->LeaveParentQuietly(true);
        else
            child->put_Parent(nullptr, true);
    }
}

void Localizable_Imp::LeaveParentQuietly(bool dropOwnSettings) {
    // put_Parent passes the silence on to the whole subtree. The flag is cleared on both ways out,
    // or later changes would go unannounced.
    mQuiet = true;
    try {
        put_Parent(nullptr, dropOwnSettings);
    } catch (...) {
        mQuiet = false;
        throw;
    }
    mQuiet = false;
}

I_SchemaStorable* Localizable_Imp::get_SchemaPart() {
    return static_cast<I_SchemaStorable*>(QueryInterface(I_SchemaStorable::kIID));
}

// Null while the object is loading, so that settings read from its row are not written straight
// back.
I_SchemaStorable* Localizable_Imp::get_WritableSchemaPart() {
    I_SchemaStorable* part = get_SchemaPart();
    if (part == nullptr || part->get_IsLoading() || !part->get_Schema()) return nullptr;
    return part;
}

// Governs the locale and collation hooks. The storage hook does not ask here and is called during
// loading too, because the texts depend on that encoding at once.
bool Localizable_Imp::get_Notifies() {
    if (mQuiet) return false;
    const I_SchemaStorable* part = get_SchemaPart();
    return part == nullptr || !part->get_IsLoading();
}

void Localizable_Imp::TakeDefaultLocale() {
    std::unique_ptr<I_Locale> locale = CreateLocale(nullptr);
    std::unique_ptr<I_Collator> collator(locale ? locale->CreateCollator() : nullptr);
    mCollator.Reset();
    mLocale.Reset();
    (void)mCollator.Own(std::move(collator));
    (void)mLocale.Own(std::move(locale));
}

// Released settings stay in the locals until the end: the children still borrow them until the
// Propagate calls have handed down the new ones.
void Localizable_Imp::put_Parent(I_Localizable* parent, bool dropOwnSettings) {
    std::unique_ptr<I_Locale> oldLocale;
    std::unique_ptr<I_Collator> oldCollator;
    std::unique_ptr<I_Converter> oldStorage, oldIO;
    std::unique_ptr<I_Collator> ownCollatorBefore;
    I_Converter* const storageBefore = mStorageConverter.get();
    // After this nothing counts as owned, so everything below is inherited or takes its default.
    // Otherwise only borrowed settings change.
    if (dropOwnSettings) {
        oldLocale = mLocale.Release();
        oldCollator = mCollator.Release();
        oldStorage = mStorageConverter.Release();
        oldIO = mIOConverter.Release();
        mStorageOwned = false;
        mIOOwned = false;
    }
    if (mParent) mParent->RemoveChild(this);
    mParent = parent;

    if (parent) {
        parent->AddChild(this);
        // Only what is not owned is taken, so nothing is given up here.
        if (!mLocale.get_IsOwned()) (void)mLocale.Borrow(parent->get_Locale());
        if (!mCollator.get_IsOwned()) (void)mCollator.Borrow(parent->get_Collator());
        if (!mIOOwned) (void)mIOConverter.Borrow(parent->get_IOConverter());
        if (!mStorageOwned) (void)mStorageConverter.Borrow(parent->get_StorageConverter());
    } else {
        // Alone, an object keeps what it owns and has its own default for the rest.
        if (!mLocale.get_IsOwned()) {
            // The default locale brings its collator along. One that the object owned over an
            // inherited locale is replaced, and kept alive until the children have moved off it.
            std::unique_ptr<I_Locale> locale = CreateLocale(nullptr);
            ownCollatorBefore = mCollator.Own(std::unique_ptr<I_Collator>(locale ? locale->CreateCollator() : nullptr));
            (void)mLocale.Own(std::move(locale));  // the locale was borrowed
        }
        if (!mIOOwned) (void)mIOConverter.Borrow(nullptr);
        if (!mStorageOwned) (void)mStorageConverter.Borrow(nullptr);
    }
    // Compared by address: another converter object of the same encoding is announced too.
    if (mStorageConverter.get() != storageBefore && !mQuiet) StorageEncodingChanged();

    PropagateLocale(get_Notifies());
    PropagateIOConverter();
    PropagateStorageConverter(!mQuiet);
}

const char* Localizable_Imp::get_LocaleName() const { return mLocale.get() ? mLocale.get()->get_LocaleName() : ""; }

void Localizable_Imp::put_LocaleName(const String& name) { put_LocaleName(name.getBufferA()); }

// Names from callers are checked first. LoadSettings goes to ChangeLocale directly and skips this
// check.
void Localizable_Imp::put_LocaleName(const char* name) {
    if (!IsEmptyName(name)) CheckLocaleName(name);
    ChangeLocale(name);
}

void Localizable_Imp::ChangeLocale(const char* name) {
    if (mLocale.get_IsOwned() && name == mLocale.get()->get_LocaleName()) return;

    // What a refusal must restore. An owned object waits in oldLocale or oldCollator; for a
    // borrowed one the pointer is enough, as its owner keeps it.
    I_Locale* const previousLocale = mLocale.get();
    I_Collator* const previousCollator = mCollator.get();
    const bool ownedLocale = mLocale.get_IsOwned();
    const bool ownedCollator = mCollator.get_IsOwned();
    std::unique_ptr<I_Locale> oldLocale;
    std::unique_ptr<I_Collator> oldCollator;
    if (!IsEmptyName(name)) {
        std::unique_ptr<I_Locale> locale = CreateLocale(name);
        oldCollator = mCollator.Own(std::unique_ptr<I_Collator>(locale ? locale->CreateCollator() : nullptr));
        oldLocale = mLocale.Own(std::move(locale));
    } else if (mParent) {
        oldCollator = mCollator.Borrow(mParent->get_Collator());
        oldLocale = mLocale.Borrow(mParent->get_Locale());
    } else {
        std::unique_ptr<I_Locale> locale = CreateLocale(nullptr);
        oldCollator = mCollator.Own(std::unique_ptr<I_Collator>(locale ? locale->CreateCollator() : nullptr));
        oldLocale = mLocale.Own(std::move(locale));
    }

    const bool notify = get_Notifies();
    try {
        if (notify) LocaleChanged();
        PropagateLocale(notify);
    } catch (const xException&) {
        // An object that cannot take the new order (a unique index whose values it makes
        // equal) refuses it: everything goes back to the old locale. The new objects live
        // until no child borrows them.
        std::unique_ptr<I_Locale> newLocale =
            ownedLocale ? mLocale.Own(std::move(oldLocale)) : mLocale.Borrow(previousLocale);
        std::unique_ptr<I_Collator> newCollator =
            ownedCollator ? mCollator.Own(std::move(oldCollator)) : mCollator.Borrow(previousCollator);
        // The hooks run again under the old locale, so that whatever had already been reordered
        // returns to the old order.
        if (notify) LocaleChanged();
        PropagateLocale(notify);
        throw;
    }
    // Written only after every hook has accepted. The collation goes along because the change has
    // replaced the collator.
    if (I_SchemaStorable* part = get_WritableSchemaPart()) {
        StoreLocale(part);
        StoreCollation(part);
    }
}

i32 Localizable_Imp::get_CollationAttribute(i32 attribute) const {
    if (mCollator.get() == nullptr) return -1;
    TextStatus status = 0;
    return mCollator.get()->GetAttribute(attribute, status);
}

void Localizable_Imp::put_CollationAttribute(i32 attribute, i32 value) {
    I_Collator* const previousCollator = mCollator.get();
    const bool ownedCollator = mCollator.get_IsOwned();
    std::unique_ptr<I_Collator> oldCollator;
    TextStatus status = 0;
    if (value == -1 && mLocale.get_IsOwned()) {
        // The same as the parent: its value now, ICU's default without one.
        value = mParent ? mParent->get_CollationAttribute(attribute) : -1;
    } else if (!mLocale.get_IsOwned() && !mCollator.get_IsOwned() && mLocale.get() != nullptr) {
        // The first attribute of its own: a collator of its own that starts as the inherited one.
        std::unique_ptr<I_Collator> own(mLocale.get()->CreateCollator());
        // A fresh collator has the defaults of its locale, not what was set on the inherited one.
        // Without this copy, setting one attribute would silently reset the others.
        if (own && mCollator.get())
            for (i32 a = 0; a < kCollationAttributeCount; ++a)
                own->SetAttribute(a, mCollator.get()->GetAttribute(a, status), status);
        oldCollator = mCollator.Own(std::move(own));
    }
    if (mCollator.get() == nullptr) return;
    // ICU calls do nothing when handed a failed status, so each call that matters starts from 0.
    status = 0;
    const i32 before = mCollator.get()->GetAttribute(attribute, status);
    status = 0;
    mCollator.get()->SetAttribute(attribute, value, status);

    const bool notify = get_Notifies();
    try {
        if (notify) CollationChanged();
        PropagateCollator(notify);
    } catch (const xException&) {
        // As for a locale: a refused order leaves the attribute, and the collator, as they were.
        std::unique_ptr<I_Collator> newCollator;
        // A collator that was already owned was changed in place and gets its old value back. One
        // made by this call is given up, but lives in newCollator until the children borrow the
        // previous one again.
        if (ownedCollator) {
            status = 0;
            mCollator.get()->SetAttribute(attribute, before, status);
        } else {
            newCollator = mCollator.Borrow(previousCollator);
        }
        if (notify) CollationChanged();
        PropagateCollator(notify);
        throw;
    }
    if (I_SchemaStorable* part = get_WritableSchemaPart()) StoreCollation(part);
}

const String& Localizable_Imp::get_IOEncoding() const {
    return mIOConverter.get() ? mIOConverter.get()->get_Name() : Utf16Name();
}

void Localizable_Imp::put_IOEncoding(const String& name) { put_IOEncoding(name.getBufferA()); }

void Localizable_Imp::put_IOEncoding(const char* name) {
    std::unique_ptr<I_Converter> old;
    if (IsEmptyName(name)) {
        // No name: inherit again.
        old = mIOConverter.Borrow(mParent ? mParent->get_IOConverter() : nullptr);
        mIOOwned = false;
    } else {
        // UTF-16 is held as no converter at all, so mIOOwned must tell a chosen UTF-16 from an
        // inherited setting. An unknown name throws here, before anything has changed.
        std::unique_ptr<I_Converter> converter = IsUtf16Name(name) ? nullptr : MakeConverter(name);
        old = mIOConverter.Own(std::move(converter));
        mIOOwned = true;
    }
    PropagateIOConverter();
}

// A null converter makes UTF-16 the object's own choice, as put_IOEncoding does for that name.
void Localizable_Imp::OwnIOConverter(std::unique_ptr<I_Converter> converter) {
    std::unique_ptr<I_Converter> old = mIOConverter.Own(std::move(converter));
    mIOOwned = true;
    PropagateIOConverter();
}

const String& Localizable_Imp::get_StorageEncoding() const {
    return mStorageConverter.get() ? mStorageConverter.get()->get_Name() : Utf16Name();
}

void Localizable_Imp::put_StorageEncoding(const String& name) { put_StorageEncoding(name.getBufferA()); }

void Localizable_Imp::put_StorageEncoding(const char* name) {
    // Keeps the replaced converter alive, since `before` is still compared below and may have to
    // come back.
    std::unique_ptr<I_Converter> old;
    I_Converter* const before = mStorageConverter.get();
    // mStorageOwned tells whether the encoding was set here, heldBefore whether the converter
    // object belongs here. Going back needs both.
    const bool ownedBefore = mStorageOwned;
    const bool heldBefore = mStorageConverter.get_IsOwned();
    if (IsEmptyName(name)) {
        // No name: inherit again.
        old = mStorageConverter.Borrow(mParent ? mParent->get_StorageConverter() : nullptr);
        mStorageOwned = false;
    } else {
        // For "utf16" the result is no converter, but a "UTF-16BE" one when get_IsByteSwapped is
        // true. Other names are used as given.
        const char* wanted = IsUtf16Name(name) ? (get_IsByteSwapped() ? "UTF-16BE" : nullptr) : name;
        std::unique_ptr<I_Converter> converter = wanted ? MakeConverter(wanted) : nullptr;
        // The same encoding stays in force; only who owns it may change.
        if (!SameEncoding(converter.get(), before) || !mStorageConverter.get_IsOwned())
            old = mStorageConverter.Own(std::move(converter));
        mStorageOwned = true;
    }
    try {
        // This object's hook runs only when the encoding itself differs; descendants are told
        // whenever their converter object is another one.
        if (!SameEncoding(mStorageConverter.get(), before)) StorageEncodingChanged();
        PropagateStorageConverter(true);
    } catch (...) {
        // A holder of texts that cannot take the new encoding refuses it: the previous
        // converter itself comes back, which the texts and indexes of this object and of the
        // descendants not reached yet still use, and the descendants that took the new one go
        // back to it, their texts with them.
        std::unique_ptr<I_Converter> refused;
        // The refused converter must outlive the second walk, because descendants may borrow it
        // until then.
        if (mStorageConverter.get() != before)
            refused = heldBefore ? mStorageConverter.Own(std::move(old)) : mStorageConverter.Borrow(before);
        mStorageOwned = ownedBefore;
        try {
            PropagateStorageConverter(true);
        } catch (...) {
            // The refusal is the failure to pass on.
        }
        throw;
    }
    if (I_SchemaStorable* part = get_WritableSchemaPart()) StoreStorageEncoding(part);
}

// Storage and IO are asked by flag, because a chosen UTF-16 may have no converter to own.
bool Localizable_Imp::get_HasOwnSettings() const {
    return mLocale.get_IsOwned() || mCollator.get_IsOwned() || mStorageOwned || mIOOwned;
}

bool Localizable_Imp::get_HasOwnCollationAttributes() const {
    for (i32 a = 0; a < kCollationAttributeCount; ++a)
        if (get_IsCollationAttributeOwn(a)) return true;
    return false;
}

// Judged by value, not by ownership: an attribute of an own collator that equals the parent's
// counts as inherited. Without a parent each one is own.
bool Localizable_Imp::get_IsCollationAttributeOwn(i32 attribute) const {
    return mParent == nullptr || get_CollationAttribute(attribute) != mParent->get_CollationAttribute(attribute);
}

// The converter is the given one, else the object's IO converter, else the system's, else UTF-8.
// The result points behind the last unit written.
UChar* Localizable_Imp::ConvertToUnicode(const char* source, i32 length, UChar* destination, i32 capacity,
                                         I_Converter* converter) const {
    smart_ptr<I_Localizable> system;
    if (converter == nullptr) converter = mIOConverter.get();
    if (converter == nullptr && (system = GetLocalizableSys())) converter = system->get_IOConverter();
    if (converter == nullptr) converter = GetConverter_UTF8();
    if (converter == nullptr) return destination;
    TextStatus status = 0;
    const i32 written = converter->ToUnicode(destination, capacity, source, length, status);
    // A positive status is an ICU error, a negative one a mere warning. With capacity 10, 4 units
    // written give a zero at index 4 and the result destination + 4; 12 needed units give
    // destination + 10 and no terminator. Exactly 10 also end there unterminated, so callers
    // cannot tell a full buffer from a failure.
    if (status > 0 || written > capacity) return destination + capacity;
    if (written < capacity) destination[written] = 0;
    return destination + written;
}

// As ConvertToUnicode, but capacity and result count bytes, and the terminator is one zero byte.
char* Localizable_Imp::ConvertFromUnicode(const UChar* source, i32 length, char* destination, i32 capacity,
                                          I_Converter* converter) const {
    smart_ptr<I_Localizable> system;
    if (converter == nullptr) converter = mIOConverter.get();
    if (converter == nullptr && (system = GetLocalizableSys())) converter = system->get_IOConverter();
    if (converter == nullptr) converter = GetConverter_UTF8();
    if (converter == nullptr) return destination;
    TextStatus status = 0;
    const i32 written = converter->FromUnicode(destination, capacity, source, length, status);
    if (status > 0 || written > capacity) return destination + capacity;
    if (written < capacity) destination[written] = 0;
    return destination + written;
}

// Only lists the child. Settings are handed over by the child's put_Parent, which calls this.
void Localizable_Imp::AddChild(I_Localizable* child) {
    if (mChildren) mChildren->AddItem(child);
}

void Localizable_Imp::RemoveChild(I_Localizable* child) {
    if (mChildren) mChildren->RemoveItem(child);
}

void Localizable_Imp::PropagateLocale(bool notify) {
    if (!mChildren) return;
    for (I_Localizable* item : *mChildren) {
        Localizable_Imp* child = AsImp(item);
        // A child with its own locale also keeps its collator, and its subtree follows it. A child
        // that owns just a collator still takes the locale.
        if (child == nullptr || child->mLocale.get_IsOwned()) continue;
        // Both are compared before borrowing, which would make them equal. On the walk back after
        // a refusal, children not reached before still match and are not told.
        const bool localeChanged = child->mLocale.get() != mLocale.get();
        const bool collatorChanged = !child->mCollator.get_IsOwned() && child->mCollator.get() != mCollator.get();
        (void)child->mLocale.Borrow(mLocale.get());
        if (collatorChanged) (void)child->mCollator.Borrow(mCollator.get());
        // At most one hook for each child: LocaleChanged covers a collator that changed with the
        // locale.
        if (notify && localeChanged && mLocale.get()) child->LocaleChanged();
        if (notify && collatorChanged && !localeChanged) child->CollationChanged();
        child->PropagateLocale(notify);
    }
}

void Localizable_Imp::PropagateCollator(bool notify) {
    if (!mChildren) return;
    for (I_Localizable* item : *mChildren) {
        Localizable_Imp* child = AsImp(item);
        // The subtree of such a child borrows from it, not from above, so it is left out as well.
        if (child == nullptr || child->mCollator.get_IsOwned()) continue;
        (void)child->mCollator.Borrow(mCollator.get());
        // Also when the collator is the same object: its attributes changed in place.
        if (notify) child->CollationChanged();
        child->PropagateCollator(notify);
    }
}

void Localizable_Imp::PropagateIOConverter() {
    if (!mChildren) return;
    for (I_Localizable* item : *mChildren) {
        Localizable_Imp* child = AsImp(item);
        // The flag is asked, not the converter: a child that chose UTF-16 may hold null and would
        // otherwise lose its choice.
        if (child == nullptr || child->mIOOwned) continue;
        (void)child->mIOConverter.Borrow(mIOConverter.get());
        child->PropagateIOConverter();
    }
}

void Localizable_Imp::PropagateStorageConverter(bool notify) {
    if (!mChildren) return;
    for (I_Localizable* item : *mChildren) {
        Localizable_Imp* child = AsImp(item);
        if (child == nullptr || child->mStorageOwned) continue;
        // After a refusal this tells just those that had taken the new converter. The walk goes on
        // below either way, since a grandchild may differ where the child does not.
        if (child->mStorageConverter.get() != mStorageConverter.get()) {
            (void)child->mStorageConverter.Borrow(mStorageConverter.get());
            if (notify) child->StorageEncodingChanged();
        }
        child->PropagateStorageConverter(notify);
    }
}

void Localizable_Imp::StoreLocale(I_SchemaStorable* part) {
    // An empty name stands for an inherited locale; ChangeLocale reads it that way on loading.
    const char* id = mLocale.get_IsOwned() ? mLocale.get()->get_LocaleName() : "";
    part->get_Schema()->put_Property(part, schema_kind::kLocaleName, String(id));
}

void Localizable_Imp::StoreCollation(I_SchemaStorable* part) {
    smart_ptr<I_Schema> schema = part->get_Schema();
    for (i32 a = 0; a < kCollationAttributeCount; ++a) {
        const SchemaKind kind = schema_kind::kFirstCollationAttribute + a;
        // An own collator stores all its attributes, not just the changed one. An inherited one
        // empties them, so that older values do not return on loading.
        if (mCollator.get_IsOwned())
            schema->put_LongProperty(part, kind, get_CollationAttribute(a));
        else
            schema->put_Property(part, kind, String());
    }
}

void Localizable_Imp::StoreStorageEncoding(I_SchemaStorable* part) {
    part->get_Schema()->put_Property(part, schema_kind::kStorageEncoding,
                                     mStorageOwned ? get_StorageEncoding() : String());
}

void Localizable_Imp::LoadSettings() {
    I_SchemaStorable* part = get_SchemaPart();
    if (part == nullptr) return;
    smart_ptr<I_Schema> schema = part->get_Schema();
    if (!schema) return;

    // The locale comes first because it replaces the collator; attributes set before it would be
    // lost.
    ChangeLocale(schema->get_Property(part, schema_kind::kLocaleName, nullptr).getBufferA());

    bool found = false;
    const String encoding = schema->get_Property(part, schema_kind::kStorageEncoding, &found);
    // An entry that is present but empty means inherit. A missing one makes UTF-16 the own
    // encoding of an object without parent and leaves a child as it is.
    if (found)
        put_StorageEncoding(encoding);
    else if (mParent == nullptr)
        put_StorageEncoding(Utf16Name());

    for (i32 a = 0; a < kCollationAttributeCount; ++a) {
        const String value = schema->get_Property(part, schema_kind::kFirstCollationAttribute + a, nullptr);
        // An empty value must be skipped: setting it could give the object a collator of its own
        // and cut it off from its parent's.
        if (!value.isEmpty()) put_CollationAttribute(a, value.parseInt());
    }
}

// Writes own settings only and, unlike the setters, neither empties the entries of inherited ones
// nor holds back during loading.
void Localizable_Imp::SaveSettings() {
    I_SchemaStorable* part = get_SchemaPart();
    if (part == nullptr || !part->get_Schema()) return;
    if (mLocale.get_IsOwned()) StoreLocale(part);
    if (mStorageOwned) StoreStorageEncoding(part);
    if (mCollator.get_IsOwned()) StoreCollation(part);
}

void Localizable_Imp::CopyFrom(const Localizable_Imp& other) {
    if (mParent) mParent->RemoveChild(this);
    mParent = other.mParent;
    // Listed with the parent, so that the inherited settings follow it and never outlive it.
    if (mParent) mParent->AddChild(this);
    mChildren = other.mChildren;

    // What the other owns dies with it: this object takes equal settings of its own.
    std::unique_ptr<I_Locale> oldLocale;
    std::unique_ptr<I_Collator> oldCollator;
    std::unique_ptr<I_Converter> oldStorage, oldIO;
    if (other.mLocale.get_IsOwned()) {
        oldLocale = mLocale.Own(CreateLocale(other.get_LocaleName()));
    } else {
        oldLocale = mLocale.Borrow(other.mLocale.get());
    }
    if (other.mCollator.get_IsOwned() && mLocale.get()) {
        // Made from the locale set just above, then given the other's attributes one by one, as
        // the two objects must not share an owned collator.
        std::unique_ptr<I_Collator> collator(mLocale.get()->CreateCollator());
        TextStatus status = 0;
        if (collator)
            for (i32 a = 0; a < kCollationAttributeCount; ++a)
                collator->SetAttribute(a, other.get_CollationAttribute(a), status);
        oldCollator = mCollator.Own(std::move(collator));
    } else {
        oldCollator = mCollator.Borrow(other.mCollator.get());
    }
    // The flag is copied apart from the converter, because a UTF-16 set on the other may have no
    // converter to show it.
    mStorageOwned = other.mStorageOwned;
    if (other.mStorageConverter.get_IsOwned())
        oldStorage = mStorageConverter.Own(CreateConverter(other.get_StorageEncoding().getBufferA()));
    else
        oldStorage = mStorageConverter.Borrow(other.mStorageConverter.get());
    mIOOwned = other.mIOOwned;
    if (other.mIOConverter.get_IsOwned())
        oldIO = mIOConverter.Own(CreateConverter(other.get_IOEncoding().getBufferA()));
    else
        oldIO = mIOConverter.Borrow(other.mIOConverter.get());
    // The replaced settings are still alive in the locals here, so children can be moved off them.
    // Nothing is written to the schema; SaveSettings does that.
    PropagateLocale(get_Notifies());
    PropagateIOConverter();
    PropagateStorageConverter(true);
}

}  // namespace kor
