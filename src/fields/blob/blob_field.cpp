// The BLOB field's set-up, its current value and the moves of one record's value.

#include "fields/blob/blob_field.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "fields/blob/blob_reference.h"
#include "fields/blob/blob_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/table.h"
#include "kshared/compress/zip_compressor.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/segment_file.h"

namespace kor {

class KBlob::ChainLink final : public BlobChains {
public:
    explicit ChainLink(const KBlob* field) : mField(field) {}

    void Cut() noexcept { mField = nullptr; }

    u32 SizeOf(u32 first) const override { return Reachable() ? mField->GetDataSize(first) : 0; }
    void Read(u32 first, void* buffer, u32 size) const override {
        if (Reachable()) mField->ReadChain(first, buffer, size);
    }

private:
    bool Reachable() const {
        if (mField == nullptr) return false;
        const auto* storage = dynamic_cast<const BLOBStorage*>(mField->mStorage.get());
        const SegmentFile* segments = storage != nullptr ? storage->get_SegmentFile() : nullptr;
        return segments != nullptr && segments->get_IsOpen();
    }

    const KBlob* mField;
};

KBlob::KBlob(const String& name, u32 segmentSize)
    : Field_Imp(name),
      mSegmentSize(std::max(segmentSize, kMinSegmentSize)),
      mChains(std::make_shared<ChainLink>(this)),
      mScratch(new Value_BlobRef(kTypeBLOB, mChains)) {}

KBlob::~KBlob() {
    mChains->Cut();
    // A pending chain is stored nowhere; it would be lost with the field.
    try {
        if (mPending && mStorage && Blobs().get_SegmentFile() != nullptr) DropPending();
    } catch (...) {
        // A destructor cannot pass the failure on; the chain stays as unreferenced segments.
    }
    mCompressor = nullptr;
}

// Set-up.

void KBlob::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                    const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::InitNew(table, type, flags, properties);
    // A new field has no values yet: there is nothing to compress.
    if ((flags & kFieldCompressed) && !mCompressor)
        mCompressor = new ZipCompressor(kCompressionLevel, kCompressionBuffer);
}

void KBlob::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    Field_Imp::InitFromField(source, table);
    if (const auto* blob = dynamic_cast<const KBlob*>(source.get())) {
        mSegmentSize = blob->mSegmentSize;
        mCompressor = blob->mCompressor;
    }
}

void KBlob::CreateValue(VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) {
    mValue = new Value_BlobRef(get_Type(), mChains);
    mOldValue = mValue->Clone(false);
    mScratch = new Value_BlobRef(get_Type(), mChains);
}

void KBlob::CreateValueLike(const smart_ptr<I_FieldEx>&, const smart_ptr<I_Table>&) {
    CreateValue(get_Type(), 0, nullptr);
}

void KBlob::CreateStorage(u16 flags) {
    if (mStorage) return;
    if (mCompressWanted) flags |= kFieldCompressed;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = NewStorage(tableStorage.get(), flags);
}

smart_ptr<BLOBStorage> KBlob::NewStorage(I_TableStorage* tableStorage, u16 flags) {
    return new BLOBStorage(this, tableStorage, flags);
}

void KBlob::ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> size = properties->get_Property(String(Prop_SegmentSize::kPropertyName)))
        put_SegmentSize(u32(size->get_Long()));
}

String KBlob::get_TypeString(const char* localeName) const { return String(mValue->get_TypeString(localeName)); }

smart_ptr<I_PropertyContainer> KBlob::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(new Prop_SegmentSize(get_SegmentSize()));
    return properties;
}

u32 KBlob::get_SegmentSize() const {
    const SegmentFile* segments = mStorage ? Blobs().get_SegmentFile() : nullptr;
    return segments != nullptr && segments->get_IsOpen() ? segments->get_SegmentSize() : mSegmentSize;
}

void KBlob::put_SegmentSize(u32 size) {
    if (mStorage && Blobs().get_SegmentFile() != nullptr) return;
    mSegmentSize = std::max(size, kMinSegmentSize);
    WriteSchemaLong(field_property::kSegment, i32(mSegmentSize));
}

