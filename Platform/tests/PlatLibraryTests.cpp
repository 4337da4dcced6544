/*
 * Checks the library loader from both sides: a name that leads to a shared object directly in the
 * test folder yields a handle whose exports can be called, and each folder and name pair of the
 * refusal table yields null with an error text that holds a given fragment.
 */
#include "Platform/PlatLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {
const std::string kFolder = OT_PLAT_TEST_LIBRARY_DIR;
}

TEST(PlatLibraryTest, LoadsAFileOfTheFolderAndFindsItsExports)
{
    std::string error;
    // The name is matched without case when the exact name does not exist.
    for (const char* name : {"Sample_Demo.DLL", "sample_demo.dll"}) {
        PlatLibrary* lib = PlatLibrary_Load(kFolder, name, error);
        ASSERT_NE(lib, nullptr) << name << ": " << error;
        // Both spellings must report the name as it stands on disk, so the lower-case request also
        // ends in Sample_Demo.DLL.
        EXPECT_EQ(PlatLibrary_GetPath(lib), kFolder + "/Sample_Demo.DLL");
        auto value = reinterpret_cast<int (*)()>(PlatLibrary_GetProc(lib, "PlatTestLibraryValue"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value(), 4217);
        EXPECT_EQ(PlatLibrary_GetProc(lib, "NoSuchExport"), nullptr);
        PlatLibrary_Free(lib);
    }
}

TEST(PlatLibraryTest, RefusesNamesOutsideTheFolderWithAReason)
{
    const struct {
        std::string folder;
        std::string name;
        const char* reason;
    } cases[] = {
        {kFolder, "../testlib/Sample_Demo.DLL", "\"..\""},
        {kFolder, "..", "\"..\""},
        {kFolder, "sub/Sample_Demo.DLL", "folder separator"},
        {kFolder, "sub\\Sample_Demo.DLL", "folder separator"},
        {kFolder, "C:Sample_Demo.DLL", "folder separator"},
        {kFolder, "Sample\n_Demo.DLL", "control character"},
        {kFolder, "", "empty"},
        {kFolder, std::string(300, 'a'), "longer than 255"},
        {kFolder, "Missing_Demo.DLL", "does not exist"},
        {"relative/folder", "Sample_Demo.DLL", "not an absolute path"},
        {kFolder + "/nowhere", "Sample_Demo.DLL", "folder"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(PlatLibrary_Load(c.folder, c.name, error), nullptr) << c.name;
        // Only a fragment of the reason is compared: the wording around it may change, but the
        // text must still tell which rule was met.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // Null is accepted by both calls: freeing it does nothing, and a lookup in it finds nothing.
    PlatLibrary_Free(nullptr);
    EXPECT_EQ(PlatLibrary_GetProc(nullptr, "PlatTestLibraryValue"), nullptr);
}
