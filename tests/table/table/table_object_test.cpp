/*
 * Drives one table through its fields, names, record moves, busy count and detachment from its
 * database. Most tests use table "t" with ID 3 from the fixture and add just the fields they need.
 * Set changes a field's buffer, AddRecord stores the buffers as a record, and a move reads a
 * record back into them, so what Get returns depends on the last Set or move. Tests of refused
 * calls also check that names, fields or values stayed as they were.
 */
#include <functional>
#include <set>
#include <string>

#include "frame/error_codes.h"
#include "index/sort/sort_order.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/code_of.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

TEST_F(TableTest, CountsOnlyUserFieldsAndReachesThemByPositionAndName) {
    // The pseudo-fields RecID and OID are found by name, in any letter case, but have a count of
    // their own and take no position.
    EXPECT_EQ(table->get_PseudoFieldCount(), 2u);
    EXPECT_EQ(table->get_Field(String("recid"))->get_Type(), kTypeRecID);
    EXPECT_EQ(table->get_Field(String("OID"))->get_Type(), kTypeOID);
    EXPECT_EQ(table->get_FieldCount(), 0u);
    EXPECT_FALSE(table->get_Field(u16(1)));

    smart_ptr<I_FieldEx> a = Add("a"), b = Add("b");
    EXPECT_EQ(table->get_FieldCount(), 2u);
    EXPECT_EQ(table->get_Field(u16(1)).get(), static_cast<I_Field*>(a.get()));
    EXPECT_EQ(table->get_Field(u16(2)).get(), static_cast<I_Field*>(b.get()));
    // Positions run from 1, so with two fields both 0 and 3 are outside, as is the largest u16.
    // Such a position gives null, not an error.
    for (u16 outside : {u16(0), u16(3), u16(0xFFFF)}) EXPECT_FALSE(table->get_Field(outside)) << outside;
    EXPECT_EQ(table->get_Field(String("B")).get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(table->get_FieldByID(b->get_ID()).get(), static_cast<I_Field*>(b.get()));
    // b was added last, so the ID after its own belongs to no field yet.
    EXPECT_FALSE(table->get_FieldByID(u16(b->get_ID() + 1)));
    EXPECT_NE(a->get_ID(), b->get_ID());
}

TEST_F(TableTest, RefusesFieldNamesThatAreNoIdentifiersOrInUse) {
    // The cases share one table and run in order: "_A" is refused only because "_a" was accepted
    // just before it. The two long names sit on either side of the limit of 128 characters.
    const struct {
        std::string name;
        u32 code;
    } cases[] = {
        {"", err::kInvalidFieldName},
        {"1a", err::kInvalidFieldName},
        {std::string(129, 'x'), err::kInvalidFieldName},
        {std::string(128, 'x'), 0},
        {"_a", 0},
        {"_A", err::kFieldNameNotUnique},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodeOf([&] { Add(c.name.c_str()); }), c.code) << c.name;
    }
    // Only the name of 128 letters and "_a" got in; a refused name leaves no field behind.
    EXPECT_EQ(table->get_FieldCount(), 2u);
}

TEST_F(TableTest, DropsAFieldMovingThoseBehindUpAndKeepingTheirIDs) {
    smart_ptr<I_FieldEx> a = Add("a"), b = Add("b"), c = Add("c");
    const u16 idC = c->get_ID();
    for (i32 v : {1, 2, 3}) {
        Set(*a, v);
        table->AddRecord();
    }
    table->DropField(b);
    EXPECT_EQ(table->get_FieldCount(), 2u);
    // c moves from position 3 to 2, while its ID stays, so a position must not be kept across a
    // drop but an ID may be.
    EXPECT_EQ(table->get_Field(u16(2)).get(), static_cast<I_Field*>(c.get()));
    EXPECT_EQ(c->get_ID(), idC);
    EXPECT_FALSE(table->get_Field(String("b")));
    EXPECT_EQ(table->get_RecordCount(), 3u);

    // The field after a drop takes a new ID, never the dropped one's.
    smart_ptr<I_FieldEx> d = Add("d");
    // The comparison is with c, which held the highest ID so far; b's ID lies free below it and
    // must not come back.
    EXPECT_GT(d->get_ID(), idC);

    // Records outlive the drop of a field as long as another one is left. Once the last user field
    // goes, the three records and their slots go too.
    table->DropField(a);
    table->DropField(c);
    table->DropField(d);
    EXPECT_EQ(table->get_FieldCount(), 0u);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 0u);
}

