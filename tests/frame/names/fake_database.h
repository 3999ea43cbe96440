/*
 * Stands in for a database where a test needs just the names of schema objects. The test fills the
 * public lists, and each lookup searches the list of its own kind and answers a new object or
 * null. Tables carry a name; the other kinds only show by being there that the name is taken.
 */
#pragma once

#include <vector>

#include "support/doubles/schema_stubs.h"

namespace kor::test {

class NamedTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    explicit NamedTable(const String& name) : mName(name) {}
    const String& get_Name() const override { return mName; }

private:
    String mName;
};

class AnyLink final : public Unknown_Over<Stub_Link, I_Link> {};
class AnyView final : public Unknown_Over<Stub_View, I_View> {};
class AnyTrigger final : public Unknown_Over<Stub_Trigger, I_Trigger> {};
class AnyStoredProcedure final : public Unknown_Over<Stub_StoredProcedure, I_StoredProcedure> {};

// A database that holds only the names of its schema objects. Its lookups ignore letter case,
// as a database's do, and answer a fresh object for a name it holds.
class FakeDatabase final : public Unknown_Over<Stub_Database, I_Database> {
public:
    std::vector<String> tables, links, views, triggers, procedures;

    smart_ptr<I_Table> get_Table(const String& name) const override {
        // The table gets the name as it was asked for, not as it is held: with ORDERS in the list,
        // asking for Orders gives a table named Orders.
        return Holds(tables, name) ? new NamedTable(name) : nullptr;
    }
    smart_ptr<I_Link> get_Link(const String& name) const override { return Holds(links, name) ? new AnyLink : nullptr; }
    smart_ptr<I_View> get_View(const String& name) const override { return Holds(views, name) ? new AnyView : nullptr; }
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override {
        return Holds(triggers, name) ? new AnyTrigger : nullptr;
    }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override {
        return Holds(procedures, name) ? new AnyStoredProcedure : nullptr;
    }

private:
    static bool Holds(const std::vector<String>& names, const String& name) {
        // Whole names are compared, so Table_1 does not match table_11.
        for (const String& held : names) {
            if (held.caseCompare(name) == 0) return true;
        }
        return false;
    }
};

}  // namespace kor::test
