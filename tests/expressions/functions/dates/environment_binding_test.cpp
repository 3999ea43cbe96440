/*
 * Prepares date nodes against a database whose format is day first with dots, then changes the
 * separator to show that text follows the format as it stands when read.
 */
#include "expressions/environment/environment.h"
#include "expressions/functions/dates/date_test_support.h"
#include "support/doubles/stub_database_ex.h"

namespace kor::test {
namespace {

// A database that has only its date-time format.
class FormatDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    // Hands out the address of the public member, so a separator changed after Prepare is seen
    // through the same pointer.
    DTFormat* get_DTFormat() override { return &format; }
    DTFormat format;
};

TEST_F(DateFunctions, TakeTheFormatOfTheDatabaseTheyArePreparedFor) {
    smart_ptr<FormatDatabase> database(new FormatDatabase());
    database->format.mDateFormat = kDMY;
    database->format.mDateSep = u'.';
    Environment environment(database, nullptr);

    auto literal = make_counted<ENode_Date>(std::string("29.02.2000"), nullptr);
    EXPECT_EQ(literal->get_Long(0), 0) << "not read before it is prepared";
    literal->Prepare(&environment);
    EXPECT_EQ(literal->get_Long(0), DateEncoded(2000, 2, 29));

    smart_ptr<ENode_Func> add = MakeDateFunction("dateadd");
    add->put_Arguments(Args({literal, Str("day"), Int(1)}));
    add->Prepare(&environment);
    // 2000 is a leap year, so 29.02 is a valid day and one day more is 01.03.
    EXPECT_EQ(TextOf(*add), "01.03.2000 00:00:00.000");
    // A later change of the database's format shows in the next text.
    database->format.mDateSep = u'/';
    EXPECT_EQ(TextOf(*add), "01/03/2000 00:00:00.000");
    EXPECT_EQ(TextOf(*literal), "29/02/2000");
}

}  // namespace
}  // namespace kor::test