void KBlob::StoreProperties() {
    if (!get_CanWriteSchema()) return;
    Field_Imp::StoreProperties();
    WriteSchemaLong(field_property::kSegment, i32(get_SegmentSize()));
    WriteSchemaLong(field_property::kCompressed, get_Compressed() ? 1 : 0);
}

void KBlob::LoadProperties() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    // Read before the base part sets the field up from its row, so that the storage it makes
    // takes the stored segment size. A missing or too small size yields to the segment file's
    // header when the file opens.
    bool found = false;
    const i32 size = schema->get_LongProperty(this, field_property::kSegment, &found);
    if (found && u32(size) >= kMinSegmentSize) mSegmentSize = u32(size);
    found = false;
    const bool compressed = schema->get_LongProperty(this, field_property::kCompressed, &found) != 0 && found;
    if (compressed) {
        mCompressWanted = true;
        if (!mCompressor) mCompressor = new ZipCompressor(kCompressionLevel, kCompressionBuffer);
    }
    Field_Imp::LoadProperties();
    if (compressed && mStorage) mStorage->SetFlags(kFieldCompressed);
}

void KBlob::ReleaseStorage() {
    mChanged = false;
    mPending = false;
    Field_Imp::ReleaseStorage();
}

// Accessors.

bool KBlob::get_IsValueChanged() const { return SegmentOf(*mValue) != SegmentOf(*mOldValue); }

Value_BlobRef& KBlob::Ref() const noexcept {
    assert(dynamic_cast<Value_BlobRef*>(mValue.get()) != nullptr);
    return static_cast<Value_BlobRef&>(*mValue);
}

Value_BlobRef& KBlob::OldRef() const noexcept {
    assert(dynamic_cast<Value_BlobRef*>(mOldValue.get()) != nullptr);
    return static_cast<Value_BlobRef&>(*mOldValue);
}

u32 KBlob::Current() const noexcept { return Ref().get_Segment(); }

BLOBStorage& KBlob::Blobs() const {
    RequireNotDropped();
    auto* storage = dynamic_cast<BLOBStorage*>(mStorage.get());
    if (storage == nullptr) throw xInternalError(err::kInvalidParameter, "A BLOB field has no storage", mName);
    return *storage;
}

SegmentFile& KBlob::Segments() const {
    SegmentFile* segments = Blobs().get_SegmentFile();
    if (segments == nullptr) throw xInternalError(err::kInvalidParameter, "A BLOB field has no segment file", mName);
    return *segments;
}

// Change tracking.

void KBlob::KeepOldValue() {
    if (!mChanged) OldRef().put_Segment(Current());
}

void KBlob::DropPending() {
    // A number assigned from another field's value names none of this field's chains.
    if (mPending && Current() != 0 && Ref().get_IsOf(mChains)) Segments().DeleteValue(Current());
    mPending = false;
    Ref().put_Segment(0);
}

void KBlob::AdoptChain(u32 fresh) {
    KeepOldValue();
    DropPending();
    Ref().Rebind(mChains, fresh);
    mPending = fresh != 0;
    mChanged = true;
    mChangeState = kValueChangedWithOld;
}

void KBlob::put_IsNull(bool isNull, EChangeKind kind) {
    RequireNotDropped();
    mChangeState = EChangeState(kind);
    if (!isNull || get_IsNull()) return;
    KeepOldValue();
    DropPending();
    mChanged = true;
}

void KBlob::ClearData() {
    KeepOldValue();
    DropPending();
    mChanged = true;
    mChangeState = kValueChangedWithOld;
}

void KBlob::put_Value(const smart_ptr<I_Value>& value) {
    RequireNotDropped();
    if (!value || value->get_IsNull()) return put_IsNull(true, kKeepOldValue);
    if (const auto* reference = dynamic_cast<const Value_BlobRef*>(value.get())) {
        if (reference != mValue.get()) AdoptChain(ChainOf(*reference));
        return;
    }
    WriteData(value->begin(), value->get_ByteLength());
}

u32 KBlob::ChainOf(const Value_BlobRef& reference) {
    if (reference.get_IsOf(mChains)) return CopyChain(reference.get_Segment());
    const std::vector<u8> data = reference.ReadData();
    return MakeChain(data.data(), u32(data.size()));
}

