#pragma once

#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/file_win.h"

namespace kor::test {

// Which transfer fails: every read, write and change of length of every faulty file counts
// as one, in the order the files make them. With `failAt` 0 nothing fails.
struct FaultPlan {
    enum class Kind {
        kOnce,      // the `failAt`-th transfer fails, later ones succeed: a bad sector
        kFromThen,  // every write or length change from the `failAt`-th on fails: a full disk
    };
    Kind kind = Kind::kOnce;
    u64 failAt = 0;
    u64 made = 0;
    u64 failed = 0;
};

// A disk file that fails as its plan says, with the error a failing system call gives.
class FaultyFile_Base : public FileWin_Base {
public:
    static inline FaultPlan* sPlan = nullptr;

protected:
    void DoPutLength(u64 length) override {
        Count(true);
        FileWin_Base::DoPutLength(length);
    }
    u32 DoRead(void* buffer, u64 position, u32 count) override {
        Count(false);
        return FileWin_Base::DoRead(buffer, position, count);
    }
    u32 DoWrite(const void* buffer, u64 position, u32 count) override {
        Count(true);
        return FileWin_Base::DoWrite(buffer, position, count);
    }

private:
    void Count(bool writes) {
        if (sPlan == nullptr) return;
        FaultPlan& plan = *sPlan;
        const u64 n = ++plan.made;
        if (plan.failAt == 0 || n < plan.failAt) return;
        const bool fails = plan.kind == FaultPlan::Kind::kOnce ? n == plan.failAt : writes;
        if (!fails) return;
        ++plan.failed;
        throw xOSFileError(err::kFileIoFailed, get_PlaceText(),
                           String(writes ? "No space left on device" : "Input/output error"));
    }
};

class FaultyFile final : public Unknown_Over<FaultyFile_Base, I_File, I_Storage, I_AspectHost> {
public:
    static smart_ptr<I_File> Make() { return smart_ptr<I_File>(new FaultyFile()); }
};

}  // namespace kor::test