// A field a host still holds after its table dropped it is refused, under the code of a field
// that is not there and in words that say it was dropped, by every read, write, search, sort and
// setting; a value given to it reaches no record, its table and the field's old name are left
// alone, and a record added after the refusals holds the other fields' values.
TEST_F(TableTest, AFieldHeldAfterItsDropSaysItWasDropped) {
    smart_ptr<I_FieldEx> a = Add("a");
    smart_ptr<I_FieldEx> b = Add("b");
    smart_ptr<I_FieldEx> text = table->AddFieldEx(String("s"), kTypeText, kFieldNullable, nullptr);
    Set(*a, 1);
    Set(*b, 2);
    table->AddRecord();
    const smart_ptr<I_Value> words = text->get_Value()->Clone(false);
    words->put_String(String("lost"));
    table->DropField(b);
    table->DropField(text);
    // a and b have the same type, so this value would suit b, and a refusal of it comes from the
    // drop and not from a mismatch.
    const smart_ptr<I_Value> value = a->get_Value();
    SortOrder order;
    // Adding a dropped field to an order is accepted; the refusal comes when the table sorts by
    // it.
    order.AddItem(b.get(), 0, kSortAscending);
    // b is a number and text a string field, so both kinds of value are covered. Each entry makes
    // one refused call, and its index is printed when a check fails.
    const std::function<void()> uses[] = {
        [&] { b->put_Name(String("c")); },
        [&] { b->put_Nullable(false); },
        [&] { b->put_Indexed(true); },
        [&] { b->put_Unique(true); },
        [&] { b->put_MaxLength(9); },
        [&] { b->put_DefaultValue(value); },
        [&] { b->put_MethodText(String("a + 1")); },
        [&] { b->Reindex(); },
        [&] { b->put_Value(value); },
        [&] { b->put_IsNull(true, kKeepOldValue); },
        [&] { b->get_ValueForChange(kKeepOldValue); },
        [&] { b->CopyValueFrom(a); },
        [&] { b->ResetValue(kKeepOldValue); },
        [&] { text->put_Value(words); },
        [&] { text->put_IsNull(true, kKeepOldValue); },
        [&] { text->get_ValueForChange(kKeepOldValue); },
        [&] { b->ReadRecValue(1, value->Clone(false)); },
        [&] { b->ReadRecord(1); },
        [&] { b->WriteRecValue(1, value); },
        [&] { text->ReadRecValue(1, words->Clone(false)); },
        [&] { b->FindValue(value, nullptr, false); },
        [&] { b->FindNulls(nullptr); },
        [&] { b->FindDistinct(nullptr); },
        [&] { text->FindLike(words, 0, nullptr, false); },
        [&] { table->Sort(nullptr, smart_ptr<I_Field>(b.get()), true); },
        [&] { table->Sort(nullptr, order); },
    };
    for (size_t i = 0; i < std::size(uses); ++i) {
        std::string said;
        const u32 code = CodeOf([&] {
            try {
                uses[i]();
            } catch (const xException& failure) {
                // CodeOf gives back only the code, so the words are copied here and the exception
                // is passed on to it.
                said = failure.what();
                throw;
            }
        });
        EXPECT_EQ(code, err::kFieldNotFound) << i;
        EXPECT_NE(said.find("was dropped from table"), std::string::npos) << i << ": " << said;
    }
    // The attempts above to rename b to "c" and to give it an index must have left no trace.
    EXPECT_EQ(b->get_Name(), String("b"));
    EXPECT_FALSE(b->get_Indexed());
    EXPECT_EQ(table->get_FieldCount(), 1u);
    Set(*a, 3);
    const RecID added = table->AddRecord();
    EXPECT_EQ(table->get_RecordCount(), 2u);
    // The buffer was set to 3 by hand, so the record is read back first; otherwise the check could
    // pass without the value having been stored.
    a->ReadRecord(added);
    EXPECT_EQ(Get(*a), 3);
}

