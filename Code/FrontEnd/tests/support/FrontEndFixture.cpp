#include "support/FrontEndFixture.h"

#include <filesystem>

#include "Interface/InterfaceManager.h"
#include "z_standard/Z_File.h"

void FrontEndFixture::SetUp()
{
    ScreenFixture::SetUp();
    m_Clock = std::make_unique<PlatFakeClockScope>(100000);
    InterfaceManager::Reset();
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    std::filesystem::create_directories(m_Dir / "Interface");
    Z_GetCurrentDirectory(m_OldCurrent);
    Z_String dir;
    Z_HostPathToText(m_Dir.string(), dir);
    Z_SetCurrentDirectory(dir);
    Z_RefreshStartupDirectory();
}

void FrontEndFixture::TearDown()
{
    InterfaceManager::Reset();
    Z_SetCurrentDirectory(m_OldCurrent);
    Z_RefreshStartupDirectory();
    m_Clock.reset();
    ScreenFixture::TearDown();
}

void FrontEndFixture::WriteScreen(const ScreenDesc& desc, const std::string& file)
{
    const std::vector<uint8_t> bytes = Encode(desc);
    ASSERT_TRUE(ScreenWriteFile((m_Dir / "Interface" / file).string(), bytes));
}

ScreenDesc FrontEndFixture::ButtonScreen(std::initializer_list<uint32_t> ids)
{
    ScreenDesc d;
    float y = 0.0f;
    for (uint32_t id : ids) {
        d.Add("button", {{"name", "B" + std::to_string(id)},
                         {"id", std::to_string(id)},
                         {"y", std::to_string(y)},
                         {"w", "0.1"},
                         {"h", "0.05"}});
        y += 0.1f;
    }
    return d;
}

void FrontEndFixture::Advance(uint32_t ms)
{
    PlatTime_FakeAdvance(ms);
    InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(PlatTime_GetTickCount());
}

uint32_t FrontEndFixture::Now() const
{
    return PlatTime_GetTickCount();
}
