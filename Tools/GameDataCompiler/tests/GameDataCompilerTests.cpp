#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "z_standard/Z_TableReader.h"

namespace {

// Compiles the sources and opens the result with the typed-table reader.
bool CompileAndOpen(const std::map<std::string, std::string>& sources, DatTableReader& r,
                    std::string* error = nullptr)
{
    std::vector<uint8_t> bytes;
    std::string err;
    if (!GdcCompile(sources, bytes, err))
    {
        if (error)
            *error = err;
        return false;
    }
    return r.OpenMemory(bytes.data(), bytes.size()) != 0;
}

// The bound columns of every row of a table, as text.
std::vector<std::vector<std::string>> Rows(DatTableReader& r, const char* table,
                                           std::vector<uint32_t> columns)
{
    std::vector<std::vector<std::string>> out;
    const int t = r.FindTable(Z_String(table));
    if (t < 0 || !r.SelectTable(t))
        return out;
    std::vector<Z_String> values(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        r.BindColumn(columns[i], &values[i]);
    while (r.ReadRow())
    {
        std::vector<std::string> row;
        for (const Z_String& v : values)
            row.push_back(v.GetUtf8());
        out.push_back(row);
    }
    return out;
}

} // namespace

TEST(GameDataCompilerTest, WritesEveryIdWithDefaultsAndTheDirectoryInPlace)
{
    DatTableReader r;
    ASSERT_TRUE(CompileAndOpen({{"Data_Units", "# comment\n"
                                               "default C21=-1 C8=2.5\n"
                                               "row 4 C1=\"Foot \\\"soldier\\\"\" C21=3\n"
                                               "    C60=\"continued\" C2=0xFFFFFFFF\n"}},
                               r));
    ASSERT_EQ(r.GetTableCount(), static_cast<uint32_t>(GDC_DIRECTORY_SIZE));
    for (const GdcTableSpec& t : GdcTables())
    {
        const Z_String name = Z_String(("Data_" + std::string(t.name)).c_str());
        EXPECT_TRUE(*r.GetTableName(t.directoryIndex) == name) << t.name;
        EXPECT_EQ(r.GetRowCount(t.directoryIndex), static_cast<uint32_t>(t.idBound)) << t.name;
        EXPECT_EQ(r.GetColumnCount(t.directoryIndex), std::string(t.layout).size()) << t.name;
    }
    // The places the loader does not read hold valid, empty tables.
    for (int index : GdcFillerIndices())
    {
        ASSERT_TRUE(r.SelectTable(index)) << index;
        EXPECT_EQ(r.GetRowCount(index), 0u);
        EXPECT_FALSE(r.GetTableName(index)->IsEmpty());
    }

    const auto rows = Rows(r, "Data_Units", {0, 1, 2, 8, 21, 60});
    ASSERT_EQ(rows.size(), 116u);
    EXPECT_EQ(rows[4], (std::vector<std::string>{"4", "Foot \"soldier\"", "-1", "2.50000", "3", "continued"}));
    EXPECT_EQ(rows[5], (std::vector<std::string>{"5", "", "0", "2.50000", "-1", ""}));
}

TEST(GameDataCompilerTest, SortsTheSearchedNameColumnsAndNumbersTheScriptCommands)
{
    DatTableReader r;
    ASSERT_TRUE(CompileAndOpen({{"Data_UVAs", "row 0 C1=\"beta\"\nrow 1 C1=\"Alpha\"\nrow 2 C1=\"alpha2\"\n"},
                                {"Data_Textures", "row 9 C1=\"b\"\nrow 3 C1=\"B\"\n"}},
                               r));
    const auto uvas = Rows(r, "Data_UVAs", {0, 1});
    ASSERT_EQ(uvas.size(), 982u);
    // Empty names first (in id order), then the names without regard to case.
    EXPECT_EQ(uvas[0][0], "3");
    EXPECT_EQ(uvas[979], (std::vector<std::string>{"1", "Alpha"}));
    EXPECT_EQ(uvas[980], (std::vector<std::string>{"2", "alpha2"}));
    EXPECT_EQ(uvas[981], (std::vector<std::string>{"0", "beta"}));
    // Equal names keep id order.
    const auto tex = Rows(r, "Data_Textures", {0});
    EXPECT_EQ(tex[958][0], "3");
    EXPECT_EQ(tex[959][0], "9");

    const auto commands = Rows(r, "Data_ScriptCommands", {0});
    ASSERT_EQ(commands.size(), 54u);
    for (size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(commands[i][0], std::to_string(i));
}

TEST(GameDataCompilerTest, ValueKindsFollowTheColumnLayout)
{
    DatTableReader r;
    // Weapons: C1 float, C7 32-bit value, C28 unsigned.
    ASSERT_TRUE(CompileAndOpen({{"Data_Weapons", "row 0 C1=3 C7=1.0 C28=4000000000\n"},
                                {"Data_Buildings", "row 0 C88=255\n"}},
                               r));
    const auto w = Rows(r, "Data_Weapons", {1, 7, 28});
    EXPECT_EQ(w[0], (std::vector<std::string>{"3.00000", "1065353216", "-294967296"}));
    const auto b = Rows(r, "Data_Buildings", {88});
    EXPECT_EQ(b[0][0], "255");
}

TEST(GameDataCompilerTest, RefusesBadSources)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Data_Units", "row 116\n"},                 // id at the bound
        {"Data_Units", "row -1\n"},                  // negative id
        {"Data_Units", "row 1\nrow 1\n"},            // the same id twice
        {"Data_Units", "row 1 C103=0\n"},            // no such column
        {"Data_Units", "row 1 Id=4\n"},              // the id is not a column value
        {"Data_Units", "row 1 C1=5\n"},              // a number for a text
        {"Data_Units", "row 1 C5=\"x\"\n"},          // a text for a number
        {"Data_Units", "row 1 C5=1.5\n"},            // a real for an integer
        {"Data_Units", "row 1 C5=99999999999\n"},    // out of range
        {"Data_Units", "row 1 C1=\"open\n"},         // unclosed text
        {"Data_Units", "row 1 C1\n"},                // no value
        {"Data_Units", "rows 1\n"},                  // unknown statement
        {"Data_Buildings", "row 1 C88=256\n"},       // byte out of range
        {"Data_Weapons", "row 1 C28=-1\n"},          // unsigned below 0
        {"Data_Weapons", "row 1 C1=1e39\n"},         // beyond a float's range
        {"Data_Weapons", "row 1 C7=-4e38\n"},        // the same for a 32-bit value
        {"Data_Nothing", "row 1\n"},                 // no such table
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(GdcCompile({{c.first, c.second}}, bytes, error)) << c.first << ": " << c.second;
        EXPECT_FALSE(error.empty());
    }
}

TEST(GameDataCompilerTest, FolderSourceThatCannotBeReadIsAnError)
{
    // A folder named like a source opens but gives a read error, not an
    // empty table.
    std::string pattern = ::testing::TempDir() + "gdcXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder(pattern);
    std::filesystem::create_directory(folder / "Data_Units.txt");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(GdcCompileFolder(folder.string(), bytes, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    std::filesystem::remove_all(folder);
}
