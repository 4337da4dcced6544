// A scratch start-up folder for the interface tests: a fresh folder that is
// the current and the start-up directory while a test runs, removed after.
#pragma once

#include <string>
#include <vector>

#include "z_standard/tests/support/ScratchFolderTest.h"

class InterfaceScratchTest : public ScratchFolderTest
{
protected:
    explicit InterfaceScratchTest(const char* prefix) : ScratchFolderTest(prefix) {}
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        Z_RefreshStartupDirectory();
    }
    void TearDown() override
    {
        ScratchFolderTest::TearDown();
        Z_RefreshStartupDirectory();
    }
    // Host path of a file of the folder ('/' separated).
    std::string HostPath(const std::string& rel) const { return m_Root + "/" + rel; }
    void MakeFolder(const std::string& rel) { std::system(("mkdir -p '" + HostPath(rel) + "'").c_str()); }
    bool Exists(const std::string& rel) const { return std::ifstream(HostPath(rel)).good(); }
    std::string Contents(const std::string& rel) const
    {
        std::ifstream in(HostPath(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
