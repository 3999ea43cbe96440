#pragma once

#include <vector>

#include "storage/pages/locking_command.h"

namespace kor {

// The lock requests of one database. A request locks all of its items or none, at once and
// without waiting; a granted request stays registered until it is unlocked.
class LockManager {
public:
    LockManager() = default;
    LockManager(const LockManager&) = delete;
    LockManager& operator=(const LockManager&) = delete;

    // Nothing when every item was locked; otherwise the items locked before the conflict are
    // unlocked again, last first, and the conflict is the answer.
    LockResult Lock(Locking_Command* command);
    // Unlocks every item; a request that is not registered only has its records unlocked.
    // When a table fails to unlock, the items before it are locked again and the request
    // stays registered, so that it ends wholly unlocked or as it was.
    void Unlock(Locking_Command* command);

    u32 get_CommandCount() const { return u32(mCommands.size()); }

private:
    void Unregister(Locking_Command* command);

    std::vector<smart_ptr<Locking_Command>> mCommands;
};

}  // namespace kor
