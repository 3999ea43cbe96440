#include "database/object/database_imp.h"
#include "fields/blob/blob_field.h"
#include "fields/boolean_field.h"
#include "fields/fixed_binary_field.h"
#include "fields/string_fields.h"
#include "fields/varbinary_field.h"
#include "frame/error_codes.h"
#include "frame/version.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "links/binary/binary_link_imp.h"

namespace kor {

// Files of an older format are read with the schema of today and then converted step by step,
// one step for each format between the file's and the current one. The header keeps the old
// version until every step and the index rebuild are done. A file that cannot be converted (BLOB
// values under a data key that was not given, a VarChar column longer than one holds now) is
// refused once the schema is read and before any value is converted, so that it stays as it
// was: the conversions cannot tell a converted file from an old one.

namespace {

constexpr u16 kFormat200 = 0x200;
constexpr u16 kFormat230 = 0x230;
constexpr u16 kFormat240 = 0x240;
constexpr u16 kFormat250 = 0x250;

// VarChar values up to this many characters were kept in the present form already; longer
// ones, up to the 2044 characters that a VarChar column holds at most, are converted.
constexpr u32 kVarCharKeptLength = 1022;

// BLOB, Text, Picture and the two codes behind them, which files of older formats may hold.
constexpr u32 kLastBlobKind = 27;

bool IsBlobKind(VALUE_TYPE type) { return type >= kTypeBLOB && u32(type) <= kLastBlobKind; }

template <class Field>
void Convert(I_FieldEx& field) {
    if (auto* typed = dynamic_cast<Field*>(&field)) typed->ConvertOnOpen();
}

// The maximum length the schema holds for a field. A VarChar column reads back at most
// 2044 characters, whatever its row says.
i32 StoredMaxLength(I_FieldEx& field) {
    auto* storable = static_cast<I_SchemaStorable*>(field.QueryInterface(I_SchemaStorable::kIID));
    const smart_ptr<I_Schema> schema = storable ? storable->get_Schema() : nullptr;
    bool found = false;
    const i32 length = schema ? schema->get_LongProperty(storable, field_property::kMaxLength, &found) : 0;
    return found ? length : i32(field.get_MaxLength());
}

bool IsEncrypted(const I_Unknown& object) {
    auto* encryptable = static_cast<I_Encryptable*>(const_cast<I_Unknown&>(object).QueryInterface(I_Encryptable::kIID));
    return encryptable != nullptr && encryptable->get_IsEncrypted();
}

// Raises the flag that lets a file that an older format lacks open empty, for as long as the
// schema loads.
class ReadingOldSchema {
public:
    ReadingOldSchema() { gReadingShemaNoExceptions = true; }
    ~ReadingOldSchema() { gReadingShemaNoExceptions = false; }
    ReadingOldSchema(const ReadingOldSchema&) = delete;
    ReadingOldSchema& operator=(const ReadingOldSchema&) = delete;
};

}  // namespace

bool Database_imp::IsUpgradableVersion(u16 version) {
    return version == kFormat200 || version == kFormat230 || version == kFormat240 || version == kFormat250;
}

void Database_imp::ForEachUserField(const std::function<void(I_FieldEx&)>& visit) const {
    ForEachUserTable([&](const smart_ptr<I_TableEx>& table) {
        for (u16 p = 1, n = table->get_FieldCount(); p <= n; ++p)
            if (smart_ptr<I_FieldEx> field = table->get_FieldEx(p)) visit(*field);
    });
}

void Database_imp::UpgradeSchema(u16 version) {
    bool load = true;
    if (version < kFormat250) {
        // The schema's long texts live in this column: it must read right before any row.
        if (get_HasStructureKey())
            if (smart_ptr<I_TableEx> items = FindTable(String("sysItem")))
                if (smart_ptr<I_FieldEx> texts = query_interface<I_FieldEx>(items->get_Field(String("TextValue"))))
                    Convert<KBlob>(*texts);
        PrepareUpgrade(version);
        load = false;
    }
    if (version <= kFormat200) {
        UpgradeFrom200(load);
        load = false;
    }
    if (version <= kFormat230) {
        UpgradeFrom230(load);
        load = false;
    }
    if (version <= kFormat240) {
        UpgradeFrom240(load);
        load = false;
    }
    UpgradeFrom250(load);
    mStorage->get_Header().put_FormatVersion(kCurrentFormatVersion);
    Reindex();
    Flush();
}

void Database_imp::PrepareUpgrade(u16 version) {
    {
        const ReadingOldSchema reading;
        Load();
    }
    RefuseUnconvertible(version);
    ForEachUserField([](I_FieldEx& field) {
        if (field.get_Type() == kTypeVarBinary) Convert<KVarBinary>(field);
    });
}

void Database_imp::RefuseUnconvertible(u16 version) const {
    // Values of a longer VarChar column would not fit the present one.
    if (version <= kFormat200)
        ForEachUserField([](I_FieldEx& field) {
            if (field.get_Type() == kTypeVarChar && StoredMaxLength(field) > i32(KVarChar::kMaxChars))
                throw xFieldError(err::kMaxLengthOutOfRange, field.get_Name());
        });
    if (version > kFormat240 || (get_Encryptor() && get_Decryptor())) return;
    ForEachUserTable([&](const smart_ptr<I_TableEx>& table) {
        const bool tableEncrypted = IsEncrypted(*table);
        for (u16 p = 1, n = table->get_FieldCount(); p <= n; ++p) {
            const smart_ptr<I_FieldEx> field = table->get_FieldEx(p);
            if (field && IsBlobKind(field->get_Type()) && (tableEncrypted || IsEncrypted(*field)))
                throw xEncryptionError(err::kEncryptedDataWithoutKey);
        }
    });
}

void Database_imp::UpgradeFrom200(bool load) {
    if (load) Load();
    ForEachUserField([](I_FieldEx& field) {
        if (field.get_Type() == kTypeVarChar && field.get_MaxLength() > kVarCharKeptLength) Convert<KVarChar>(field);
    });
}

void Database_imp::UpgradeFrom230(bool load) {
    if (load) Load();
    ForEachUserField([](I_FieldEx& field) {
        if (field.get_Type() == kTypeBoolean) Convert<KBoolean>(field);
    });
}

// BLOB values of an encrypted table move to the present cipher layout; the refusal above has
// made sure that a data key is there when they need one.
void Database_imp::UpgradeFrom240(bool load) {
    if (load) Load();
    const bool hasDataKey = get_Encryptor() && get_Decryptor();
    ForEachUserField([&](I_FieldEx& field) {
        const VALUE_TYPE type = field.get_Type();
        if (type == kTypeFixedBinary) {
            Convert<KFixedBinary>(field);
        } else if (IsBlobKind(type) && hasDataKey) {
            Convert<KBlob>(field);
        }
    });
}

// Binary links of the older layout kept both sides in indexes.
void Database_imp::UpgradeFrom250(bool load) {
    if (load) Load();
    for (u32 i = 1; i <= get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = get_LinkAt(i);
        if (!link || link->get_LinkType() != kLinkBinary) continue;
        if (auto* binary = dynamic_cast<Binary_Link_Imp*>(link.get())) binary->UpgradeStorage();
    }
}

}  // namespace kor
