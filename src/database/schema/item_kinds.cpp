#include "database/schema/item_kinds.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

namespace {

// Each kind's code is minus its row number plus one, and each property names a kind as its owner.
consteval bool RowsAreConsistent() {
    for (u32 row = 0; row < kItemKindCount; ++row) {
        const ItemKind& item = kItemKinds[row];
        if (row < kObjectKindCount) {
            if (item.code != -i32(row + 1) || item.owner != 0 || item.type != kTypeEmpty) return false;
        } else if (item.owner == 0 || item.owner > kObjectKindCount || item.type == kTypeEmpty) {
            return false;
        }
        for (u32 other = 0; other < row; ++other)
            if (kItemKinds[other].code == item.code) return false;
    }
    return true;
}
static_assert(RowsAreConsistent());

}  // namespace

const ItemKind& ItemKindAt(SchemaKind kind) {
    if (kind >= kItemKindCount) {
        String number;
        number.addUInt(kind);
        throw xInternalError(err::kInvalidParameter, String("The schema has no item kind"), number);
    }
    return kItemKinds[kind];
}

}  // namespace kor
