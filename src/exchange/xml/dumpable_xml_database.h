#pragma once

#include <vector>

#include "exchange/xml/dumpable_xml.h"
#include "exchange/xml/dumpable_xml_field.h"
#include "exchange/xml/dumpable_xml_link.h"
#include "kor/database.h"

namespace kor {

class I_IndexStyle;
class I_Localizable;

// The element handler of a whole database, the root "Database" of its dump:
//
//   <DatabaseDesc Name="shop.kdb">       settings, locale, index styles, then one element per
//     <DatabaseMode>4</DatabaseMode>     table, link, view, stored procedure and trigger, each
//     ...                                after a count that loading passes over
//   </DatabaseDesc>
//   <DatabaseData>                       the records of every table, then the pairs of every
//     ...                                binary link
//   </DatabaseData>
//
// Tables and links write and read their own elements (Dumpable_XML_Table, Dumpable_XML_Link).
// Texts of value elements are escaped; names and SQL texts stand in attributes.
//
// Loading into a closed database builds the database from the description: its settings come
// first, then it is created (before its first table, view, stored procedure or trigger, and at
// the end of the description at the latest), and every object follows. Loading into an open
// database skips the description and appends the records to the tables of the dumped names.
//
// While the records come, each table carries temporary fields that hold the dumped RecIDs and
// pointers, foreign keys let pointers come before their keys, and the triggers that the load
// made stay silent. At the end of the data the pointers are rebuilt, every foreign-key pointer
// must name a key (xLinkError 0x81524 otherwise), the temporary fields go and the triggers
// wake. `EndLoad` puts the database in the same state when a load ends otherwise: after the
// description alone, or by a failure.
class Dumpable_XML_Database : public Dumpable_XML {
public:
    explicit Dumpable_XML_Database(const smart_ptr<I_Database>& database);
    ~Dumpable_XML_Database() override;

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;

    // Called once the parser is done, however the load went. After a failure (`failed`) the
    // records loaded so far get what pointers can be rebuilt, and nothing is checked or thrown:
    // the first failure is the one to report.
    void EndLoad(bool failed);

    const smart_ptr<I_DatabaseEx>& get_Database() const noexcept { return mDatabase; }

private:
    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
    static void EndElement(void* userData, const UChar* name);
    static void CharacterData(void* userData, const UChar* text, int length);

    void OnStart(i32 id, const UChar** attributes);
    void OnEnd(i32 id);

    // Pushes a handler made for an element; it pops and releases itself at the element's end.
    void Push(Dumpable_XML* handler);
    void EnsureCreated();
    // Once all tables exist, the ObjectPtr fields get the targets described after them.
    void SetPendingTargets();
    void CreateTrigger(const UChar** attributes);
    void ApplyCollationAttribute(i32 id);

    // The links on values of the database let pointer records come before their keys.
    void HoldForeignKeys();
    // They check each record again; with `verify` every stored pointer must name a key.
    void ReleaseForeignKeys(bool verify);
    // The pointers rebuilt, the foreign keys checking again, the temporary fields gone, the
    // triggers awake. With `verify` every foreign-key pointer must name a key.
    void FinishLoad(bool verify);

    void DumpLocaleInfo();
    void DumpIndexStyles();
    // Each trigger with its SQL text and the name of its table or view.
    void DumpTriggers();

    String mText;
    smart_ptr<I_DatabaseEx> mDatabase;
    I_Localizable* mLocale = nullptr;  // the database's own face; null when it has none
    i32 mCurrent = kNoElement;
    smart_ptr<I_IndexStyle> mIndexStyle;  // made by the last "IndexStyle"
    PendingObjectPtrTargets mPendingTargets;
    LoadedLinkNames mLinkNames;
    std::vector<smart_ptr<I_Link>> mHeldKeys;  // links on values whose pointer checks are held
    bool mFinished = false;
    const bool mWasOpen;  // when the load began: the dump's description is passed over
};

}  // namespace kor
