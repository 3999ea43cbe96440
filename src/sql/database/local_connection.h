/*
 * Gives a process one SQL connection object that stands in front of whichever database is current.
 * A database makes itself current before it runs a text, and the statement runner reads the
 * current database back after a statement that switched it. The connection holds a plain pointer
 * and no reference, so a database must call `ForgetDatabase` while it is being destroyed. The
 * numbered operations touch no state and answer constants.
 */
#pragma once

#include "kor/sql.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/base/string.h"

namespace kor::ksql {

// The general connection interface that the local connection also answers. An in-process
// connection has nothing to connect, log into or negotiate: each operation answers its fixed
// default, and they are known only by their place in the interface.
class I_Connection : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 0x12E;

    virtual void Operation5(u32 argument) = 0;
    virtual void Operation6() = 0;
    virtual u32 Operation7() = 0;  // false
    virtual smart_ptr<I_Unknown> Operation8() = 0;
    virtual smart_ptr<I_Unknown> Operation9() = 0;
    virtual u32 Operation10() = 0;  // false
    virtual const String& Operation11() = 0;
    virtual const String& Operation12() = 0;
    virtual const String& Operation13() = 0;
    virtual u16 Operation14() = 0;
    virtual u32 Operation15() = 0;
    virtual u32 Operation16() = 0;
    virtual void Operation17(u32 argument) = 0;
    virtual void Operation18(u32 first, u32 second, u32 third) = 0;
    virtual void Operation19(u32 first, u32 second, u32 third) = 0;
    virtual const String& Operation20() = 0;
    virtual const String& Operation21() = 0;
    virtual bool Operation22(u32 argument) = 0;
    virtual void Operation23(u32 first, u32 second) = 0;
    virtual u32 Operation24() = 0;
    virtual smart_ptr<I_Unknown> Operation25() = 0;
    // Operation 4 answers 0.
    virtual u32 Operation4() = 0;
};

// The process's in-process connection: it forwards SQL texts to its current database, which it
// borrows. The database tells it when it goes.
class LocalConnection final : public I_Connection,
                              public I_SqlConnection,
                              public I_SqlConnectionEx,
                              public ForeignPlugin_imp {
public:
    LocalConnection() = default;
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;

    // One count serves every interface the class inherits. It starts at 0, so the first holder
    // brings it to 1; the increment is a plain one, not atomic.
    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override;
    // The list decides which interfaces a caller can reach. A database's destructor asks for
    // `I_SqlConnectionEx` here and skips `ForgetDatabase` when it gets null, so dropping that
    // entry would leave `mCurrent` dangling.
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<LocalConnection, I_Connection, I_SqlConnection, I_SqlConnectionEx,
                                            I_ForeignPlugin>(this, iid);
    }

    // ---- I_SqlConnection
    smart_ptr<I_Cursor> SqlSelect(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                  smart_ptr<BoundValues> values) override;
    u32 SqlExecute(const String& text, smart_ptr<BoundValues> values) override;
    smart_ptr<QueryResult> SqlQuery(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                    smart_ptr<BoundValues> values) override;
    // Keeps the address only: the reference in `database` is given up on return, so being current
    // does not keep a database alive. Null leaves no current database.
    void put_CurrentDatabase(smart_ptr<I_SqlDatabase> database) override { mCurrent = database.get(); }
    // Wraps the borrowed pointer in a new counted reference, which is null when nothing is
    // current.
    smart_ptr<I_SqlDatabase> get_CurrentDatabase() const override { return smart_ptr<I_SqlDatabase>(mCurrent); }

    // ---- I_SqlConnectionEx
    void ForgetDatabase(I_SqlDatabase* database) override {
        // Compares first because another database may have become current since: if A ran a text
        // and then B did, destroying A must leave B in place.
        if (database == mCurrent) mCurrent = nullptr;
    }

    // ---- I_Connection
    u32 Operation4() override { return 0; }
    void Operation5(u32) override {}
    void Operation6() override {}
    u32 Operation7() override { return 0; }
    smart_ptr<I_Unknown> Operation8() override { return {}; }
    smart_ptr<I_Unknown> Operation9() override { return {}; }
    u32 Operation10() override { return 0; }
    const String& Operation11() override { return mEmpty; }
    const String& Operation12() override { return mEmpty; }
    const String& Operation13() override { return mEmpty; }
    u16 Operation14() override { return 0; }
    u32 Operation15() override { return 0; }
    u32 Operation16() override { return 0; }
    void Operation17(u32) override {}
    void Operation18(u32, u32, u32) override {}
    void Operation19(u32, u32, u32) override {}
    const String& Operation20() override { return mEmpty; }
    const String& Operation21() override { return mEmpty; }
    // The one operation whose fixed answer is not zero, null or empty.
    bool Operation22(u32) override { return true; }
    void Operation23(u32, u32) override {}
    u32 Operation24() override { return 0; }
    smart_ptr<I_Unknown> Operation25() override { return {}; }

private:
    // Private, so a connection cannot be a local variable; its life is governed by the count.
    ~LocalConnection() override = default;

    mutable u32 mRefCount = 0;
    // Borrowed, and null until a database makes itself current.
    I_SqlDatabase* mCurrent = nullptr;
    // The string operations return references to this member, so their results are valid only
    // while the connection lives.
    const String mEmpty{};
};

}  // namespace kor::ksql
