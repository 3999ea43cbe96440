// A host program that keeps a small catalogue of books in a database of its own: it creates the
// database in a folder, adds a table and its records, searches them, closes the database and
// opens it again in a new database object, where the same searches give the same answers.
//
//   kor_bookshop [folder]     (without a folder: a new folder under the system's temporary one)

#include <kor/kor.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Book {
    const char* title;
    const char* author;
    int year;
    double price;
};

constexpr Book kBooks[] = {
    {"The Voyage Out", "Virginia Woolf", 1915, 12.50},      {"Mrs Dalloway", "Virginia Woolf", 1925, 9.99},
    {"To the Lighthouse", "Virginia Woolf", 1927, 11.25},   {"Middlemarch", "George Eliot", 1871, 14.00},
    {"Silas Marner", "George Eliot", 1861, 7.80},           {"Bleak House", "Charles Dickens", 1853, 13.40},
    {"Great Expectations", "Charles Dickens", 1861, 10.10}, {"North and South", "Elizabeth Gaskell", 1855, 8.75},
};

// A search value of the field's own kind, with its length and text settings.
kor::smart_ptr<kor::I_Value> ValueOf(const kor::smart_ptr<kor::I_Field>& field) {
    return field->get_Value()->Clone(false);
}

kor::smart_ptr<kor::I_Value> Text(const kor::smart_ptr<kor::I_Field>& field, const char* text) {
    kor::smart_ptr<kor::I_Value> value = ValueOf(field);
    value->put_String(text, text + std::char_traits<char>::length(text));
    return value;
}

kor::smart_ptr<kor::I_Value> Number(const kor::smart_ptr<kor::I_Field>& field, int number) {
    kor::smart_ptr<kor::I_Value> value = ValueOf(field);
    value->put_Long(number);
    return value;
}

// A catalogue that an earlier run made in the folder is kept as it is.
void CreateCatalogue(const kor::smart_ptr<kor::I_Location>& place) {
    kor::smart_ptr<kor::I_Database> database = kor::CreateDatabase(kor::kStorageDefault);
    database->put_Location(place);
    if (database->get_Exists()) {
        std::printf("found %s\n", database->get_Name().toUTF8().c_str());
        return;
    }
    database->Create();

    kor::smart_ptr<kor::I_Table> books = database->CreateTable(kor::String("books"), kor::kTablePersistent,
                                                               kor::kStorageDefault, kor::kTableStorageSeparate);
    kor::smart_ptr<kor::I_PropertyContainer> length = new kor::PropertyContainer;
    length->Add(new kor::Prop_MaxLen(60));
    auto title = books->AddField(kor::String("title"), kor::kTypeString, kor::kFieldNoFlags, length);
    auto author = books->AddField(kor::String("author"), kor::kTypeString, kor::kFieldIndexed, length);
    auto year = books->AddField(kor::String("year"), kor::kTypeShort, kor::kFieldIndexed, nullptr);
    auto price = books->AddField(kor::String("price"), kor::kTypeDouble, kor::kFieldNoFlags, nullptr);

    for (const Book& book : kBooks) {
        title->put_Value(Text(title, book.title));
        author->put_Value(Text(author, book.author));
        year->put_Value(Number(year, book.year));
        price->get_ValueForChange(kor::kChangeWithoutOldValue)->put_Double(book.price);
        books->AddRecord();
    }
    std::printf("created %s with %u books\n", database->get_Name().toUTF8().c_str(),
                static_cast<unsigned>(books->get_RecordCount()));
    database->Close();
}

// Prints the titles of the records of `found`, in RecID order.
void PrintTitles(const kor::smart_ptr<kor::I_Table>& books, const kor::smart_ptr<kor::BitSet>& found) {
    const kor::smart_ptr<kor::I_Field> title = books->get_Field(kor::String("title"));
    if (!found) return;
    for (kor::RecID rec = found->FindNext_1_Bit(1); rec != 0; rec = found->FindNext_1_Bit(rec + 1)) {
        books->put_RecID(rec);
        std::printf("    %s\n", title->get_Value()->get_String().toUTF8().c_str());
    }
}

void SearchCatalogue(const kor::smart_ptr<kor::I_Location>& place) {
    kor::smart_ptr<kor::I_Database> database = kor::CreateDatabase(kor::kStorageDefault);
    database->put_Location(place);
    database->Open();
    kor::smart_ptr<kor::I_Table> books = database->get_Table(kor::String("books"));
    if (!books) throw kor::xTableError(kor::FindErrorEntry("TableNotFound")->code, "books");
    std::printf("opened again: %u books\n", static_cast<unsigned>(books->get_RecordCount()));

    const kor::smart_ptr<kor::I_Field> author = books->get_Field(kor::String("author"));
    std::printf("  by Virginia Woolf:\n");
    PrintTitles(books, author->FindValue(Text(author, "Virginia Woolf"), nullptr, false));

    const kor::smart_ptr<kor::I_Field> year = books->get_Field(kor::String("year"));
    const kor::smart_ptr<kor::Range> sixties =
        kor::make_counted<kor::Range>(true, Number(year, 1860), Number(year, 1869), true);
    std::printf("  from the 1860s:\n");
    PrintTitles(books, year->FindRange(sixties, nullptr, false));
    database->Close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / ("kor_bookshop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    kor::KestrolanInit(4 << 20);
    int status = 0;
    try {
        const kor::smart_ptr<kor::I_Location> place = kor::CreateDiskLocation((folder / "catalogue").string());
        CreateCatalogue(place);
        SearchCatalogue(place);
    } catch (const kor::xException& error) {
        std::fprintf(stderr, "error 0x%05X: %s\n", static_cast<unsigned>(error.get_ErrorCode()), error.what());
        status = 1;
    }
    kor::KestrolanShutDown();
    if (argc <= 1) std::filesystem::remove_all(folder);
    return status;
}
