#pragma once

// The frame of the model tests of links: a database on disk with its schema on the system
// tables, closed and opened again in a new object as a host does, and a run of random steps
// that checks the engine against a model after every step, after reopening, and after more
// steps on the reopened database. A step the engine must refuse is checked to leave every
// file of the database as it was.
//
//   class MyModel : public LinkModelTest { ... void Bind() override; };
//   RunAndReopen(150, [&](int step) { return DoOneStep(); }, [&] { CheckAgreement(); });

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/object/database_imp.h"
#include "database/storage/storage_place.h"
#include "kor/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/support/record_lists.h"
#include "support/code_of.h"

namespace kor::test {

using Value = std::optional<i32>;

class LinkModelTest : public testing::Test {
protected:
    // Every file of the database by name, as it stands after a flush.
    using Files = std::map<std::string, std::vector<char>>;

    void CreateDatabase() {
        database = Make();
        database->Create();
    }

    // Closes the database, forgets every object of it and opens its files again.
    void Reopen() {
        database->Close();
        Unbind();
        database = nullptr;
        database = Make();
        database->Open();
        Bind();
    }

    // Finds the tables, fields and links of the test again in a newly opened database.
    virtual void Bind() = 0;
    // Drops the test's own references to the objects of the closed database.
    virtual void Unbind() = 0;

    smart_ptr<I_TableEx> NewTable(const char* name) {
        return database->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    smart_ptr<I_TableEx> TableNamed(const char* name) const {
        return query_interface<I_TableEx>(database->get_Table(String(name)));
    }

    Files Snapshot() {
        database->Flush();
        Files files;
        for (const std::string& name : place.Files()) {
            std::ifstream in(place / name, std::ios::binary);
            files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    // Runs `action`, which the engine must refuse with one of `codes`; the refusal leaves every
    // file as it was. Answers the code seen.
    u32 ExpectRefused(const std::vector<u32>& codes, const std::function<void()>& action, const std::string& what) {
        const Files before = Snapshot();
        const u32 code = CodeOf(action);
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end())
            << what << ": refused with 0x" << std::hex << code;
        const Files after = Snapshot();
        EXPECT_EQ(before.size(), after.size()) << what << ": files came or went";
        for (const auto& [name, bytes] : before) {
            const auto it = after.find(name);
            EXPECT_TRUE(it != after.end() && it->second == bytes) << what << ": the refusal changed " << name;
        }
        ++refusals;
        return code;
    }

    // `steps` random steps, each checked; then reopening, a check, as many steps more, and
    // reopening and a check once more. `step` answers what it did, or nothing for a step it
    // passed over.
    void RunAndReopen(int steps, const std::function<std::optional<std::string>(int)>& step,
                      const std::function<void()>& check) {
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < steps; ++i) {
                const std::optional<std::string> what = step(i);
                if (!what) continue;
                SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(i) + ": " + *what);
                check();
                if (HasFailure()) return;
            }
            Reopen();
            SCOPED_TRACE("reopened after round " + std::to_string(round));
            check();
            if (HasFailure()) return;
        }
    }

    StoragePlace place;
    smart_ptr<Database> database;
    u32 refusals = 0;

private:
    smart_ptr<Database> Make() {
        smart_ptr<Database> made = make_counted<Database>(kStorageDisk);
        made->MakeSchema();
        made->put_Location(place.Location("model"));
        return made;
    }
};

}  // namespace kor::test
