#include "AIWarTestGame.h"

#include <map>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"

namespace {

// The base game's units and buildings, with the classes of the two kinds.
const char kWarUnits[] =
    "default C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5 C21=-1 C22=-1 C94=-1 C97=1 C98=-1\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=2.0 C32=6.0 C33=1.0 C34=4.0 C35=3.0 C36=5.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1\n"
    "row 7 C99=2\n"
    "row 12 C99=3\n"
    "row 85 C98=88 C100=67\n";  // a hero in its own gear 88 that may take 67 (type 0, at building 4)

const char kWarBuildings[] =
    "default C2=-1 C16=400 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
    "    C28=1 C53=1 C54=1 C70=-1 C76=-1 C84=-1 C86=-1\n"
    "row 13 C59=40.0 C78=7\n"
    "row 5 C30=85\n";  // clan 0's keep calls hero 85

}  // namespace

void AIWarGameTest::SetUp()
{
    AIGameTest::SetUp();
    if (HasFatalFailure())
        return;
    // The same game with the war-party tables added.
    std::map<std::string, std::string> sources = {
        {"Data_Units", kWarUnits},
        {"Data_Buildings", kWarBuildings},
        {"Data_Clans", "default C5=3000 C8=1000 C12=2000 C15=600\n"},
        {"Data_BuildingTechTree", "default C1=-1 C2=-1 C3=-1 C4=-1\n"},
        {"Data_UnitAndBattleGear",
         "default C1=-1 C2=-1 C3=0\nrow 0 C1=7\nrow 1 C1=12\nrow 20 C1=85 C3=1\nrow 21 C1=85 C2=67 C3=1\n"},
        {"Data_UnitToUnitAndBattleGear",
         "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 7 C1=0\nrow 12 C1=1\nrow 85 C1=20 C2=21\n"},
        // The soldier is the better assault unit, the archer the better
        // flanker (flank: column 8).
        {"Data_UnitToWarPartyEffectiveness", "default C1=0 C2=0 C3=0 C4=0 C5=0 C6=0 C7=0 C8=0 C9=0 C10=0 C11=0 C12=0\n"
                                             "row 0 C1=9 C8=2\nrow 1 C1=5 C8=7\n"
                                             // The hero is worth a party's place only fitted.
                                             "row 21 C1=9\n"},
        // Assault 8..14 (half 11), flank 4..8 (half 6).
        {"Data_AIWarPartyMakeUps", "default C1=0.0 C2=0.0 C3=0.0 C4=0 C5=0.0 C6=0.0 C7=4 C8=8\n"
                                   "row 2 C1=0.5 C2=0.5 C7=8 C8=14\nrow 10 C1=0.5 C2=0.5 C7=4 C8=8\n"
                                   // Make-ups whose rounded counts fall one short of their size.
                                   "row 5 C1=1.0 C2=1.0 C5=1.0 C7=4 C8=4\nrow 6 C1=0.1 C2=1.0 C5=1.0 C7=3 C8=3\n"},
    };
    AddSources(sources);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
}

AI* AIWarGameTest::Computer() const
{
    return AIManager::GetAI(1);
}

AIWarParty* AIWarGameTest::TakeParty()
{
    const int32_t id = Computer()->TakeFreeWarParty();
    EXPECT_GE(id, 0);
    return id >= 0 ? Computer()->GetWarParty(id) : nullptr;
}
