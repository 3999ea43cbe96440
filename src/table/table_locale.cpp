// The table's locale settings: inherited from the database's, handed on to its string fields.
// Texts kept in UTF-16 follow the byte order of the database's description volume.

#include "kor/database.h"
#include "kor/storages.h"
#include "storage/volume/volume.h"
#include "table/table.h"

namespace kor {

bool Table::get_IsByteSwapped() const {
    if (mDatabase == nullptr) return false;
    const smart_ptr<I_DatabaseStorage> storage = mDatabase->get_Storage();
    if (!storage) return false;
    const smart_ptr<I_Volume> volume = storage->get_Volume(kVolumeDescription, false);
    return volume && volume->get_NeedSwap();
}

}  // namespace kor
