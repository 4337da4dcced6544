#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TableWriter.h"

namespace {

// A file of two tables: "Kinds" with a column of every type and "Empty"
// without rows.
std::vector<uint8_t> TypedFile(uint32_t version = 2)
{
    DatTableWriter w;
    w.SetVersion(version);
    const int kinds = w.AddTable("Kinds", {{"U8", DAT_TYPE_UINT8},
                                           {"Char", DAT_TYPE_CHAR16},
                                           {"Byte", DAT_TYPE_BYTE},
                                           {"S16", DAT_TYPE_INT16},
                                           {"S32", DAT_TYPE_INT32},
                                           {"F32", DAT_TYPE_FLOAT},
                                           {"F64", DAT_TYPE_DOUBLE},
                                           {"Text", DAT_TYPE_STRING}});
    EXPECT_TRUE(w.AddRow(kinds, {DatCell::Int(255), DatCell::Text("A"), DatCell::Int(7),
                                 DatCell::Int(0xFFFF), DatCell::Int(-12), DatCell::Real(0.5),
                                 DatCell::Real(-0.25), DatCell::Text("first")}));
    EXPECT_TRUE(w.AddRow(kinds, {DatCell::Int(0), DatCell::Int(0x263A), DatCell::Int(0),
                                 DatCell::Int(32767), DatCell::Int(2147483647), DatCell::Real(2.5),
                                 DatCell::Real(1234.5), DatCell::Text("narrow", true)}));
    w.AddTable("Empty", {{"Id", DAT_TYPE_INT32}});
    return w.Build();
}

struct RowText
{
    std::vector<Z_String> values;
};

} // namespace

