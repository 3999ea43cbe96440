#pragma once

#include "kshared/base/smart_ptr.h"

namespace kor {

// The life cycle of everything kept in files: files, volumes, the database storage, table
// and field storages, indexes and links.
class I_Storage : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1902;

    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // The bytes the storage takes.
    virtual u64 get_Size() const = 0;
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Deletes what is kept; harmless when nothing exists.
    virtual void ThrowOut() = 0;
};

}  // namespace kor
