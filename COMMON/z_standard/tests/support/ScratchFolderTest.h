// A test fixture whose tests run in a fresh folder under /tmp: the folder is
// the current directory while the test runs and is removed, with all it
// holds, afterwards. Header-only, so that the tests of the tools built on the
// base library can use it too.
#pragma once

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class ScratchFolderTest : public ::testing::Test
{
protected:
    // The folder is named /tmp/<prefix>_XXXXXX.
    explicit ScratchFolderTest(const char* prefix) : m_Prefix(prefix) {}

    // A fixture that adds its own set-up calls this first and stops when
    // HasFatalFailure() says it failed.
    void SetUp() override
    {
        std::string templ = "/tmp/" + m_Prefix + "_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_Root = templ;
        Z_GetCurrentDirectory(m_OldCwd);
        Z_String rootText;
        Z_HostPathToText(m_Root, rootText);
        ASSERT_TRUE(Z_SetCurrentDirectory(rootText));
    }
    // A fixture that adds its own tidying calls this last.
    void TearDown() override
    {
        Z_SetCurrentDirectory(m_OldCwd);
        std::string cmd = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // Writes a file at a path relative to the folder ('/' separated).
    void Put(const std::string& rel, const std::string& bytes)
    {
        std::ofstream(m_Root + "/" + rel, std::ios::binary) << bytes;
    }
    void Put(const std::string& rel, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_Root + "/" + rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_Prefix;
    std::string m_Root;  // host path of the folder
    Z_String m_OldCwd;
};