void KBlob::CopyValueFrom(const smart_ptr<I_Field>& field) {
    if (!field) throw xInternalError(err::kInvalidParameter, "KBlob::CopyValueFrom() without a field");
    if (field.get() == static_cast<I_Field*>(this)) return;
    if (auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID))) {
        if (field->get_IsNull()) return put_IsNull(true, kKeepOldValue);
        std::vector<u8> data(blob->get_DataSize());
        if (!data.empty()) blob->ReadData(data.data(), u32(data.size()));
        return WriteData(data.data(), u32(data.size()));
    }
    put_Value(field->get_Value());
}

// The bytes of the current value.

u32 KBlob::get_DataSize() const { return GetDataSize(Current()); }

u32 KBlob::ReadData(void* buffer, u32 size) {
    if (buffer == nullptr && size != 0) throw xInternalError(err::kNullArgument, "ReadData, a null buffer");
    return ReadChain(Current(), buffer, size);
}

void KBlob::WriteData(const void* data, u32 size) {
    if (data == nullptr && size != 0) throw xInternalError(err::kNullArgument, "WriteData, null data");
    // The new chain is complete before the value takes it: a failure leaves the value alone.
    AdoptChain(MakeChain(data, size));
}

void KBlob::put_DataSize(u32 size) {
    const u32 first = Current();
    if (first == 0) return;
    if (!get_Compressed() && mPending) {
        // A chain of the current value alone is changed in place; a length of 0 keeps it.
        Segments().put_ValueLength(first, size);
        return;
    }
    const u32 old = GetDataSize(first);
    std::vector<u8> data(size);
    ReadChain(first, data.data(), std::min(old, size));
    WriteData(data.data(), size);
}

// Record values.

void KBlob::StoreReference(RecID rec, u32 segment) {
    mScratch->put_Segment(segment);
    Master().WriteValue(rec, mScratch);
}

void KBlob::ReplaceStored(u32 stored, u32 fresh) {
    if (stored == fresh) return;
    if (!mPending && Current() == stored) Ref().put_Segment(fresh);
    if (OldRef().get_Segment() == stored) OldRef().put_Segment(fresh);
    if (stored != 0) Segments().DeleteValue(stored);
}

u32 KBlob::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (dynamic_cast<Value_BlobRef*>(value.get()) != nullptr) return Master().ReadValue(rec, value);
    const u32 first = Blobs().ReadReference(rec);
    if (first == 0) {
        value->put_IsNull(true);
        return 0;
    }
    auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(I_ValueBinary::kIID));
    if (binary == nullptr) ThrowNotABlobReference(*value, *mValue);
    std::vector<u8> data(GetDataSize(first));
    ReadChain(first, data.data(), u32(data.size()));
    binary->put_Data(data.data(), u32(data.size()));
    return u32(data.size());
}

void KBlob::ReadRecord(RecID rec) {
    DropPending();
    Master().ReadValue(rec, mValue);
    mChangeState = kValueUnchanged;
    mOldValue->Assign(*mValue);
}

u32 KBlob::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    const u32 stored = Blobs().ReadReference(rec);
    u32 fresh = 0;
    if (value && !value->get_IsNull()) {
        if (const auto* reference = dynamic_cast<const Value_BlobRef*>(value.get())) {
            if (reference->get_IsOf(mChains) && reference->get_Segment() == stored) return GetDataSize(stored);
            fresh = ChainOf(*reference);
        } else {
            fresh = MakeChain(value->begin(), value->get_ByteLength());
        }
    }
    try {
        StoreReference(rec, fresh);
    } catch (...) {
        if (fresh != 0) Segments().DeleteValue(fresh);
        throw;
    }
    ReplaceStored(stored, fresh);
    return GetDataSize(fresh);
}