TEST(DatTableReaderTest, DeliversEveryColumnTypeAsText)
{
    const std::vector<uint8_t> file = TypedFile();
    DatTableReader r;
    ASSERT_TRUE(r.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(r.GetTableCount(), 2u);
    ASSERT_EQ(r.FindTable(Z_String("kinds")), 0); // names compare without regard to case
    EXPECT_EQ(r.GetColumnCount(0), 8u);
    EXPECT_EQ(r.GetColumnType(0, 6), 6u);
    EXPECT_EQ(r.GetColumnName(0, 7)->GetUtf8(), "Text");
    ASSERT_EQ(r.GetRowCount(0), 2u);
    ASSERT_TRUE(r.SelectTable(0));
    std::vector<Z_String> v(8);
    for (uint32_t c = 0; c < 8; ++c)
        ASSERT_TRUE(r.BindColumn(c, &v[c]));

    ASSERT_TRUE(r.ReadRow());
    const char* first[] = {"255", "A", "7", "-1", "-12", "0.50000", "-0.25000", "first"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(v[c].GetUtf8(), first[c]) << c;

    ASSERT_TRUE(r.ReadRow());
    EXPECT_EQ(v[1].GetWide()[0], 0x263A);
    EXPECT_EQ(v[1].GetStoredLength(), 2u);
    const char* second[] = {"0", nullptr, "0", "32767", "2147483647", "2.50000", "1234.50000", "narrow"};
    for (int c = 0; c < 8; ++c)
    {
        if (second[c])
        {
            EXPECT_TRUE(v[c] == Z_String(second[c])) << c << ": " << v[c].GetNarrow();
        }
    }

    EXPECT_FALSE(r.ReadRow()); // all rows read
    EXPECT_EQ(r.GetCurrentRow(), 2);
}

TEST(DatTableReaderTest, RefusesOtherVersionsAndDamagedFiles)
{
    DatTableReader r;
    for (uint32_t version : {1u, 3u})
    {
        const std::vector<uint8_t> file = TypedFile(version);
        EXPECT_FALSE(r.OpenMemory(file.data(), file.size())) << version;
        EXPECT_EQ(r.GetTableCount(), 0u);
    }
    const std::vector<uint8_t> file = TypedFile();
    // Every prefix that cuts the directory or a schema block fails; the
    // directory is at the end, so any cut does.
    for (size_t cut = 0; cut < file.size(); cut += 7)
        EXPECT_FALSE(r.OpenMemory(file.data(), cut)) << cut;

    // A directory count far beyond the bytes left is refused, not allocated.
    std::vector<uint8_t> bad = file;
    uint64_t dir = 0;
    std::memcpy(&dir, &bad[12], 8);
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(&bad[dir], &huge, 4);
    EXPECT_FALSE(r.OpenMemory(bad.data(), bad.size()));

    // A missing file.
    EXPECT_FALSE(r.Open(Z_String("/nonexistent/folder/none.dat")));
}

TEST(DatTableReaderTest, SelectionBindingAndRowCountEdges)
{
    const std::vector<uint8_t> file = TypedFile();
    DatTableReader r;
    Z_String out;
    EXPECT_FALSE(r.BindColumn(0, &out)); // nothing open
    ASSERT_TRUE(r.OpenMemory(file.data(), file.size()));
    EXPECT_FALSE(r.BindColumn(0, &out)); // nothing selected
    EXPECT_FALSE(r.ReadRow());
    EXPECT_EQ(r.GetRowCount(2), 0u);
    EXPECT_FALSE(r.SelectTable(2));
    EXPECT_EQ(r.GetSelectedTable(), -1);

    // A table without rows selects, then has nothing to read.
    ASSERT_TRUE(r.SelectTable(1));
    EXPECT_FALSE(r.BindColumn(1, &out));
    EXPECT_FALSE(r.ReadRow());

    // Binding only the last column: the others are still stepped over.
    ASSERT_TRUE(r.SelectTable(0));
    ASSERT_TRUE(r.BindColumn(7, &out));
    ASSERT_TRUE(r.ReadRow());
    EXPECT_TRUE(out == Z_String("first"));
    ASSERT_TRUE(r.ReadRow());
    EXPECT_TRUE(out == Z_String("narrow"));

    // Selecting again starts over at the first row, without the bindings.
    ASSERT_TRUE(r.SelectTable(0));
    ASSERT_TRUE(r.BindColumn(4, &out));
    ASSERT_TRUE(r.ReadRow());
    EXPECT_TRUE(out == Z_String("-12"));
    ASSERT_TRUE(r.BindColumn(4, nullptr)); // unbinding
    ASSERT_TRUE(r.ReadRow());
    EXPECT_TRUE(out == Z_String("-12"));

    r.Close();
    EXPECT_EQ(r.GetTableCount(), 0u);
    EXPECT_EQ(r.GetSelectedTable(), -1);
    EXPECT_EQ(r.GetCurrentRow(), -1);
}

TEST(DatTableReaderTest, DuplicateNamesFindTheFirstAndBadTypesStopTheRow)
{
    DatTableWriter w;
    const int a = w.AddTable("Same", {{"Id", DAT_TYPE_INT32}, {"Odd", 9}});
    w.AddTable("Same", {{"Id", DAT_TYPE_INT32}});
    // Rows of the table with type code 9: the reader cannot tell its width.
    w.SetRawData(a, 2, {1, 0, 0, 0, 2, 0, 0, 0});
    const std::vector<uint8_t> file = w.Build();
    DatTableReader r;
    ASSERT_TRUE(r.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(r.FindTable(Z_String("SAME")), 0);
    EXPECT_EQ(r.FindTable(Z_String("Other")), -1);
    ASSERT_TRUE(r.SelectTable(0));
    Z_String id;
    ASSERT_TRUE(r.BindColumn(0, &id));
    EXPECT_FALSE(r.ReadRow());
    EXPECT_TRUE(id == Z_String("1")); // columns before the bad one were delivered
    EXPECT_EQ(r.GetCurrentRow(), 0);  // the row did not advance
}

TEST(DatTableReaderTest, StringRecordsAreCheckedBeforeUse)
{
    // A string column whose record claims more characters than remain.
    DatTableWriter w;
    const int t = w.AddTable("T", {{"Text", DAT_TYPE_STRING}});
    w.SetRawData(t, 1, {0, 0xFF, 0xFF, 0x0F, 0, 'a', 0});
    const std::vector<uint8_t> file = w.Build();
    DatTableReader r;
    ASSERT_TRUE(r.OpenMemory(file.data(), file.size()));
    ASSERT_TRUE(r.SelectTable(0));
    Z_String text;
    r.BindColumn(0, &text);
    EXPECT_FALSE(r.ReadRow());

    // The cursor refuses such a record without moving.
    const uint8_t record[] = {0, 3, 0, 0, 0, 'a', 0, 'b'};
    Z_DataCursor c(record, sizeof record);
    EXPECT_FALSE(c.Get(text));
    EXPECT_EQ(c.Tell(), 0u);
    const uint8_t ok[] = {0, 3, 0, 0, 0, 'a', 0, 'b', 0, 0, 0};
    Z_DataCursor d(ok, sizeof ok);
    ASSERT_TRUE(d.Get(text));
    EXPECT_TRUE(text == Z_String("ab"));
    EXPECT_EQ(text.GetStoredLength(), 3u);
    EXPECT_EQ(d.Left(), 0u);
}
