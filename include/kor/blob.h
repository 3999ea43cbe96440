#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class I_Location;

// The bytes of a BLOB, Text or Picture field's current value. The value itself is a chain of
// segments in the field's segment file, named by its first segment; the field's record slots
// hold only that number, 0 for NULL. Writing gives the current value a new chain, which the
// record takes when it is stored; the chain it replaces is freed then.
class I_FldBlob : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 603;

    // Bytes per segment, its 36-byte header included; at least 128. Fixed once the field's
    // files are made.
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    // Whether the values are kept compressed; switching rewrites every stored value.
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool on) = 0;

    // The length of the data, before compression; 0 for NULL.
    virtual u32 get_DataSize() const = 0;
    // Cuts the data, or grows it with zeros; nothing for NULL.
    virtual void put_DataSize(u32 size) = 0;
    // 0 for NULL.
    virtual u32 get_FirstSegment() const = 0;
    // Makes the current value NULL.
    virtual void ClearData() = 0;
    // Reads the first `size` bytes of the data and answers `size`; 0, with the buffer left
    // alone, for NULL. Asking for more than the data holds throws 0x99518.
    virtual u32 ReadData(void* buffer, u32 size) = 0;
    // The bytes become the current value; zero bytes make an empty value, not NULL.
    virtual void WriteData(const void* data, u32 size) = 0;

    // The data to a new disk file; NULL gives an empty file.
    virtual void ExportToFile(const smart_ptr<I_Location>& location) = 0;
    // The disk file's bytes become the current value. A file of 4 GB or more throws 0x53000;
    // any failure leaves the value as it was.
    virtual void ImportFromFile(const smart_ptr<I_Location>& location) = 0;
    // Moves segments from the end of the segment file into free ones, at least `steps` of
    // them (one for 0), and cuts the file; true when no free segment is left.
    virtual bool Compact(u32 steps) = 0;
    virtual void NoOperation() = 0;
};

}  // namespace kor