void KBlob::WriteRecord(RecID rec) {
    const u32 stored = Blobs().ReadReference(rec);
    u32 first = Current();
    if (first != 0 && !Ref().get_IsOf(mChains)) {
        // A value assigned from another field's names a chain of that field: its data is taken.
        first = ChainOf(Ref());
        Ref().Rebind(mChains, first);
        mPending = first != 0;
    }
    // A value read from another record, or left from one, is copied: chains are never shared.
    if (first != 0 && !mPending && first != stored) {
        first = CopyChain(first);
        Ref().put_Segment(first);
        mPending = true;
    }
    Master().WriteValue(rec, mValue);
    mPending = false;
    mChangeState = kValueUnchanged;
    if (stored != first) {
        if (OldRef().get_Segment() == stored) OldRef().put_Segment(0);
        if (stored != 0) Segments().DeleteValue(stored);
    }
}

void KBlob::DeleteRecordValue(RecID rec) {
    const u32 stored = Blobs().ReadReference(rec);
    mFreedRecID = 0;
    if (stored != 0) {
        Segments().DeleteValue(stored);
        mFreedRecID = rec;
        if (Current() == stored && !mPending) Ref().put_Segment(0);
        if (OldRef().get_Segment() == stored) OldRef().put_Segment(0);
    }
    // The buffer's unstored change of the record goes with it.
    if (mPending && rec == get_CurrentRecID()) DropPending();
    StoreReference(rec, 0);
}

void KBlob::OnDeleteRecordFailed(RecID rec) {
    if (get_IsCalculated()) return;
    // The record already names no chain when its own was freed; a record whose value this
    // field did not free keeps it.
    if (mFreedRecID == rec) {
        StoreReference(rec, 0);
        mChangeState = kValueChangedWithOld;
    }
    mFreedRecID = 0;
}

void KBlob::AddRecordSpace(RecID rec) {
    if (get_IsMethod()) return;
    BLOBStorage& storage = Blobs();
    if (const u32 stored = storage.ReadReference(rec)) {
        // The failed record gives its chain back, unless the buffer still shows it: then it is
        // the buffer's pending value again, for another try.
        if (Current() == stored && !mPending)
            mPending = true;
        else
            Segments().DeleteValue(stored);
        StoreReference(rec, 0);
    }
    Field_Imp::AddRecordSpace(rec);
    mChangeState = kValueChangedWithOld;
}

// Searches for NULL in stored values read the references alone.

smart_ptr<BitSet> KBlob::FindNulls(const smart_ptr<BitSet>& selection) {
    // A calculated Text field stores no references: its texts are worked out and tested.
    if (get_IsMethod()) return Field_Imp::FindNulls(selection);
    smart_ptr<I_Table> table = get_Table();
    if (!table) return nullptr;
    smart_ptr<BitSet> records = RecordsToSearch(selection);
    if (!records) return nullptr;
    std::vector<u32> references(records->get_MaxValue());
    Blobs().ReadReferences(u32(references.size()), references.data());
    const u32 last = records->get_MaxValue();
    smart_ptr<BitSet> found = new BitSet(last);
    // A word of the set at a time: the bits of the records without a reference, among those
    // asked for, whose bits above the maximum are clear.
    const u8* asked = records->get_Bytes();
    u8* nulls = found->get_Bytes();
    bool any = false;
    for (u32 base = 0; base < last; base += 64) {
        const u32 bytes = std::min(8u, found->get_ByteCount() - base / 8);
        u64 word = 0;
        std::memcpy(&word, asked + base / 8, bytes);
        if (word == 0) continue;
        const u32 count = std::min(64u, last - base);
        u64 empty = 0;
        for (u32 i = 0; i < count; ++i) empty |= u64(references[base + i] == 0) << i;
        word &= empty;
        std::memcpy(nulls + base / 8, &word, bytes);
        any = any || word != 0;
    }
    return any ? found : nullptr;
}

smart_ptr<BitSet> KBlob::FindNotNulls(const smart_ptr<BitSet>& selection) {
    smart_ptr<I_Table> table = get_Table();
    if (!table) return nullptr;
    smart_ptr<BitSet> records = RecordsToSearch(selection);
    if (!records) return nullptr;
    smart_ptr<BitSet> nulls = FindNulls(records);
    smart_ptr<BitSet> found = records->Clone(true);
    if (nulls) found->Difference(*nulls);
    return found->get_Count() != 0 ? found : nullptr;
}

}  // namespace kor
