/*
 * Builds system tables and their columns and sets their text encoding and ciphers. A table is made
 * first, its columns are then added one by one, and the encoding and cipher functions later walk
 * the finished columns by position. Optional abilities are found by asking an object for an
 * interface, so a column that lacks one is passed over.
 */
#include "database/schema/system_table.h"

#include "fields/field_factory.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/schema.h"
#include "kor/storages.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"
#include "storage/volume/volume.h"
#include "text/crypto/encryptable_imp.h"

namespace kor {

namespace {

// A null object and an unsupported interface both come out as null, so callers need a single test.
template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

// Holds an object's loading flag raised, so that a setting changed meanwhile is not stored.
class LoadingScope {
public:
    // The old flag is read before it is raised, so a part that was already loading is still
    // loading after the scope. A null part makes the scope do nothing.
    explicit LoadingScope(I_SchemaStorable* part) : mPart(part), mWas(part != nullptr && part->get_IsLoading()) {
        if (mPart != nullptr) mPart->put_IsLoading(true);
    }
    ~LoadingScope() {
        if (mPart != nullptr) mPart->put_IsLoading(mWas);
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    I_SchemaStorable* mPart;
    bool mWas;
};

// Without a storage or a description volume the answer is false, which selects plain UTF-16 in
// SetSystemTableEncoding.
bool IsDescriptionSwapped(I_DatabaseEx& database) {
    const smart_ptr<I_DatabaseStorage> storage = database.get_Storage();
    const smart_ptr<I_Volume> volume = storage ? storage->get_Volume(kVolumeDescription, false) : nullptr;
    return volume && volume->get_NeedSwap();
}

Encryptable_Imp* CiphersOf(I_Unknown* object) { return dynamic_cast<Encryptable_Imp*>(As<I_EncryptableEx>(object)); }

// The table's ciphers when it keeps any, else those of each column.
template <class Step>
void ForEachCipherHolder(I_TableEx& table, Step step) {
    // Stopping here keeps a table with its own holder from having the step run on its columns as
    // well.
    if (Encryptable_Imp* own = CiphersOf(&table)) {
        step(*own);
        return;
    }
    const u16 count = table.get_FieldCount();
    // Column positions count from 1, so the loop includes count itself.
    for (u16 position = 1; position <= count; ++position) {
        const smart_ptr<I_FieldEx> field = table.get_FieldEx(position);
        if (Encryptable_Imp* column = CiphersOf(field.get())) step(*column);
    }
}

}  // namespace

// The local pointer ends with this function, so the returned reference relies on the database
// keeping the table.
I_TableEx& MakeSystemTable(I_DatabaseEx& database, const char* name) {
    const smart_ptr<I_Table> table =
        database.MakeTableObject(String(name), kTableSystem, kStorageDefault, kTableStorageSeparate);
    auto* tableEx = As<I_TableEx>(table.get());
    if (tableEx == nullptr)
        throw xInternalError(err::kInvalidParameter, String("The database made no system table"), String(name));
    return *tableEx;
}

I_FieldEx& AddSystemColumn(I_TableEx& table, const SystemColumn& column) {
    smart_ptr<I_PropertyContainer> properties;
    // A column with none of these settings is created with a null container. The deletion rule
    // goes in only together with a target, so onDeletion has no effect on other columns.
    if (column.maxLength != 0 || column.segmentSize != 0 || column.target != nullptr) {
        properties = new PropertyContainer;
        if (column.maxLength != 0) properties->Add(new Prop_MaxLen(column.maxLength));
        if (column.segmentSize != 0) properties->Add(new Prop_SegmentSize(column.segmentSize));
        if (column.target != nullptr) {
            properties->Add(new Prop_Target(smart_ptr<I_Unknown>(column.target)));
            properties->Add(new Prop_OnDeletion(column.onDeletion));
        }
    }
    const smart_ptr<I_FieldEx> field =
        CreateTableField(smart_ptr<I_Table>(&table), String(column.name), column.type, column.flags, properties);
    // A pointer column is also a link and has to be registered with the table as one; other
    // columns give null here.
    if (auto* link = As<I_Link>(field.get())) table.AddLink(smart_ptr<I_Link>(link));
    return *field;
}

void SetSystemTableEncoding(I_TableEx& table, I_DatabaseEx& database) {
    const char* encoding = IsDescriptionSwapped(database) ? "UTF-16BE" : "UTF-16";
    const u16 count = table.get_FieldCount();
    for (u16 position = 1; position <= count; ++position) {
        const smart_ptr<I_FieldEx> field = table.get_FieldEx(position);
        auto* text = As<I_Localizable>(field.get());
        if (text == nullptr) continue;
        // Lives for one pass of the loop, so each column's flag is restored before the next column
        // is taken.
        LoadingScope loading(As<I_SchemaStorable>(field.get()));
        text->put_StorageEncoding(encoding);
    }
}

void InstallSystemTableCiphers(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                               const smart_ptr<I_Encryptor>& decryptor) {
    ForEachCipherHolder(table, [&](Encryptable_Imp& holder) { holder.put_Encryptors(encryptor, decryptor); });
}

void RecodeSystemTable(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                       const smart_ptr<I_Encryptor>& decryptor) {
    // Takes the same path over the holders as InstallSystemTableCiphers, but calls
    // ChangeEncryptors instead of put_Encryptors.
    ForEachCipherHolder(table, [&](Encryptable_Imp& holder) { holder.ChangeEncryptors(encryptor, decryptor); });
}

}  // namespace kor