TEST_F(TableTest, RenamesUnlessOnlyTheLetterCaseDiffers) {
    // The table is entered in the map by hand, so that the rename has an entry to move and a name
    // to clash with.
    database->names.Add(table->get_Name(), static_cast<I_Table*>(table.get()));
    // "T" equals "t" when case is ignored, so the call is accepted without error and the old
    // spelling stays.
    table->put_Name(String("T"));
    EXPECT_EQ(table->get_Name(), String("t"));
    table->put_Name(String("people"));
    EXPECT_EQ(table->get_Name(), String("people"));
    EXPECT_EQ(database->names.Find(String("PEOPLE")), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(database->names.Find(String("t")), nullptr);

    smart_ptr<Table> other =
        Table::Make(database.get(), String("other"), 4, kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // "People" clashes with "people" in the map, which ignores case. The refused table keeps its
    // name.
    EXPECT_EQ(CodeOf([&] { other->put_Name(String("People")); }), err::kTableNameNotUnique);
    EXPECT_EQ(other->get_Name(), String("other"));
}

TEST_F(TableTest, MovesOverLiveRecordsOnlyAndKeepsTheCurrentOneAtTheEnds) {
    smart_ptr<I_FieldEx> a = Add("a");
    // In an empty table there is no first record to move to, yet IsFirstRecord answers true, since
    // nothing lies before the current position.
    EXPECT_FALSE(table->FirstRecord());
    EXPECT_TRUE(table->IsFirstRecord());
    for (i32 v = 1; v <= 5; ++v) {
        Set(*a, v * 10);
        table->AddRecord();
    }
    // Records 1, 3 and 5 are left, with holes between them that moves in both directions must step
    // over.
    table->DeleteRecord(2);
    table->DeleteRecord(4);

    std::vector<RecID> forward, backward;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) forward.push_back(table->get_RecID());
    EXPECT_EQ(forward, (std::vector<RecID>{1, 3, 5}));
    // The last NextRecord answered false without moving or clearing anything, so record 5 is still
    // current and its 50 is in the buffer.
    EXPECT_EQ(Get(*a), 50);
    EXPECT_TRUE(table->IsLastRecord());
    for (bool more = table->LastRecord(); more; more = table->PrevRecord()) backward.push_back(table->get_RecID());
    EXPECT_EQ(backward, (std::vector<RecID>{5, 3, 1}));
    EXPECT_TRUE(table->IsFirstRecord());
    EXPECT_EQ(Get(*a), 10);

    // A hole is refused, and nothing moves.
    EXPECT_EQ(CodeOf([&] { table->put_RecID(4); }), err::kRecordNotFound);
    // A RecID far beyond the table gets the same code as a hole within it.
    EXPECT_EQ(CodeOf([&] { table->put_RecID(999999); }), err::kRecordNotFound);
    EXPECT_EQ(table->get_RecID(), 1u);
    table->put_RecID(3);
    EXPECT_EQ(Get(*a), 30);
    // The OID holds the table's ID in its upper 32 bits and the RecID in the lower 32. Here both
    // happen to be 3: the fixture made the table with ID 3, and record 3 is current.
    EXPECT_EQ(table->get_OID(), (u64(3) << 32) | 3u);
    EXPECT_EQ(table->get_FieldEx(String("RecID"))->get_Value()->get_ULong(), 3u);
    // RecID 0 is accepted, unlike a hole, and means no current record. The OID then keeps only its
    // table half, and NextRecord does not start over from the first record.
    table->put_RecID(0);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_EQ(table->get_OID(), u64(3) << 32);
    EXPECT_FALSE(table->NextRecord());
}

TEST_F(TableTest, ReadsOnlyTheGivenFieldsOnAMove) {
    smart_ptr<I_FieldEx> a = Add("a"), b = Add("b");
    Set(*a, 1);
    Set(*b, 2);
    table->AddRecord();
    // Values that were never stored show which fields a move reads: a field that is read falls
    // back to its stored 1 or 2, one that is skipped keeps its 7 or 8.
    Set(*a, 7);
    Set(*b, 8);
    smart_ptr<BitSet> onlyB(new BitSet(2));
    // The set holds field positions counted from 1, so 2 stands for b.
    onlyB->Append(2);
    EXPECT_TRUE(table->FirstRecord(onlyB));
    EXPECT_EQ(Get(*a), 7);
    EXPECT_EQ(Get(*b), 2);
    // The next move reads its own fields alone, none of the last one's.
    Set(*b, 9);
    // Were b still read because of the last set, its 9 would turn back into the stored 2.
    smart_ptr<BitSet> onlyA(new BitSet(2));
    onlyA->Append(1);
    EXPECT_TRUE(table->FirstRecord(onlyA));
    EXPECT_EQ(Get(*a), 1);
    EXPECT_EQ(Get(*b), 9);
}

TEST_F(TableTest, CountsBusyHoldersDownToZeroAndAnswersNoLinkOutsideItsList) {
    // A release without a holder must leave the count at 0. If it went to -1, the two holds and
    // one release below would end at 0, and the table would wrongly answer that it is free.
    table->put_IsBusy(false);
    EXPECT_FALSE(table->get_IsBusy());
    table->put_IsBusy(true);
    table->put_IsBusy(true);
    table->put_IsBusy(false);
    EXPECT_TRUE(table->get_IsBusy());
    table->put_IsBusy(false);
    EXPECT_FALSE(table->get_IsBusy());
    // The table has no links, so both positions lie outside the list and give null instead of an
    // error.
    EXPECT_FALSE(table->get_Link(u16(0)));
    EXPECT_FALSE(table->get_Link(u16(1)));
    EXPECT_FALSE(table->get_PrimaryKey());
    EXPECT_EQ(table->QueryInterface(I_Table::kIID), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(table->QueryInterface(I_TableEx::kIID), static_cast<I_TableEx*>(table.get()));
}

// A host may hold a table after its database let go of it (a drop, a close, the database's
// end). Such a table still answers its name and fields, holds no record, and refuses every
// change with 0x70503 instead of reaching a storage that is gone.
TEST_F(TableTest, LetGoOfByItsDatabaseHoldsNoRecordAndRefusesEveryChange) {
    smart_ptr<I_FieldEx> a = Add("a", kFieldIndexed | kFieldNullable);
    smart_ptr<I_FieldEx> b = Add("b");
    for (i32 v : {1, 2, 3}) {
        Set(*a, v);
        table->AddRecord();
    }
    table->DetachFromDatabase();

    EXPECT_EQ(table->get_Name(), String("t"));
    EXPECT_EQ(table->get_FieldCount(), 2u);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_FALSE(table->FirstRecord());
    EXPECT_FALSE(table->LastRecord());
    EXPECT_FALSE(table->NextRecord());
    EXPECT_FALSE(table->PrevRecord());
    // Record 2 was live before the detachment. Moves treat the table as an empty one, so the code
    // is that of a missing record, while the changes below fail with the code of a missing table.
    EXPECT_EQ(CodeOf([&] { table->put_RecID(2); }), err::kRecordNotFound);
    EXPECT_FALSE(table->PrevRecord());

    const std::function<void()> changes[] = {
        [&] { table->AddRecord(); },
        [&] { table->AddRecordCore(); },
        [&] {
            // Marks a field as changed, so that the update has something to write.
            Set(*a, 7);
            table->UpdateRecord(0);
        },
        [&] { table->DeleteRecord(1); },
        [&] { table->DeleteRecords(nullptr); },
        [&] { table->UpdateRecords(nullptr); },
        [&] { Add("c"); },
        [&] { table->DropField(b); },
        [&] { table->ChangeFieldType(b, kTypeLLong, 0, nullptr); },
        [&] { table->Reindex(); },
        [&] { table->Compact(); },
        [&] { table->put_IndexMaintenance(false); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(CodeOf(changes[i]), err::kTableNotFound) << i;
    // The Add and both calls on b were refused before they touched the field list, so b is still
    // the same object at position 2.
    EXPECT_EQ(table->get_FieldCount(), 2u);
    EXPECT_EQ(table->get_Field(u16(2)), b);
}

// A field's ID keys its files. Once the counter has run out (many adds, drops or type changes
// in one session), a new field takes the lowest ID that no field holds, never 0 or the ID of a
// detached field, and dropping it leaves the other fields' values alone.
TEST_F(TableTest, GivesANewFieldAnIDNoOtherFieldHoldsOnceTheCounterHasRunOut) {
    smart_ptr<I_FieldEx> a = Add("a");
    smart_ptr<I_FieldEx> b = Add("b");
    Set(*a, 42);
    Set(*b, 7);
    table->AddRecord();
    // The pseudo-fields hold IDs as well, so they are counted in; otherwise the lowest free ID
    // worked out here could be one of theirs.
    std::set<u16> held;
    for (const char* name : {"RecID", "OID", "a", "b"}) held.insert(table->get_FieldEx(String(name))->get_ID());
    u16 lowestFree = 1;
    while (held.count(lowestFree) != 0) ++lowestFree;

    // The loop needs no body, because get_NextFieldID moves the counter on with each call. Reading
    // it just to look at it uses up an ID.
    while (table->get_NextFieldID() < 0xFFFE) {
    }
    // Dropping c frees its ID again, so each round must arrive at the same lowest one, whereas
    // before the counter ran out a dropped ID was not given out again.
    for (int round = 0; round < 3; ++round) {
        smart_ptr<I_FieldEx> c = Add("c");
        EXPECT_EQ(c->get_ID(), lowestFree) << round;
        table->DropField(c);
    }
    // The move reads the record again, so 42 and 7 come from the files of a and b, which a shared
    // ID would have put at risk.
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(Get(*a), 42);
    EXPECT_EQ(Get(*b), 7);
}

TEST_F(TableTest, ChangesAFieldsTypeInItsPlaceKeepingNameIDValuesAndIndex) {
    // b stands between two other fields, so that a change of its position would show, and it is
    // indexed, so that its index has to be rebuilt for the new type.
    smart_ptr<I_FieldEx> a = Add("a"), b = Add("b", kFieldNullable | kFieldIndexed), c = Add("c");
    for (i32 v = 1; v <= 6; ++v) {
        Set(*a, v);
        Set(*b, -v * 1000);
        table->AddRecord();
    }
    // The holes at 2 and 5 check that values stay with their RecIDs and do not close up: 1, 3, 4
    // and 6 are left.
    table->DeleteRecord(2);
    table->DeleteRecord(5);
    const u16 id = b->get_ID();

    smart_ptr<I_Field> changed = table->ChangeFieldType(b, kTypeLLong, 0, nullptr);
    ASSERT_TRUE(changed);
    // The change gives a new field object under the old ID, name and position. The old pointer b
    // no longer stands for the table's field, so later code must use the returned one.
    EXPECT_NE(changed.get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(changed->get_Type(), kTypeLLong);
    EXPECT_EQ(changed->get_ID(), id);
    EXPECT_TRUE(changed->get_Indexed() && changed->get_Nullable());
    EXPECT_EQ(table->get_Field(String("b")).get(), changed.get());
    EXPECT_EQ(table->get_Field(u16(2)).get(), changed.get());
    EXPECT_EQ(table->get_Field(u16(3)).get(), static_cast<I_Field*>(c.get()));
    EXPECT_EQ(table->get_FieldCount(), 3u);

    auto fresh = table->get_FieldEx(u16(2));
    // Closing and opening the storage makes the reads below rely on what the files hold and not on
    // what the change left in memory.
    table->get_Storage()->Close();
    table->get_Storage()->Open();
    for (RecID rec : {1u, 3u, 4u, 6u}) {
        table->put_RecID(rec);
        // Record 4, for example, was stored as -4 * 1000 and must read -4000 through the wider
        // type.
        EXPECT_EQ(fresh->get_Value()->get_LLong(), -i64(rec) * 1000) << rec;
        EXPECT_EQ(Get(*a), i32(rec));
    }
    EXPECT_EQ(Indexed(*fresh, -4000, 6), std::vector<RecID>{4});
    // The index counts the four live records, not the six slots.
    EXPECT_EQ(IndexSize(*fresh), 4u);

    // Pseudo-field types change nothing.
    EXPECT_EQ(table->ChangeFieldType(fresh, kTypeRecID, 0, nullptr).get(), static_cast<I_Field*>(fresh.get()));
}

TEST_F(TableTest, LeavesAFieldAsItWasWhenItsTypeCannotChange) {
    smart_ptr<I_FieldEx> a = Add("a");
    Set(*a, 42);
    table->AddRecord();
    const u16 nextID = table->get_NextFieldID();
    // 999 is no known type. Only a failure is asked for here, not a certain code.
    EXPECT_NE(CodeOf([&] { table->ChangeFieldType(a, VALUE_TYPE(999), 0, nullptr); }), 0u);
    // A method text would make the field a calculated one, which a type change of a stored field
    // refuses.
    smart_ptr<I_PropertyContainer> formula(new PropertyContainer);
    formula->Add(new Prop_MethodSql(String("a + 1")));
    EXPECT_EQ(CodeOf([&] { table->ChangeFieldType(a, kTypeLLong, 0, formula); }), err::kIdentityFieldRefused);
    // A null field is no error: the call answers null.
    EXPECT_FALSE(table->ChangeFieldType(nullptr, kTypeLLong, 0, nullptr));

    EXPECT_EQ(table->get_Field(String("a")).get(), static_cast<I_Field*>(a.get()));
    EXPECT_EQ(table->get_FieldCount(), 1u);
    // Taking an ID moves the counter on by itself; the check shows that the failed changes did not
    // set it back.
    EXPECT_GT(table->get_NextFieldID(), nextID);
    // The move reads the record again, so 42 is the stored value and not one left in the buffer.
    table->put_RecID(1);
    EXPECT_EQ(Get(*a), 42);
}

// Uses no fixture, since that makes a persistent table. A derived one also counts as temporary,
// and the name RecID, which the persistent table answers, finds nothing here.
TEST(DerivedTable, HasNoPseudoFields) {
    smart_ptr<OpenDatabase> database(new OpenDatabase(smart_ptr<I_DatabaseStorage>(new RamDatabaseStorage)));
    smart_ptr<Table> table =
        Table::Make(database.get(), String("d"), -1, kTableDerived, kStorageRAM, kTableStorageSeparate);
    EXPECT_EQ(table->get_PseudoFieldCount(), 0u);
    EXPECT_TRUE(table->get_IsTemporary());
    EXPECT_FALSE(table->get_Field(String("RecID")));
}

}  // namespace
}  // namespace kor::test
