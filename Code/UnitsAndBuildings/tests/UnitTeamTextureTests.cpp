// The units' team-colour textures with texture files on disk: each owner's
// colour (whatever the kind's clan), the display switch between the kind's
// two team textures, units of no player, and a team texture that is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Models/ModelSystem.h"
#include "Models/TeamColors.h"
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

namespace {

// These numbers are the Data_Units rows that SetUp compiles. Row 3 names both textures, row 20 has
// C2=4 and names just the first, and row 21 names a file that is never written.
constexpr int32_t kTeamKind = 3, kClan4Kind = 20, kMissingKind = 21;

// Two texels each: the black one takes the owner's colour.
const std::vector<uint32_t> kTeamA = {0x00000080u, 0xFFFFFFFFu};
// The second texel is grey here and white in kTeamA. It isn't recoloured, so the two textures stay
// distinguishable whatever colour the owner has.
const std::vector<uint32_t> kTeamB = {0x000000FFu, 0x808080FFu};

// The smallest model that can stand in for every kind in these tests: one bone, one clip and a box
// 1.8 high.
std::string TeamTextureModelText()
{
    std::string t = "model dressed version 302 group 1\n"
                    "bone Root - 0 0 0 flags 0x1\n"
                    "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "mesh dressed\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    // The bound is inclusive, so this writes eleven states, S0 to S10, all playing the one Stand
    // clip.
    for (int s = 0; s <= 10; ++s)
        t += "state S" + std::to_string(s) + " loop\nentry clip Stand\n";
    return t;
}

// SetUp builds a complete small game around a scratch folder: recording device, rasterizer, model,
// two TGA files, compiled tables, two players, then the order and unit pools. The tests create
// units and compare their texture handles and texels with what Texels and InColour give. A fatal
// failure in SetUp skips the test body, but TearDown still runs.
class UnitTeamTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        // Drops whatever rasterizer state an earlier test in the same process left, so that the
        // init below starts afresh on the recorder.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 320;
        window.height = 240;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array rather than
        // a literal.
        char pattern[] = "/tmp/unit_team_textures.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        gTextureFolder = dir.c_str();

        std::string error;
        ModelProject project;
        ASSERT_TRUE(ParseModelText(TeamTextureModelText(), project, error) && WriteModelFiles(project, dir, error))
            << error;
        ASSERT_EQ(GameModels::Start(Z_String(dir.c_str())), 1);
        WriteTga("team_a.tga", kTeamA);
        WriteTga("team_b.tga", kTeamB);

        const std::string a = dir + "/team_a.tga", b = dir + "/team_b.tga", none = dir + "/none.tga";
        // Values a row leaves out come from the default line, so rows 3 and 21 keep C2=1. C3 is
        // the texture used with the switch off, C4 the one used with it on. The paths are absolute
        // because the folder name differs from run to run.
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                           "C15=-1 C18=0.5\n"
                           "row 3 C15=1 C3=\"" + a + "\" C4=\"" + b + "\"\n"
                           "row 20 C15=1 C2=4 C3=\"" + a + "\"\n"
                           "row 21 C15=1 C3=\"" + none + "\" C4=\"" + none + "\"\n"},
            {"Data_Models", "row 1 C1=\"dressed.mdl\"\n"},
            {"Data_TeamColors", "row 0 C1=1.0 C2=0.0 C3=0.0\nrow 1 C1=0.0 C2=0.0 C3=1.0\n"
                                "row 2 C1=0.0 C2=1.0 C3=0.0\nrow 3 C1=1.0 C2=1.0 C3=0.0\n"},
        };
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);

        // Players 0 and 1 of a skirmish in colours 1 and 2.
        savedMode = gGameOptions.GetGameMode();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameSetup.m_TeamStarts = 1;
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        gLevel.Clear();
        // One start position per player wanted; the asserts below confirm that players 0 and 1
        // exist before their colours are set.
        for (int32_t i = 0; i < 2; ++i) {
            StartPosition start{};
            start.m_Position[0] = 4.0f * static_cast<float>(i);
            gLevel.m_StartPositions.push_back(start);
        }
        PlayerManager::CreatePlayers();
        ASSERT_NE(PlayerManager::GetPlayer(0), nullptr);
        ASSERT_NE(PlayerManager::GetPlayer(1), nullptr);
        // The colours differ from the player numbers on purpose: a texture picked by player number
        // would give player 1 colour 1 instead of 2, and the texel comparison would fail.
        PlayerManager::GetPlayer(0)->SetColour(1);
        PlayerManager::GetPlayer(1)->SetColour(2);
        // Has to follow LoadMemory, since the colours come from the Data_TeamColors table just
        // loaded, and InColour reads them from here.
        gTeamColors.Init(gDatLoader);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
    }
    void TearDown() override
    {
        // Units go first, while the orders, players, models and rasterizer set up before them
        // still exist.
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        // The switch is a global, and a test may end with it at 1. Without this the next test's
        // units would start on their second texture.
        gUnitTeamTextureSwitch = 0;
        gTeamColors.Init(gDatLoader);
        PlayerManager::DestroyPlayers();
        gLevel.Clear();
        gGameSetup.Reset();
        gGameOptions.SetGameMode(savedMode);
        GameModels::Shutdown();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        const std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    // Writes the texels as a picture one row high, so two texels make a 2 by 1 image of 32 bits
    // per texel.
    void WriteTga(const std::string& name, const std::vector<uint32_t>& texels)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(TgaEncode(texels.data(), static_cast<uint32_t>(texels.size()), 1, 32, true, bytes));
        ASSERT_TRUE(TexWriteFile(dir + "/" + name, bytes));
    }
    // The texels of a loaded texture, and the source texels in a colour.
    static std::vector<uint32_t> Texels(uint32_t texture)
    {
        // Stays empty when the handle has no texture, so a comparison with InColour fails as a
        // mismatch instead of reading through null.
        std::vector<uint32_t> out;
        const Z_RastTexture* t = Z_TextureMgr::GetTexture(texture);
        if (t != nullptr)
            PlatSurfaceToRGBA(t->surface, out);
        return out;
    }
    // Works on its own copy, leaving the shared constants as they are. It uses the game's own
    // Recolour, so the tests check which source and which colour were chosen, not the blending
    // itself.
    static std::vector<uint32_t> InColour(std::vector<uint32_t> texels, int32_t colour)
    {
        TeamColors::Recolour(texels.data(), static_cast<uint32_t>(texels.size()), gTeamColors.GetColor(colour));
        return texels;
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
    int32_t savedMode = 0;
};

