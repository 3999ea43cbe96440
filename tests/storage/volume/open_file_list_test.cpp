#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "storage/volume/open_file_list.h"

namespace kor {
namespace {

struct Opened {
    OpenFileList::Ticket ticket;
    I_File_Embedded* file;
};

// The files are never reached through; distinct addresses stand for them.
I_File_Embedded* FakeFile(std::vector<char>& room, u32 n) { return reinterpret_cast<I_File_Embedded*>(&room[n]); }

void ExpectSameOrder(const OpenFileList& list, const std::vector<Opened>& model) {
    ASSERT_EQ(list.get_Count(), model.size());
    for (u32 i = 1; i <= model.size(); ++i) ASSERT_EQ(list.get_Item(i), model[i - 1].file) << "position " << i;
}

// Files leave from the front, the back and anywhere between, with looks by position in
// between and long runs of departures without any; the list keeps the order of entry against a
// plain vector that erases.
TEST(OpenFileList, KeepsTheOrderOfEntryAsFilesLeaveFromAnywhere) {
    std::vector<char> room(20000);
    OpenFileList list;
    std::vector<Opened> model;
    std::mt19937 random(29);
    u32 made = 0;
    for (u32 round = 0; round < 40; ++round) {
        const u32 adds = random() % 300;
        for (u32 i = 0; i < adds && made < room.size(); ++i) {
            I_File_Embedded* file = FakeFile(room, made++);
            model.push_back({list.Add(file), file});
        }
        const u32 removes = random() % (model.size() + 1);
        for (u32 i = 0; i < removes; ++i) {
            const u32 kind = random() % 3;
            const size_t at = kind == 0 ? 0 : kind == 1 ? model.size() - 1 : random() % model.size();
            list.Remove(model[at].ticket);
            model.erase(model.begin() + at);
            if (random() % 16 == 0) ExpectSameOrder(list, model);
        }
        ExpectSameOrder(list, model);
    }
}

// A volume closes its files in the order they opened, and a destructor detaches them from the
// last: both empty the list, and a file that enters afterwards is alone in it.
TEST(OpenFileList, EmptiesFromEitherEndAndTakesFilesAgain) {
    std::vector<char> room(3000);
    for (const bool fromFront : {true, false}) {
        OpenFileList list;
        std::vector<Opened> model;
        for (u32 i = 0; i < 1000; ++i) model.push_back({list.Add(FakeFile(room, i)), FakeFile(room, i)});
        while (!model.empty()) {
            const size_t at = fromFront ? 0 : model.size() - 1;
            list.Remove(model[at].ticket);
            model.erase(model.begin() + at);
            ASSERT_EQ(list.get_Count(), model.size());
            if (!model.empty()) {
                ASSERT_EQ(list.get_Item(u32(model.size())), model.back().file);
            }
        }
        const OpenFileList::Ticket ticket = list.Add(FakeFile(room, 2000));
        ExpectSameOrder(list, {{ticket, FakeFile(room, 2000)}});
    }
}

}  // namespace
}  // namespace kor
