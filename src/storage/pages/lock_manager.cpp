#include "storage/pages/lock_manager.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

namespace {

void CheckCommand(const Locking_Command* command) {
    if (command == nullptr) throw xInternalError(err::kNullArgument, "A lock request is missing");
}

}  // namespace

LockResult LockManager::Lock(Locking_Command* command) {
    CheckCommand(command);
    mCommands.emplace_back(command);
    const u16 owner = command->get_Owner();
    const u32 count = command->get_ItemCount();
    // Unlocks the items before `i`, last first, and forgets the request.
    auto undo = [&](u32 i) {
        for (u32 j = i - 1; j >= 1; --j) {
            const LockingItem& done = *command->get_Item(j);
            done.table->UnlockRecords(done.records.get(), done.mode == LockMode::kExclusive ? owner : u16(0), true);
        }
        Unregister(command);
    };
    for (u32 i = 1; i <= count; ++i) {
        const LockingItem& item = *command->get_Item(i);
        LockResult conflict;
        try {
            conflict = item.table->LockRecords(item.records.get(), item.mode, owner, true);
        } catch (...) {
            // A table that fails to lock leaves the request as a conflict would: nothing held.
            undo(i);
            throw;
        }
        if (!conflict) continue;
        undo(i);
        return conflict;
    }
    return std::nullopt;
}

void LockManager::Unlock(Locking_Command* command) {
    CheckCommand(command);
    smart_ptr<Locking_Command> keep(command);
    const u16 owner = command->get_Owner();
    const u32 count = command->get_ItemCount();
    for (u32 i = 1; i <= count; ++i) {
        const LockingItem& item = *command->get_Item(i);
        try {
            item.table->UnlockRecords(item.records.get(), owner, true);
        } catch (...) {
            // A table that fails to unlock leaves the request as it was, still registered: the
            // items unlocked before it are locked again, last first. Their records were freed
            // just now and nobody can have taken them since, so locking them again meets no
            // conflict.
            for (u32 j = i - 1; j >= 1; --j) {
                const LockingItem& done = *command->get_Item(j);
                done.table->LockRecords(done.records.get(), done.mode, owner, true);
            }
            throw;
        }
    }
    Unregister(command);
}

void LockManager::Unregister(Locking_Command* command) {
    auto it = std::find_if(mCommands.begin(), mCommands.end(),
                           [command](const smart_ptr<Locking_Command>& c) { return c.get() == command; });
    if (it != mCommands.end()) mCommands.erase(it);
}

}  // namespace kor
