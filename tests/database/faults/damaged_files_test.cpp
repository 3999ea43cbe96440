#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "support/cursor_rows.h"

namespace kor {
namespace {

using Rows = std::vector<std::string>;
namespace fs = std::filesystem;

// A database with two indexed tables, a pointer from one to the other, a binary link between
// them and BLOB values, and what each of its searches finds, reasoned from the rows put in.
//
//   keeper i (1..30): k = 7i mod 31 (all distinct), name "keeper i"
//   pet j (1..40):    tag = 3j, who = keeper (j mod 30) + 1, photo = letter j mod 26 taken 40j times
//   likes:            keeper (7j mod 30) + 1 with pet j
constexpr int kKeepers = 30;
constexpr int kPets = 40;

int KeyOf(int keeper) { return keeper * 7 % 31; }
int OwnerOf(int pet) { return pet % kKeepers + 1; }
int LikerOf(int pet) { return pet * 7 % kKeepers + 1; }
std::string PhotoOf(int pet) { return std::string(size_t(40 * pet), char('a' + pet % 26)); }

void Run(ksql::I_SqlDatabase& sql, const std::string& text) { sql.SqlExecute(String(text.c_str())); }

Rows Select(ksql::I_SqlDatabase& sql, const std::string& text) {
    const smart_ptr<ksql::I_Cursor> cursor = sql.SqlSelect(String(text.c_str()));
    return cursor ? test::CursorRows(*cursor) : Rows{};
}

void MakeSample(const test::StoragePlace& place) {
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> db = query_interface<I_Database>(sql.get());
    db->put_Location(place.Location("d"));
    db->Create();
    Run(*sql, "CREATE TABLE keeper (k LONG, name VARCHAR(20), INDEX (k), INDEX (name))");
    Run(*sql, "CREATE TABLE pet (tag LONG, who OBJECTPTR REFERENCES keeper, photo BLOB, INDEX (tag))");
    Run(*sql, "CREATE BINARY LINK likes ON TABLES (keeper, pet) AS ONE TO MANY");
    for (int i = 1; i <= kKeepers; ++i)
        Run(*sql, "INSERT INTO keeper VALUES (" + std::to_string(KeyOf(i)) + ", 'keeper " + std::to_string(i) + "')");
    for (int j = 1; j <= kPets; ++j) {
        Run(*sql, "INSERT INTO pet VALUES (" + std::to_string(3 * j) + ", " + std::to_string(OwnerOf(j)) + ", '" +
                      PhotoOf(j) + "')");
        Run(*sql, "LINK RECORDS (" + std::to_string(LikerOf(j)) + ") OF keeper WITH EACH RECORD (" + std::to_string(j) +
                      ") OF pet USING likes");
    }
    db->Close();
}

// A search and what it finds in the sample. A column that holds a value no check can see (a
// BLOB's bytes) may read otherwise in a damaged copy; everything else must read as stored.
struct Search {
    std::string text;
    Rows rows;
    int freeColumn = 0;  // 1-based, 0 for none
};

std::vector<Search> Searches() {
    std::vector<Search> searches;
    Rows keepers;
    for (int i = 1; i <= kKeepers; ++i) {
        const std::string n = std::to_string(i);
        keepers.push_back(n + "|" + std::to_string(KeyOf(i)) + "|keeper " + n);
        searches.push_back({"SELECT RecID FROM keeper WHERE k = " + std::to_string(KeyOf(i)), {n}});
        searches.push_back({"SELECT RecID FROM keeper WHERE name = 'keeper " + n + "'", {n}});
    }
    searches.push_back({"SELECT RecID, k, name FROM keeper", keepers});
    Rows pets;
    Rows owners;
    Rows likes;
    for (int j = 1; j <= kPets; ++j) {
        const std::string n = std::to_string(j);
        pets.push_back(n + "|" + std::to_string(3 * j) + "|" + PhotoOf(j));
        owners.push_back(n + "|" + std::to_string(OwnerOf(j)));
        likes.push_back(n + "|" + std::to_string(LikerOf(j)));
        searches.push_back({"SELECT RecID FROM pet WHERE tag = " + std::to_string(3 * j), {n}});
    }
    searches.push_back({"SELECT RecID, tag, photo FROM pet", pets, 3});
    searches.push_back({"SELECT RecID, who FROM pet", owners});
    searches.push_back({"SELECT pet.RecID, keeper.RecID FROM keeper JOIN pet ON likes ORDER BY 1", likes});
    searches.push_back({"SELECT COUNT(*) FROM keeper WHERE k > 15", {std::to_string(15)}});
    return searches;
}

// Whether `found` is `expected` but for the values of column `free`.
bool Agrees(const Rows& found, const Search& search) {
    if (found.size() != search.rows.size()) return false;
    for (size_t r = 0; r < found.size(); ++r) {
        if (found[r] == search.rows[r]) continue;
        if (search.freeColumn == 0) return false;
        // The columns before the free one are the RecID and values that checks can see.
        auto prefix = [&](const std::string& row) {
            size_t at = 0;
            for (int c = 1; c < search.freeColumn && at != std::string::npos; ++c) at = row.find('|', at + 1);
            return at == std::string::npos ? row : row.substr(0, at);
        };
        if (prefix(found[r]) != prefix(search.rows[r])) return false;
    }
    return true;
}

// One kind of damage done to one file of a copy.
enum class Damage { kFlipBytes, kTruncate, kZeroPage, kSwapPages, kDelete };
constexpr u32 kPage = 4096;

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Damages one file of the folder as `seed` picks, and says what it did.
std::string DoDamage(const test::StoragePlace& place, u32 seed) {
    std::mt19937 random(seed);
    const std::set<std::string> files = place.Files();
    const std::vector<std::string> names(files.begin(), files.end());
    const std::string name = names[random() % names.size()];
    const std::string path = place / name;
    std::vector<char> bytes = ReadAll(path);
    const auto damage = Damage(random() % 5);
    const u32 pages = u32(bytes.size() / kPage);
    std::string done = name + ": ";
    switch (damage) {
        case Damage::kFlipBytes: {
            const u32 count = 1 + random() % 4;
            for (u32 i = 0; i < count; ++i) {
                const size_t at = random() % bytes.size();
                bytes[at] = char(bytes[at] ^ (1 << random() % 8));
                done += "flip " + std::to_string(at) + " ";
            }
            break;
        }
        case Damage::kTruncate: {
            const size_t length = random() % bytes.size();
            bytes.resize(random() % 2 ? length : length - length % kPage);
            done += "cut to " + std::to_string(bytes.size());
            break;
        }
        case Damage::kZeroPage: {
            const u32 page = random() % pages;
            std::fill(bytes.begin() + page * kPage, bytes.begin() + (page + 1) * kPage, 0);
            done += "zero page " + std::to_string(page);
            break;
        }
        case Damage::kSwapPages: {
            const u32 a = random() % pages;
            const u32 b = random() % pages;
            std::swap_ranges(bytes.begin() + a * kPage, bytes.begin() + (a + 1) * kPage, bytes.begin() + b * kPage);
            done += "swap pages " + std::to_string(a) + " and " + std::to_string(b);
            break;
        }
        case Damage::kDelete:
            fs::remove(path);
            return done + "deleted";
    }
    WriteAll(path, bytes);
    return done;
}

// How a damaged copy fared.
enum class Outcome { kOpenRefused, kDiagnosed, kReadAsStored, kWrong };

struct Fared {
    Outcome outcome;
    std::string wrong;  // the search that answered wrongly, with what it found
};

Fared TryCopy(const test::StoragePlace& place, const std::vector<Search>& searches) {
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> db = query_interface<I_Database>(sql.get());
    db->put_Location(place.Location("d"));
    try {
        db->Open();
    } catch (const xException&) {
        return {Outcome::kOpenRefused, {}};
    }
    Fared fared{Outcome::kReadAsStored, {}};
    try {
        if (!db->Diagnose(nullptr, 0)) fared.outcome = Outcome::kDiagnosed;
    } catch (const xException&) {
        fared.outcome = Outcome::kDiagnosed;
    }
    if (fared.outcome == Outcome::kReadAsStored) {
        for (const Search& search : searches) {
            try {
                const Rows found = Select(*sql, search.text);
                if (Agrees(found, search)) continue;
                fared = {Outcome::kWrong, search.text + " found " + testing::PrintToString(found)};
                break;
            } catch (const xException& e) {
                fared = {Outcome::kWrong, search.text + " refused: " + e.what()};
                break;
            }
        }
    }
    try {
        db->Close();
    } catch (const xException&) {
        // A copy whose files do not take the close is as good as refused.
    }
    return fared;
}

// Seeds to try; more by hand with KOR_DAMAGE_SEEDS.
u32 SeedCount() {
    const char* given = std::getenv("KOR_DAMAGE_SEEDS");
    return given != nullptr ? u32(std::strtoul(given, nullptr, 10)) : 120;
}

// Whatever a damaged file holds, opening the database and reading it never crashes and never
// answers otherwise than the rows put in, unless the open is refused, a diagnosis reports a
// problem, or the search itself is refused; only a BLOB's bytes may read otherwise unseen.
TEST(DamagedFiles, AreReportedOrReadAsStored) {
    const test::StoragePlace sample;
    MakeSample(sample);
    const std::vector<Search> searches = Searches();
    {
        const Fared whole = TryCopy(sample, searches);
        ASSERT_EQ(whole.outcome, Outcome::kReadAsStored) << whole.wrong;
    }
    u32 counts[4] = {};
    for (u32 seed = 1, seeds = SeedCount(); seed <= seeds; ++seed) {
        const test::StoragePlace copy;
        for (const std::string& name : sample.Files()) fs::copy_file(sample / name, copy / name);
        const std::string done = DoDamage(copy, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + done);
        if (std::getenv("KOR_DAMAGE_SEEDS") != nullptr) std::cerr << seed << " " << done << std::endl;
        const Fared fared = TryCopy(copy, searches);
        ++counts[int(fared.outcome)];
        EXPECT_NE(fared.outcome, Outcome::kWrong) << fared.wrong;
    }
    std::cout << "refused at open " << counts[0] << ", diagnosed " << counts[1] << ", read as stored " << counts[2]
              << ", wrong " << counts[3] << "\n";
}

}  // namespace
}  // namespace kor
