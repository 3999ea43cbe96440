#pragma once

#include <memory>
#include <span>
#include <vector>

#include "fields/search_keys.h"
#include "kor/field.h"
#include "kshared/sets/bit_set.h"

namespace kor {

class I_LogicalFile;

// The stored values of a field of whole numbers, read for many records at once. A join step
// reads the key or pointer of every record of one side, so it reads the field's file in runs:
// each run of consecutive records is one read of their slots, and NULL marks come from one
// copy of the field's NULL bits. An ObjectPtr field, whose value is the RecID of the record it
// points to, is read so too.
//
// What it answers is what reading each record's value one by one answers: the same stored
// bytes in the same byte order. It reads the field's own storage, so a calculated field, a
// field of computed RecIDs, and every type that is not a plain whole number of 1, 2, 4 or 8
// bytes have no such column.
class WholeNumberColumn {
public:
    // Null when the field's values cannot be read so.
    static std::unique_ptr<WholeNumberColumn> Open(const smart_ptr<I_FieldEx>& field);
    ~WholeNumberColumn();
    WholeNumberColumn(const WholeNumberColumn&) = delete;
    WholeNumberColumn& operator=(const WholeNumberColumn&) = delete;

    // The value of each record of `recs`, in their order, into `values`; `isNull[i]` is set for
    // a NULL value and for RecID 0, which stands for no record.
    void Read(std::span<const RecID> recs, std::vector<WideInt>& values, std::vector<bool>& isNull);

private:
    WholeNumberColumn(smart_ptr<I_FieldEx> field, smart_ptr<I_LogicalFile> file, u32 width, bool isSigned);

    WideInt Decode(const u8* slot) const noexcept;

    smart_ptr<I_FieldEx> mField;
    smart_ptr<I_LogicalFile> mFile;
    u32 mWidth;
    bool mSigned;
    bool mSwapped;
    std::vector<u8> mBuffer;
};

}  // namespace kor
