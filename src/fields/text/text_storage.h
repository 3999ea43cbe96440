#pragma once

#include "fields/blob/blob_storage.h"

namespace kor {

// The files of a Text field: those of a BLOB field, and an index of the texts whose cut keys
// are decided on the whole text, read back through the field.
class TextStorage final : public BLOBStorage {
public:
    using BLOBStorage::BLOBStorage;
    void InitIndex(bool create) override;

protected:
    ~TextStorage() override = default;
};

}  // namespace kor
