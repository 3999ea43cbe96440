#pragma once

#include <map>
#include <memory>
#include <string>

#include "index/string/string_index.h"
#include "index/styles/index_style.h"
#include "index/support/ram_page_store.h"
#include "storage/pages/cached_file.h"
#include "text/locale/localizable_imp.h"

namespace kor::test {

// Locale settings of their own, as a string field carries them.
class FieldSettings final : public Unknown_Over<Localizable_Imp, I_Localizable> {
public:
    explicit FieldSettings(const char* locale) : Unknown_Over(DefaultLocale::kNone) { put_LocaleName(locale); }
    bool get_IsByteSwapped() const override { return false; }
};

// The whole texts of the records, as the field storage keeps them.
class RecordTexts final : public Unknown_Imp<I_IndexTextSource> {
public:
    bool ReadText(RecID recID, I_Value& value) override {
        auto it = texts.find(recID);
        if (it == texts.end()) return false;
        value.put_String(it->second.data(), it->second.data() + it->second.size());
        return true;
    }
    std::map<RecID, std::u16string> texts;
};

// The options a string field hands its index.
struct StyleOptions {
    bool byWords = false;
    i32 ignoreLength = -1;  // -1: not given
    const char16_t* ignoreWords = nullptr;
};

// A string index over a page file on a small cache (or, with `ram`, over a store in memory
// whose disk bytes can be read), in either byte order, that can be closed and opened again;
// it reads whole texts from `records`.
struct StringIndexPlace {
    StringIndexPlace(const char* locale, bool swapped, bool unique = false, StyleOptions options = {},
                     const char* storageEncoding = nullptr, bool ram = false)
        : settings(make_counted<FieldSettings>(locale)), file(swapped, 6), unique(unique) {
        if (ram) disk = std::make_shared<RamDisk>(swapped);
        if (storageEncoding != nullptr) settings->put_StorageEncoding(storageEncoding);
        key = CreateValue_String(kValueNullable, 1000, settings.get());
        style = make_counted<IndexStyle>(nullptr, String("style"), true, 1);
        if (options.byWords) style->Add(make_counted<Prop_ByWords>(true));
        if (options.ignoreLength >= 0) style->Add(make_counted<Prop_IgnoreLength>(options.ignoreLength));
        if (options.ignoreWords != nullptr) style->Add(make_counted<Prop_IgnoreWords>(String(options.ignoreWords)));
        records = make_counted<RecordTexts>();
        Make();
        index->Create();
    }
    ~StringIndexPlace() { index = nullptr; }

    void Make() {
        I_Converter* converter = settings->get_StorageConverter();
        if (disk) {
            auto owned = std::make_unique<RamPageStore>(disk);
            store = owned.get();
            index =
                CreateStringIndex(unique ? 5 : 4, *key, std::move(owned), String("index_1"), style.get(), converter);
        } else {
            index = CreateStringIndex(unique ? 5 : 4, *key, file.file.get(), String("index_1"), style.get(), converter);
        }
        Imp().put_TextSource(records.get());
    }
    void Reopen() {
        index->Close();
        index = nullptr;
        file.DropCache();
        Make();
        index->Open();
    }
    I_Value& Text(std::u16string_view text) {
        key->put_String(text.data(), text.data() + text.size());
        return *key;
    }
    // Inserts the record's text and remembers it as the record's whole text.
    void Insert(std::u16string_view text, RecID recID) {
        records->texts[recID] = std::u16string(text);
        index->Insert(&Text(text), recID);
    }
    void Remove(RecID recID) {
        index->Remove(&Text(records->texts.at(recID)), recID);
        records->texts.erase(recID);
    }
    Index_String& Imp() const { return static_cast<Index_String&>(*index); }

    smart_ptr<FieldSettings> settings;
    CachedFile file;
    std::shared_ptr<RamDisk> disk;
    RamPageStore* store = nullptr;
    bool unique;
    smart_ptr<Value_string> key;
    smart_ptr<IndexStyle> style;
    smart_ptr<RecordTexts> records;
    smart_ptr<I_Index> index;
};

// The keys of the index in its order, each with its RecIDs.
inline std::vector<std::pair<std::u16string, std::vector<RecID>>> KeysOf(I_Index& index) {
    std::vector<std::pair<std::u16string, std::vector<RecID>>> out;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    smart_ptr<I_Value> value = it->CreateValue();
    bool ended = true;
    for (RecID r = it->First(); r != 0; r = it->NextRecID(&ended)) {
        if (ended || out.empty()) {
            it->GetValue(*value);
            const String text = value->get_String();
            out.emplace_back(std::u16string(text.begin(), text.end()), std::vector<RecID>{});
        }
        out.back().second.push_back(r);
    }
    return out;
}

}  // namespace kor::test
