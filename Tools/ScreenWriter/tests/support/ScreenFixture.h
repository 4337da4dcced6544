// Shared set-up of the screen tests: an 800 x 600 screen through the
// renderer's size slot, counted draws, a scratch folder, a font family whose
// glyphs are all 10 pixels wide (space 5, spacing 2), text tables, and
// screens written by the screen writer and loaded through the cache.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tools/ScreenWriter/ScreenWriter.h"
#include "gui/Z_Screen.h"

class ScreenFixture : public ::testing::Test
{
public:
    static constexpr uint32_t W = 800, H = 600;

protected:

    void SetUp() override;
    void TearDown() override;

    // The family file "font.zfr" in the scratch folder (written once).
    std::string FontName();
    Z_FontHandle Font();
    // A text table "<name>.zte" from "id text" lines; the name to give.
    std::string TextTable(const std::string& name, const std::string& source);
    // Writes the description's screen under the name and loads it.
    Z_ScreenHandle LoadScreen(const ScreenDesc& desc, const std::string& name = "screen.zsr",
                              uint32_t relativeNames = 1);
    std::vector<uint8_t> Encode(const ScreenDesc& desc);
    // Writes the model "gem.mdl" (a unit cube on bone Root, a bone Top one
    // unit up, a hit box of group 2 around the cube) into the scratch folder
    // and starts the screens' model system there; returns the name.
    std::string GemModel();
    Z_String Path(const std::string& name) const;

    // Activates and shows every control of the screen.
    static void OpenAll(Z_Screen* screen);

    std::filesystem::path m_Dir;
    static uint32_t sDraws;
    static uint32_t sLineStrips;
};

// Callbacks that append their event to a shared log ("pressed Play").
struct CallbackLog {
    static std::vector<std::string> events;
    // Installs every logging callback on the screen.
    static void Install(Z_Screen* screen);
    static std::string Joined();
};