TEST_F(UnitTeamTextureTest, EachOwnerWearsItsColourAndTheSwitchPicksTheSecondTexture)
{
    Unit* first = UnitManager::CreateUnit(kTeamKind, 0, Z_Vector(10, 10, 0), 0.0f);
    Unit* second = UnitManager::CreateUnit(kTeamKind, 1, Z_Vector(12, 10, 0), 0.0f);
    Unit* recruit = UnitManager::CreateUnit(kClan4Kind, 1, Z_Vector(14, 10, 0), 0.0f);
    Unit* plain = UnitManager::CreateUnit(kClan4Kind, 9, Z_Vector(18, 10, 0), 0.0f);
    ASSERT_TRUE(first != nullptr && second != nullptr && recruit != nullptr && plain != nullptr);
    ASSERT_NE(first->m_TeamTexture, 0u);
    ASSERT_NE(second->m_TeamTexture, 0u);
    EXPECT_NE(first->m_TeamTexture, second->m_TeamTexture);
    EXPECT_EQ(Texels(first->m_TeamTexture), InColour(kTeamA, 1));
    EXPECT_EQ(Texels(second->m_TeamTexture), InColour(kTeamA, 2));
    // A player's unit of the clanless clan 4 wears his colour all the same;
    // the neutral player's wears none.
    EXPECT_TRUE(recruit->WearsTeamColour());
    // Equal handles, not just equal texels: both kinds name team_a.tga and both units belong to
    // player 1, so they share one coloured copy.
    EXPECT_EQ(recruit->m_TeamTexture, second->m_TeamTexture);
    EXPECT_FALSE(plain->WearsTeamColour());
    EXPECT_EQ(plain->m_TeamTexture, 0u);

    // The switch gives every unit the kind's second texture in its colour,
    // and switching back the first again (the same shared copy).
    const uint32_t before = first->m_TeamTexture;
    UnitManager::RefreshTeamTextures(1);
    EXPECT_EQ(gUnitTeamTextureSwitch, 1);
    EXPECT_EQ(Texels(first->m_TeamTexture), InColour(kTeamB, 1));
    EXPECT_EQ(Texels(second->m_TeamTexture), InColour(kTeamB, 2));
    // A unit made while the switch is on takes the second texture too.
    Unit* late = UnitManager::CreateUnit(kTeamKind, 1, Z_Vector(16, 10, 0), 0.0f);
    ASSERT_NE(late, nullptr);
    // Same kind, same owner and same switch setting as the second unit, hence the same handle.
    EXPECT_EQ(late->m_TeamTexture, second->m_TeamTexture);
    UnitManager::RefreshTeamTextures(0);
    EXPECT_EQ(first->m_TeamTexture, before);
    EXPECT_EQ(Texels(late->m_TeamTexture), InColour(kTeamA, 2));
}

TEST_F(UnitTeamTextureTest, AMissingTeamTextureLeavesTheUnitWithoutOne)
{
    Unit* u = UnitManager::CreateUnit(kMissingKind, 0, Z_Vector(10, 10, 0), 0.0f);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->m_TeamTexture, 0u);
    // Row 21 names the missing file in C4 as well, so the switch finds nothing to load either.
    UnitManager::RefreshTeamTextures(1);
    EXPECT_EQ(u->m_TeamTexture, 0u);
    // The unit still draws and steps.
    ASSERT_GE(RastBeginScene(), 0);
    // Drawing has to sit between the scene's begin and end; it runs here with texture handle 0.
    u->UpdateFrame(0);
    u->Draw(0);
    RastEndScene();
    UnitManager::Update(100);
    EXPECT_FALSE(u->IsDead());
}

}  // namespace
