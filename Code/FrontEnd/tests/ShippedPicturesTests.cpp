// The pictures the game's own screens name: every slider has a track and a
// knob to drag, the Yin and Yang tokens above the console are token pictures,
// and each picture named is in the assembled game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Tools/ScreenWriter/ScreenWriter.h"

namespace {

namespace fs = std::filesystem;

ScreenDesc Shipped(const fs::path& source)
{
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    ScreenDesc desc;
    std::string error;
    EXPECT_TRUE(ScreenParseText(text.str(), desc, error)) << source << ": " << error;
    return desc;
}

// A screen's picture name ("Uvas\Console\X.uva") is found under the game
// folder's Interface folder.
bool InGameFolder(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return fs::is_regular_file(fs::path(OT_GAME_DIR) / "Interface" / name);
}

TEST(ShippedPicturesTest, EverySliderHasATrackAndAKnobInTheGameFolder)
{
    uint32_t sliders = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(OT_SOURCE_DIR) / "Data" / "screens")) {
        if (e.path().extension() != ".txt")
            continue;
        for (const ScreenItemDesc& item : Shipped(e.path()).items) {
            if (item.kind != "statebutton")
                continue;
            ++sliders;
            const std::string where = e.path().filename().string() + " " + item.values.at("name");
            for (const char* part : {"track", "knob", "knobheld"}) {
                const auto it = item.values.find(part);
                ASSERT_NE(it, item.values.end()) << where << " has no " << part;
                EXPECT_TRUE(InGameFolder(it->second)) << where << ": " << it->second;
            }
            // The knob's clear corners need blending.
            EXPECT_EQ(item.values.count("blend") ? item.values.at("blend") : "0", "1") << where;
        }
    }
    EXPECT_GE(sliders, 7u);  // the game options' speed, brightness and four volumes among them
}

TEST(ShippedPicturesTest, TheConsolesYinAndYangTokensAreTokenPictures)
{
    for (const char* clan : {"Dragon", "Lotus", "Serpent", "Wolf"}) {
        const ScreenDesc desc =
            Shipped(fs::path(OT_SOURCE_DIR) / "Data" / "screens" / (std::string("Console_") + clan + ".txt"));
        uint32_t yin = 0, yang = 0;
        for (const ScreenItemDesc& item : desc.items) {
            const std::string name = item.values.count("name") ? item.values.at("name") : "";
            const bool isYin = name.rfind("Yin", 0) == 0, isYang = name.rfind("Yang", 0) == 0;
            if (item.kind != "picture" || !(isYin || isYang))
                continue;
            (isYin ? yin : yang) += 1;
            const std::string image = item.values.count("image") ? item.values.at("image") : "";
            EXPECT_EQ(image, isYin ? "Uvas\\Console\\Token_Yin.uva" : "Uvas\\Console\\Token_Yang.uva")
                << clan << " " << name;
            EXPECT_TRUE(InGameFolder(image)) << clan << " " << name;
            // Shown as drawn: an untinted picture with its round edge blended.
            EXPECT_EQ(item.values.at("color"), "0xFFFFFFFF") << clan << " " << name;
            EXPECT_EQ(item.values.count("blend") ? item.values.at("blend") : "0", "1") << clan << " " << name;
        }
        EXPECT_EQ(yin, 10u) << clan;
        EXPECT_EQ(yang, 10u) << clan;
    }
}

}  // namespace
