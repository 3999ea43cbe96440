#pragma once

#include <vector>

#include "index/index.h"
#include "index/pages/byte_page.h"
#include "index/pages/not_unique_page.h"
#include "index/pages/unique_page.h"
#include "kshared/io/file.h"

namespace kor {

// The kinds of index a field asks the factory for.
enum class EIndexKind : u32 {
    kByte = 1,       // one-byte values: per byte value, a run of pages of RecIDs
    kUnique = 2,     // (value, RecID) entries, one per value
    kNotUnique = 3,  // values, each with the sorted list of its RecIDs
    kString = 4,
    kStringUnique = 5,
};

// Sorted values, each with the list of RecIDs that hold it; a value whose list outgrows a page
// lives on a marked chain of pages.
class Index_NotUnique : public Index_Imp {
public:
    Index_NotUnique(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                    I_Converter* converter);

    smart_ptr<I_IndexIterator> CreateIterator() override;
    std::unique_ptr<Index_Page_imp> CreatePageObject() override;
    // Steps over whole big chains in value searches.
    void SearchPages(IndexSearchState& state) override;
    void NarrowSearch(IndexSearchState& state) override;

protected:
    bool get_PagesSortByFirstKeys() const override;
};

// Sorted (value, RecID) entries, one per value.
class Index_Unique : public Index_Imp {
public:
    Index_Unique(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name);

    bool get_IsUnique() const override { return true; }
    smart_ptr<I_IndexIterator> CreateIterator() override;
    std::unique_ptr<Index_Page_imp> CreatePageObject() override;

protected:
    bool get_PagesSortByFirstKeys() const override;
};

// One-byte values: logical page 1 says where the RecIDs of each byte value begin, page 2 is
// reserved, and the runs of RecID pages follow from page 3 on in ascending byte order.
class Index_Byte : public Index_Imp {
public:
    Index_Byte(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name);

    smart_ptr<I_IndexIterator> CreateIterator() override;
    std::unique_ptr<Index_Page_imp> CreatePageObject() override;
    bool PrepareSearch(IndexSearchState& state) override;
    void OnRemovePage(u32 logical) override;

    Index_Byte_Page_Groups& get_Groups();

protected:
    void ReserveCatalogPages() override;
    bool InsertIntoPages(const I_Value* value, RecID recID) override;
    bool RemoveFromPages(const I_Value* value, RecID recID) override;
    bool DiagnosePages(I_OStream* stream, u32 verbosity) override;
    void ReleasePages() override;

private:
    std::unique_ptr<Index_Byte_Page_Groups> mGroups;
    std::unique_ptr<Index_Page_Catalog> mCatalog;
};

// A new index of `kind` over the page store, neither created nor opened; null for a kind
// without an index class here.
smart_ptr<I_Index> CreateIndex(EIndexKind kind, const I_Value& keyValue, std::unique_ptr<IndexPageStore> store,
                               const String& name, I_Converter* converter = nullptr);
// The same over a page file kept in `file` through the page cache.
smart_ptr<I_Index> CreateIndex(EIndexKind kind, const I_Value& keyValue, I_File* file, const String& name,
                               I_Converter* converter = nullptr);

}  // namespace kor
