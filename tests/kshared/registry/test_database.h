#pragma once

#include <functional>

#include "kshared/base/unknown.h"
#include "kshared/registry/database_manager.h"

namespace kor::test {

// A database as the registry sees it: it registers while it lives and counts what it is told.
class TestDatabase final : public Unknown_Imp<I_RegisteredDatabase> {
public:
    explicit TestDatabase(const char16_t* name, bool open = true) : mName(name), mOpen(open) {
        DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
    }

    const String& get_Name() const override { return mName; }
    bool get_IsOpen() const override { return mOpen; }
    void Flush() override {
        ++flushes;
        if (onFlushOrClose) onFlushOrClose();
    }
    void Close() override {
        ++closes;
        mOpen = false;
        if (onFlushOrClose) onFlushOrClose();
    }

    void Reopen() { mOpen = true; }

    int flushes = 0;
    int closes = 0;
    std::function<void()> onFlushOrClose;

private:
    ~TestDatabase() override { DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this); }

    String mName;
    bool mOpen;
};

}  // namespace kor::test
