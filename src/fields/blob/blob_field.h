#pragma once

#include <memory>
#include <vector>

#include "fields/field_imp.h"
#include "kor/blob.h"

namespace kor {

class BLOBStorage;
class SegmentFile;
class Value_BlobRef;
class ZipCompressor;

// A column of byte strings of any length (BLOB), and the base of the Picture and Text fields.
//
// A record's slot holds the first segment of its value's chain in the segment file, 0 for
// NULL; `Value` and `OldValue` are such references. A chain's length is the bytes stored; its
// tag is the length before compression for a compressed value (a plain value's tag is not
// read). A value of zero bytes still has a chain: it is empty, not NULL.
//
// Ownership of chains: every chain belongs to exactly one record slot, or is the pending
// chain of the current value (written, not yet stored). Storing a record frees the chain it
// named before; a record stored from a value that another record names gets a copy. So no
// chain is ever shared, and none is lost when a value is replaced.
class KBlob : public Field_Imp, public I_FldBlob {
public:
    static constexpr u32 kMinSegmentSize = 128;
    static constexpr u32 kDefaultSegmentSize = 1024;
    static constexpr int kCompressionLevel = 9;
    static constexpr u32 kCompressionBuffer = 32768;

    KBlob(const String& name, u32 segmentSize);

    // I_FldBlob
    // Once the segment file is open, the size its header gives.
    u32 get_SegmentSize() const override;
    void put_SegmentSize(u32 size) override;
    bool get_Compressed() const override { return CheckFlags(kFieldCompressed); }
    // A failure while the stored values are rewritten leaves them all as they were, under
    // the old setting, and passes on.
    void put_Compressed(bool on) override;
    u32 get_DataSize() const override;
    void put_DataSize(u32 size) override;
    u32 get_FirstSegment() const override { return Current(); }
    void ClearData() override;
    u32 ReadData(void* buffer, u32 size) override;
    void WriteData(const void* data, u32 size) override;
    void ExportToFile(const smart_ptr<I_Location>& location) override;
    void ImportFromFile(const smart_ptr<I_Location>& location) override;
    bool Compact(u32 steps) override;
    void NoOperation() override {}

    // I_FieldEx
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    // A mirror reads the source's chains with its compressor.
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    void put_DefaultValue(const smart_ptr<I_Value>&) override {}
    // A value written anew has another chain, even with the same data.
    bool get_IsValueChanged() const override;
    VALUE_TYPE get_Type() const override { return kTypeBLOB; }
    String get_TypeString(const char* localeName) const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    u16 get_FixedOnFlags() const override { return kFieldNullable; }
    u16 get_FixedOffFlags() const override {
        return kFieldIndexed | kFieldUnique | kFieldByWords | kFieldMethod | kFieldAutoInc | kFieldTempVolume;
    }
    // The length is the data's; there is none to set.
    bool put_MaxLength(u32) override { return false; }
    void put_IsNull(bool isNull, EChangeKind kind) override;
    // A reference of this field is copied into a chain of the current value's own; any other
    // value gives its bytes.
    void put_Value(const smart_ptr<I_Value>& value) override;
    // The source's data: the bytes of a BLOB-kind source, the bytes of any other value;
    // NULL stays NULL.
    void CopyValueFrom(const smart_ptr<I_Field>& field) override;
    void AssignDefault() override { put_IsNull(true, kKeepOldValue); }
    smart_ptr<BitSet> FindNulls(const smart_ptr<BitSet>& selection) override;
    smart_ptr<BitSet> FindNotNulls(const smart_ptr<BitSet>& selection) override;
    void OpenIndex() override {}
    void RestoreOldValue(RecID) override {}
    void RebuildValues() override {}
    // The section of the field: the index's check (only a Text field has one), every live
    // record names a segment of the file, no two the same, and the segment file's own check
    // of the chains and the free list.
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    void ReleaseStorage() override;
    // A reference value receives the record's reference; a binary value its data.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    // The record takes a chain of its own: a copy of a reference's chain, or one of a binary
    // value's bytes. Answers the data size.
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;
    void DeleteRecordValue(RecID rec) override;
    void AddRecordSpace(RecID rec) override;
    void OnDeleteRecordFailed(RecID rec) override;
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CreateValueLike(const smart_ptr<I_FieldEx>&, const smart_ptr<I_Table>&) override;
    void CreateStorage(u16 flags) override;
    void ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) override;

    // I_SchemaStorable: "Segment" and "Compressed" beside the field's own properties.
    void StoreProperties() override;
    void LoadProperties() override;

    // Encryptable_Imp: the segment file carries the ciphers, the reference file stays plain.
    void InstallEncryptors() override;
    void RecodeData() override;

    // Files of the older format kept the references encrypted and the segments plain:
    // rewrites them into the present form and opens them. The field has its ciphers and its
    // file objects, which need not be open yet.
    void ConvertOnOpen();

protected:
    ~KBlob() override;

    // The stored data of a chain: the length before compression when the field compresses.
    u32 GetDataSize(u32 first) const;
    // Reads the first `size` bytes of a chain's data; 0 for no chain.
    u32 ReadChain(u32 first, void* buffer, u32 size) const;
    // A new chain of `data`, compressed when the field compresses and there is a byte.
    u32 MakeChain(const void* data, u32 size);
    // Makes `fresh` the current value, pending until a record stores it; the chain that was
    // pending before goes.
    void AdoptChain(u32 fresh);

    u32 Current() const noexcept;
    BLOBStorage& Blobs() const;
    SegmentFile& Segments() const;

    // Before the first change of the current value, `OldValue` takes the value as read.
    void KeepOldValue();
    // The storage object of the field's files, made by `CreateStorage`.
    virtual smart_ptr<BLOBStorage> NewStorage(I_TableStorage* tableStorage, u16 flags);
    // The whole content of the file; a file of 2^32 bytes or more is refused (0x53000).
    std::vector<u8> ReadFileForImport(const smart_ptr<I_Location>& location) const;

private:
    // The link through which the field's values show their data.
    class ChainLink;

    Value_BlobRef& Ref() const noexcept;
    Value_BlobRef& OldRef() const noexcept;
    // Frees the pending chain of the current value and makes it NULL.
    void DropPending();
    // Writes `segment` as the record's reference.
    void StoreReference(RecID rec, u32 segment);
    // After the record's reference changed from `stored` to `fresh`: the old chain is freed,
    // and the current and old values that showed it show the new one.
    void ReplaceStored(u32 stored, u32 fresh);

    u32 Compress(const void* data, u32 size);
    void Decompress(u32 first, void* buffer, u32 size) const;
    u32 CopyChain(u32 first);
    // A new chain of the data `reference` names: a copy of a chain of this field, or one of the
    // bytes of another field's value.
    u32 ChainOf(const Value_BlobRef& reference);
    // Rewrites every stored value, and the pending one, compressed or plain; see put_Compressed.
    void RewriteAll(bool compress);
    // The record of each first segment, for compaction.
    void RepointMovedValue(u32 from, u32 to, std::vector<RecID>& recordOf, bool& mapped);
    void RecodeEmbeddedFile(I_File* file, bool toPlain);

    u32 mSegmentSize;
    RecID mFreedRecID = 0;  // the record whose chain the last DeleteRecordValue freed
    bool mPending = false;  // the current value's chain is stored in no record
    bool mCompressWanted = false;
    smart_ptr<ZipCompressor> mCompressor;
    std::shared_ptr<ChainLink> mChains;
    smart_ptr<Value_BlobRef> mScratch;
    mutable std::vector<u8> mCopyBuffer;
};

}  // namespace kor
