// The front-end tests' set-up: the screen fixture's scratch folder made the
// start-up folder, screens written into its Interface folder under the names
// the game loads them by, the menu stack shown and emptied around each test,
// and the fake clock.
#pragma once

#include <initializer_list>
#include <memory>

#include "Platform/PlatTime.h"
#include "support/ScreenFixture.h"
#include "z_standard/Z_String.h"

class FrontEndFixture : public ScreenFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the screen as "<start-up>\Interface\<file>".
    void WriteScreen(const ScreenDesc& desc, const std::string& file);
    // A screen with a button of each id (0.1 x 0.05 at x, y 0.1 apart).
    static ScreenDesc ButtonScreen(std::initializer_list<uint32_t> ids);
    // Writes "<start-up>\Levels\<file>": a small level for the players,
    // with the horses flag (header value 4) and the name (none: empty).
    void WriteLevel(const std::string& file, int32_t players, int32_t horses, const std::string& name = "");
    // Writes the front end's screens from their descriptions in Data/screens
    // (their fonts and texts are left out).
    void WriteGameScreens();
    // Writes these of them.
    void WriteGameScreens(std::initializer_list<const char*> names);
    // Runs the menu stack's frame at the fake clock's time plus ms.
    void Advance(uint32_t ms);
    uint32_t Now() const;

    std::unique_ptr<PlatFakeClockScope> m_Clock;
    Z_String m_OldCurrent;
};
