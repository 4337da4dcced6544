// The content check on small game folders made by the writers: a folder
// whose references all hold passes; each kind of broken reference is named
// with its table, row and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/ContentCheck/ContentCheck.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

namespace {

// A soldier model: every state the unit code plays, a swing with its strike
// event and a shot with its shot event, and its skin. `skip` leaves one
// state out; `strike` false leaves the swing without its event; `skin`
// false leaves it without a texture set.
std::string SoldierModel(int skip = -1, bool strike = true, bool skin = true)
{
    // The model text is built in order: bones, the clip, the mesh with its box, then the states
    // and at last the texture set. The one clip Stand holds still for a second, and each state
    // that gets an entry plays it, so a model differs from another only in the state left out, the
    // strike event or the skin.
    std::string text = "model soldier version 302 group 1\n"
                       "bone Root - 0 0 0 flags 0x1\n"
                       "bone Body Root 0 0 0.9 flags 0x2\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "mesh soldier\nbox -0.2 -0.2 0 0.2 0.2 1.8 bone Body\nskin\n";
    // States 0 to 71 are written in order. A skipped state keeps its own line, so the states after
    // it keep their places in the list: with skip 20 there is still a line S20, but no entry under
    // it. The default -1 equals no state number and skips none.
    for (int s = 0; s < 72; ++s) {
        if (s == skip) {
            text += "state S" + std::to_string(s) + "\n";  // a state without entries
            continue;
        }
        text += "state S" + std::to_string(s) + " loop\nentry clip Stand\n";
        // The event line belongs to the entry just written, so it has to follow it before the next
        // state line. Skipping state 0 or 2 also drops that state's event, because the loop has
        // already gone on.
        if (s == 0 && strike)
            text += "event 0.5 0 1.0 -1\n";
        if (s == 2)
            text += "event 0.5 18 1 1\n";
    }
    // The set names the soldier.tga that SetUp puts in the Models folder. Without this line the
    // model parses and is written as before, and the check has to notice that no skin is named.
    if (skin)
        text += "textureset ids 0 names soldier.tga\n";
    return text;
}

// Holds a whole game folder as sources: table texts, text tables and the model text. SetUp fills
// them so that each reference holds, a test changes what it wants to break, and Check compiles the
// sources into the scratch folder and runs the content check there. Files that do not come from
// these sources, such as textures, icons and archives, are written once by SetUp.
class ContentCheckTest : public ScratchFolderTest
{
protected:
    ContentCheckTest() : ScratchFolderTest("ot_contentcheck") {}

    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that function only, so the failure is
        // asked for here; going on would write into a folder that may not be there.
        ScratchFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(m_Root + "/game/Models");
        // Defaults that name nothing, as the game's own tables do, but every
        // kind's name (tooltip row 1).
        m_Tables["Data_Units"] = "default C15=-1 C94=-1 C21=-1 C22=-1 C97=1 C57=1 C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 "
                                 "C28=-1 C93=-1 C60=\"Icon.uva\"\nrow 7 C15=1 C22=1 C3=\"Models/team.tga\"\n";
        // Model row 1 is the one that unit 7 names in C15. The name is relative to the Models
        // folder, where Check writes soldier.mdl from m_Model.
        m_Tables["Data_Models"] = "row 1 C1=\"soldier.mdl\"\n";
        m_Tables["Data_ForestAlerts"] = "default C2=-1 C3=-1 C4=-1\n";
        // C2=-1 means a building kind without a model, and such a kind may lack an icon or a name.
        // A test that adds a building with C2=1 therefore also relies on the defaults C55=1 (its
        // name tooltip) and C67 (its icon).
        m_Tables["Data_Buildings"] = "default C2=-1 C55=1 C56=-1 C3=-1 C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C9=-1 C10=-1 "
                                     "C11=-1 C76=-1 C67=\"Icon.uva\"\n";
        // Every kind, technique and gear shows the one console icon.
        m_Tables["Data_Techniques"] = "default C10=\"Icon.uva\"\n";
        m_Tables["Data_BattleGear"] = "default C5=\"Icon.uva\" C3=-1\n";
        std::filesystem::create_directories(m_Root + "/game/Interface/uvas/Console");
        Put("game/Interface/uvas/Console/Icon.uva", std::string("animation"));
        // The magic objects the game places by number: the stir of a forest,
        // the mark of a shot and the warden of a full clan-0 dock.
        m_Tables["Data_MagicObjects"] = "default C2=-1\nrow 3 C1=\"Stir\"\nrow 5 C1=\"Mark\"\nrow 29 C1=\"Warden\"\n";
        m_Tables["Data_Objects"] = "default C2=-1\n";
        m_Tables["Data_StaticObjects"] = "default C2=-1\n";
        // The -1 defaults matter because row 0 is a real row in these tables: a column that should
        // name nothing has to say -1, as a plain zero would name row 0.
        m_Tables["Data_Projectiles"] = "default C2=1 C3=-1 C39=-1 C40=-1 C41=-1 C42=-1 C43=-1 C44=-1 C45=-1 "
                                       "C46=-1 C47=-1 C48=-1 C49=-1 C50=-1 C26=-1 C27=-1 C28=-1 C29=-1 C30=-1 "
                                       "C31=-1 C32=-1 C33=-1 C34=-1 C35=-1 C36=-1 C37=-1 C38=-1 C84=-1\n";
        // Every event the game plays by number plays the one sound.
        m_Tables["Data_Sounds"] = "row 1 C1=\"beep.wav\"\n";
        // The spelling of these generated rows is part of the tests: a broken case cuts "row 781
        // C1=..." out of the table by its exact text and length. A change here needs the same
        // change there. The rows for events, effects, tips and abilities below are bound to their
        // cases in the same way.
        for (const auto& [sound, name] : ContentSoundRows())
            m_Tables["Data_Sounds"] += "row " + std::to_string(sound) + " C1=\"beep.wav\"\n";
        m_Tables["Data_SoundEvents"] = "default C5=-1 C7=-1 C9=-1 C11=-1 C13=-1 C15=-1 C17=-1 C19=-1 C21=-1 C23=-1\n";
        // Each event names sound row 1 in C5, which names beep.wav, which is in SFX.KPX: the whole
        // chain from event to archive has to hold for the clean folder to pass.
        for (const auto& [event, name] : ContentSoundEvents())
            m_Tables["Data_SoundEvents"] += "row " + std::to_string(event) + " C5=1 C6=1\n";
        // Every effect the game starts by number shows the one particle
        // system; weapons name no weapon effect.
        m_Tables["Data_Effects"] = "";
        // The rows say SPARKS.psys while the file is written as Sparks.psys, so each of them also
        // exercises the lookup without case.
        for (const auto& [effect, name] : ContentEffects())
            m_Tables["Data_Effects"] += "row " + std::to_string(effect) + " C2=\"SPARKS.psys\"\n";
        std::filesystem::create_directories(m_Root + "/game/Effects");
        Put("game/Effects/Sparks.psys", std::string("particles"));
        // Unit 7's bow.
        m_Tables["Data_Weapons"] = "default C30=-1\nrow 1 C1=10.0 C8=2.0 C9=14.0\n";
        // Army row 0 fields unit kind 7, which is why row 7 of Data_Units has both a model and a
        // team texture: a starting army's kind is reported when it lacks either.
        m_Tables["Data_StartingArmies"] = "default C1=-1 C2=-1 C3=-1 C4=-1 C5=-1 C6=-1 C7=-1 C8=-1\nrow 0 C1=7\n";
        m_Tables["Data_UnitAndBattleGear"] = "default C1=-1\n";
        m_Tables["Data_UnitToUnitAndBattleGear"] = "default C1=-1 C2=-1 C3=-1 C4=-1\n";
        // Builds one default line that sets C1 to C24 to -1, so that a clan row which sets a
        // single column names no other sound event.
        std::string clanSounds = "default";
        for (int c = 1; c <= 24; ++c)
            clanSounds += " C" + std::to_string(c) + "=-1";
        m_Tables["Data_ClanSFX"] = clanSounds + "\n";
        // The texts the key configuration, the options and the console's
        // tooltips name: every row of those tables names text 0 by default.
        m_Tables["Data_Controls"] = "default C2=-1 C3=-1 C4=-1\n";
        m_Texts["Key_Commands"] = "0 Command\n";
        m_Texts["Front_End"] = "0 Detail\n";
        m_Texts["Console_ToolTips"] = "0 Tip\n";
        // Tooltip row 1 is the name that the defaults of units (C57) and buildings (C55) point to.
        // Its text 0 is in Console_ToolTips, so a kind added by a test has a valid name unless the
        // test takes it away.
        m_Tables["Data_ConsoleToolTips"] = "row 1 C1=0\n";
        for (const auto& [tip, name] : ContentTipRows())
            m_Tables["Data_ConsoleToolTips"] += "row " + std::to_string(tip) + " C1=0\n";
        // The abilities the game fires by number, and the tower specials'
        // costs and ranges.
        m_Tables["Data_Abilities"] = "default C170=-1\n";
        // A named ability counts as present through the row written here. Its C1 is made from the
        // number, so ability 119 becomes "A119", the text that the case without row 119 searches
        // for.
        for (const auto& [id, use] : kNamedAbilities)
            m_Tables["Data_Abilities"] += "row " + std::to_string(id) + " C1=\"A" + std::to_string(id) + "\"\n";
        // These defaults give each clan a tower special with a cost (C42) and a search range
        // (C44). A case that replaces the whole table must repeat them, or clans it does not mean
        // to break are reported too.
        m_Tables["Data_Clans"] = "default C42=0.25 C44=20.0\n";
        // Only the text is kept here. Check parses it and writes the model files, so a test may
        // swap the model at any time before it calls Check.
        m_Model = SoldierModel();
        Put("game/Models/team.tga", std::string("texture"));
        Put("game/Models/soldier.tga", std::string("texture"));
        // The ground shadows' images.
        m_Tables["Data_Materials"] = "row 36 C1=\"Shadows\" C2=\"Round.tga\"\nrow 37 C1=\"Shadows\" C2=\"Long.tga\"\n";
        // The scorches lightning lays (here in the round shadow's image).
        m_Tables["Data_Decals"] = "row 3 C1=36 C2=3.0 C3=3.0 C4=3.0 C5=3.0\nrow 4 C1=36 C2=2.0 C3=2.0 C4=2.0 C5=2.0\n"
                                  "row 5 C1=36 C2=4.0 C3=4.0 C4=4.0 C5=4.0\n";
        std::filesystem::create_directories(m_Root + "/game/Textures/Shadows");
        Put("game/Textures/Shadows/Round.tga", std::string("texture"));
        Put("game/Textures/Shadows/Long.tga", std::string("texture"));
        std::filesystem::create_directories(m_Root + "/game/Sound");
        // The archive is written by the real packer, so the check reads it as it would read the
        // game's own. The 64 filler bytes are no real sound: what counts here is that the name is
        // in the archive.
        ArchivePacker::Packer sounds;
        std::string error;
        ASSERT_TRUE(sounds.AddFile("", "beep.wav", std::vector<uint8_t>(64, 1), false, &error)) << error;
        ASSERT_TRUE(sounds.Write(m_Root + "/game/Sound/SFX.KPX", &error)) << error;
        // A dialogue actor whose lines all have voices, and one whose line
        // 13 has none (no row names it here).
        std::filesystem::create_directories(m_Root + "/game/Sound/Dialogue");
        m_Tables["Data_DialogueResources"] = "row 5 C1=\"Hero\" C2=\"Hero.KPX\"\n";
        for (const char* actor : {"Hero", "Mute"}) {
            ArchivePacker::Packer dialogue;
            std::vector<uint8_t> lines;
            ASSERT_TRUE(TextTableCompiler::Compile("12 Where is the river?\n13 Over the hill.\n", &lines, &error))
                << error;
            ASSERT_TRUE(dialogue.AddFile("", std::string(actor) + ".zte", lines, false, &error)) << error;
            const std::vector<std::string> voices = std::string(actor) == "Hero"
                                                        ? std::vector<std::string>{"_0012.wav", "_0013.wav"}
                                                        : std::vector<std::string>{"_0012.wav"};
            for (const std::string& voice : voices) {
                ASSERT_TRUE(dialogue.AddFile("", actor + voice, std::vector<uint8_t>(64, 1), false, &error)) << error;
            }
            ASSERT_TRUE(dialogue.Write(m_Root + "/game/Sound/Dialogue/" + actor + ".KPX", &error)) << error;
        }
    }

    // Writes the folder as it stands and checks it.
    std::vector<std::string> Check()
    {
        std::vector<uint8_t> dat;
        std::string error;
        // EXPECT is used and not ASSERT, because an ASSERT returns without a value and so cannot
        // stand in a function that returns one. A source that does not compile fails the test but
        // the check still runs.
        EXPECT_TRUE(GdcCompile(m_Tables, dat, error)) << error;
        Put("game/Orvane Tessel.Dat", dat);
        std::filesystem::create_directories(m_Root + "/game/Interface/Text");
        for (const auto& [name, source] : m_Texts) {
            std::vector<uint8_t> table;
            EXPECT_TRUE(TextTableCompiler::Compile(source, &table, &error)) << error;
            Put("game/Interface/Text/" + name + ".zte", table);
        }
        ModelProject project;
        EXPECT_TRUE(ParseModelText(m_Model, project, error)) << error;
        EXPECT_TRUE(WriteModelFiles(project, m_Root + "/game/Models", error)) << error;
        // The removal comes after the writing, since some of the files to remove, such as
        // Models/soldier.mdl and Key_Commands.zte, have only just been written. A path that does
        // not exist is passed over silently by remove, so a mistyped one shows up only as a
        // missing line in the report.
        for (const std::string& path : m_Remove)
            std::filesystem::remove(m_Root + "/game/" + path);
        std::vector<std::string> out;
        for (const ContentProblem& p : CheckGameFolder(m_Root + "/game"))
            out.push_back(FormatContentProblem(p));
        return out;
    }

    // Table name to source text. Appending with += keeps the fixture's defaults and rows;
    // assigning with = drops them all, defaults included. Rows need not be in ascending order: a
    // test adds row 1 of Data_MagicObjects after row 29.
    std::map<std::string, std::string> m_Tables;
    std::map<std::string, std::string> m_Texts;  // text table name -> source
    std::string m_Model;
    // Paths below the game folder, written with forward slashes and without a leading one, as
    // Check puts "/game/" before them.
    std::vector<std::string> m_Remove;
};

// Ends each line with a newline, the last one too, so that a search for a message plus a newline
// cannot stop in the middle of a longer message. An empty list gives an empty string, which is how
// the clean folder is recognised.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// Adds one valid example of many kinds of reference to the fixture and expects no problem at all.
// A check that is too strict fails here, while the broken cases below catch one that is too lax.
TEST_F(ContentCheckTest, AFolderWhoseReferencesHoldPassesAndNamesAreLookedUpWithoutCase)
{
    // The game finds files whatever the case of the name; so does the check.
    m_Tables["Data_Units"] += "row 8 C15=2 C4=\"MODELS/TEAM.TGA\" C100=3 C23=24 C28=24\n";
    // Unit 8 names model row 2 in C15, and that row names SOLDIER.MDL, so the chain ends at the
    // same soldier.mdl that unit 7 uses, reached through another spelling. The skin and states are
    // therefore those of the fixture's model.
    m_Tables["Data_Models"] += "row 2 C1=\"SOLDIER.MDL\"\n";
    // An ability that places a magic object of its own row and model.
    m_Tables["Data_Abilities"] += "row 25 C1=\"Ward\" C170=1\n";
    // The chain is ability 25, C170=1, magic object row 1, C2=2, model row 2. The last step
    // reaches a file only because model row 2 was added above.
    m_Tables["Data_MagicObjects"] += "row 1 C1=\"Ward Stone\" C2=2\n";
    // Building kind 38 is a clan-2 dock that summons it; it teaches technique
    // 0 at control 3 and stands on the round shadow's image (material 36).
    m_Tables["Data_Buildings"] += "row 38 C2=1 C14=2 C70=7 C72=1 C79=3 C80=-1 C87=-1 C6=36\n";
    // C2 to C5 are the decal's sizes. Zero in all of them is taken for a row never written; one
    // size is enough to count, as the scorch case below expects for its row 5.
    m_Tables["Data_Decals"] += "row 2 C1=36 C2=1.5 C3=1.5 C4=2.0 C5=2.0\n";
    // An arrow trails and strikes with effects of particle systems that are
    // there, leaves decal 2 where it lands, and unit 8 shows the strike's
    // sparks when a blow hits it.
    // (Row 24, the hit on a static object, is among the effects the game
    // starts by number, which the fixture gives the sparks.)
    m_Tables["Data_Effects"] += "row 30 C1=\"Trail\" C2=\"Trail.psys\"\n";
    // The file has to be written here because effect row 30 names a particle system of its own,
    // not the sparks that the fixture provides.
    Put("game/Effects/Trail.psys", std::string("particles"));
    m_Tables["Data_Projectiles"] += "row 0 C27=30 C28=24 C35=24 C84=2\n";

    // Control 3 is the technique button that building 38 names in C79. C5=0 is a real technique,
    // row 0, and not an empty value; a button that teaches nothing has -1.
    m_Tables["Data_Controls"] += "row 3 C5=0\n";
    // Unit 8's gear 3 is fitted at building kind 37, which stands, and
    // grants ability 1, which has its row.
    m_Tables["Data_BattleGear"] += "row 3 C3=1 C4=13\n";
    m_Tables["Data_Abilities"] += "row 1 C1=\"Mend\"\n";
    // Gear 3 has type 13, and a gear of that type is fitted for unit 8 at building kind 37. C2=1
    // gives that kind a model, which is what makes it count as standing; with the default -1 the
    // gear would be reported.
    m_Tables["Data_Buildings"] += "row 37 C2=1\n";
    // The lines are compared as one string and not just counted, so a failure prints each problem
    // the check found.
    EXPECT_EQ(Joined(Check()), "");
}

// One way to break the folder and what the report must say about it. Most of a case's meaning lies
// in the pair of lines: the first shows that the fault is found, the second that something similar
// but valid is left alone.
struct BrokenCase
{
    // Goes into the trace of a failure, as the cases share one loop and one test name.
    const char* name;
    // Gets the fixture's own tables, model and removal list by reference, so that what it changes
    // is what Check then writes. A plain function pointer is enough for lambdas that capture
    // nothing; a case that captured a variable would not compile.
    void (*spoil)(std::map<std::string, std::string>& tables, std::string& model, std::vector<std::string>& remove);
    // May hold several lines joined by newlines. They are then searched for as one text, so they
    // must stand in the report directly after one another and in this order.
    const char* expected;          // a line of the report
    const char* absent = nullptr;  // a line that must not be there
};

// A case may cause more problems than the one it names, as when it replaces a table and loses the
// fixture's defaults, because the loop only searches for the expected text. Rows are mostly added
// under numbers the fixture does not use, so that unit 7 stays a valid neighbour.
const BrokenCase kBrokenCases[] = {
    {"a missing model file", [](auto&, auto&, auto& remove) { remove.push_back("Models/soldier.mdl"); },
     "Data_Models row 1 C1: model file \"Models/soldier.mdl\" is missing"},
    {"a unit naming a model row without a file", [](auto& t, auto&, auto&) { t["Data_Units"] += "row 9 C15=5\n"; },
     "Data_Units row 9 C15: names model row 5, which names no model file"},
    {"a model without the run", [](auto&, auto& model, auto&) { model = SoldierModel(20); },
     "Data_Units row 7 C15: model \"Models/soldier.mdl\" has no state 20 (run)"},
    {"a swing without its strike", [](auto&, auto& model, auto&) { model = SoldierModel(-1, false); },
     "Data_Units row 7 C15: model \"Models/soldier.mdl\": the melee swing (state 0) has no strike event"},
    {"a rider's model without the fast ride, which only riders are asked for",
     [](auto& t, auto& model, auto&) {
         // C94=7 makes unit 14 a rider, while unit 7 keeps the default -1. Both use the same model
         // without state 48, and only the rider may be reported for it.
         t["Data_Units"] += "row 14 C15=1 C94=7\n";
         model = SoldierModel(48);
     },
     "Data_Units row 14 C15: model \"Models/soldier.mdl\" has no state 48 (ride fast)",
     "Data_Units row 7 C15: model \"Models/soldier.mdl\" has no state 48 (ride fast)"},
    {"a herd horse without a weapon (a warhorse never starts a fight)",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 82 C15=1 C21=-1\nrow 79 C15=1 C21=-1\n"; },
     "Data_Units row 82 C21: the kind fights but carries no weapon (C21, C22)",
     "Data_Units row 79 C21: the kind fights but carries no weapon (C21, C22)"},
    {"a starting army's kind without a model",
     [](auto& t, auto&, auto&) { t["Data_StartingArmies"] += "row 1 C2=3\n"; },
     "Data_StartingArmies row 1 C2: names unit kind 3, which has no model (Data_Units C15)"},
    {"a missing team texture", [](auto&, auto&, auto& remove) { remove.push_back("Models/team.tga"); },
     "Data_Units row 7 C3: team texture \"Models/team.tga\" is missing"},
    {"a missing console icon", [](auto& t, auto&, auto&) { t["Data_Units"] += "row 10 C60=\"Icon_Ten\"\n"; },
     "Data_Units row 10 C60: console icon \"Interface/uvas/Console/Icon_Ten\" is missing"},
    {"a technique icon that is missing", [](auto& t, auto&, auto&) { t["Data_Techniques"] += "row 4 C10=\"T4.uva\"\n"; },
     "Data_Techniques row 4 C10: console icon \"Interface/uvas/Console/T4.uva\" is missing"},
    {"a battle gear icon that is missing", [](auto& t, auto&, auto&) { t["Data_BattleGear"] += "row 2 C5=\"G2.uva\"\n"; },
     "Data_BattleGear row 2 C5: console icon \"Interface/uvas/Console/G2.uva\" is missing"},
    {"a building kind with a model but no icon (its build button would be blank)",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 6 C2=1 C67=\"\"\n"; },
     "Data_Buildings row 6 C67: the kind has a model but names no console icon"},
    {"a unit kind with a model but no icon, beside one without a model",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 92 C15=1 C60=\"\"\nrow 93 C60=\"\"\n"; },
     "Data_Units row 92 C60: the kind has a model but names no console icon",
     "Data_Units row 93 C60: the kind has a model but names no console icon"},
    {"a technique that a console button offers but that names no icon",
     [](auto& t, auto&, auto&) {
         // Techniques 9 and 10 are written alike, without an icon. Control 775 below offers
         // technique 9, and that alone makes its missing icon a fault; technique 10 is offered by
         // no control and must pass.
         t["Data_Techniques"] += "default C11=-1\nrow 9 C10=\"\"\nrow 10 C10=\"\"\n";
         t["Data_Controls"] += "row 775 C5=9\n";
     },
     "Data_Techniques row 9 C10: the technique is researched or offered but names no console icon",
     "Data_Techniques row 10 C10: the technique is researched or offered but names no console icon"},
    {"a battle gear that is sold but names no icon", [](auto& t, auto&, auto&) { t["Data_BattleGear"] += "row 6 C1=40 C5=\"\"\n"; },
     "Data_BattleGear row 6 C5: the gear is sold or taken but names no console icon"},
    {"a sound that is not in the archive",
     [](auto& t, auto&, auto&) { t["Data_Sounds"] += "row 3 C1=\"clang.wav\"\n"; },
     "Data_Sounds row 3 C1: sound \"clang.wav\" is not in Sound/SFX.KPX"},
    {"an event the game plays that plays nothing",
     [](auto& t, auto&, auto&) {
         // Cuts out the row that SetUp wrote, so the search text and the length must match it
         // exactly. If the row were no longer there, find would return npos and erase would throw
         // std::out_of_range. The space after 201 keeps a longer number from matching.
         std::string& events = t["Data_SoundEvents"];
         events.erase(events.find("row 201 "), std::string("row 201 C5=1 C6=1\n").size());
     },
     "Data_SoundEvents row 201 C5: the game plays this event (a building of clan 0 collapses), which plays no sound"},
    {"a clan sound event that plays nothing", [](auto& t, auto&, auto&) { t["Data_ClanSFX"] += "row 2 C6=40\n"; },
     "Data_ClanSFX row 2 C6: names sound event 40, which plays no sound"},
    {"a projectile model that is missing",
     [](auto& t, auto&, auto&) {
         // The projectile names model row 1, which the next line takes away along with the rest of
         // the model table. Unit 7 names the same row and is reported as well, which the search
         // for one line allows.
         t["Data_Projectiles"] += "row 0 C2=2 C3=1\n";
         t["Data_Models"] = "";
     },
     "Data_Projectiles row 0 C3: names model row 1, which names no model file"},
    {"a key command whose name text is missing", [](auto& t, auto&, auto&) { t["Data_HotKeys"] = "row 5 C3=1005\n"; },
     "Data_HotKeys row 5 C3: text 1005 of \"Key_Commands\" is missing"},
    {"a detail level whose name text is missing", [](auto& t, auto&, auto&) { t["Data_GameLOD"] = "row 2 C2=12\n"; },
     "Data_GameLOD row 2 C2: text 12 of \"Front_End\" is missing"},
    {"a console control naming a tooltip row whose text is missing",
     [](auto& t, auto&, auto&) {
         // Control 762 leads to tooltip row 7, and that row to text 651, while the fixture's
         // Console_ToolTips holds only text 0. The problem is expected at the tooltip row, where
         // the bad number stands, not at the control that led there.
         t["Data_Controls"] += "row 762 C4=7\n";
         t["Data_ConsoleToolTips"] = "row 7 C1=651\n";
     },
     "Data_ConsoleToolTips row 7 C1: text 651 of \"Console_ToolTips\" is missing"},
    {"a build button without a title",
     [](auto& t, auto&, auto&) { t["Data_Controls"] += "row 763 C2=3\n"; },
     "Data_Controls row 763 C3: the build button of building kind 3 names no title tooltip row"},
    {"a console control naming a tooltip row beyond the table",
     [](auto& t, auto&, auto&) { t["Data_Controls"] += "row 762 C3=5000\n"; },
     "Data_Controls row 762 C3: names tooltip row 5000, which does not exist"},
    {"a sound the game plays by number that names no file",
     [](auto& t, auto&, auto&) {
         std::string& sounds = t["Data_Sounds"];
         sounds.erase(sounds.find("row 781 "), std::string("row 781 C1=\"beep.wav\"\n").size());
     },
     "Data_Sounds row 781 C1: the game plays this sound (the rain), which names no file"},
    {"a tip the console shows by number whose text is missing",
     [](auto& t, auto&, auto&) {
         // The row stays and only its text number changes from 0 to 999, so the fault is a missing
         // text and not a missing tooltip row.
         std::string& tips = t["Data_ConsoleToolTips"];
         tips.replace(tips.find("row 109 C1=0"), std::string("row 109 C1=0").size(), "row 109 C1=999");
     },
     "Data_ConsoleToolTips row 109 C1: text 999 of \"Console_ToolTips\" is missing"},
    {"a unit kind whose name tip is not in the table",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 8 C15=1 C57=4000\n"; },
     "Data_Units row 8 C57: names tooltip row 4000, which does not exist"},
    {"a unit kind with a model and no name", [](auto& t, auto&, auto&) { t["Data_Units"] += "row 8 C15=1 C57=-1\n"; },
     "Data_Units row 8 C57: the kind has a model but no name tooltip row"},
    {"a building kind with a model and no name",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 3 C2=1 C55=0\n"; },
     "Data_Buildings row 3 C55: the kind has a model but no name tooltip row"},
    {"a building kind whose description tip has no text",
     [](auto& t, auto&, auto&) {
         // The description column C56 names tooltip row 2, whose text 77 does not exist. The
         // kind's name still comes from the default C55=1, so the description is the only broken
         // tip of this building.
         t["Data_Buildings"] += "row 3 C2=1 C56=2\n";
         t["Data_ConsoleToolTips"] += "row 2 C1=77\n";
     },
     "Data_ConsoleToolTips row 2 C1: text 77 of \"Console_ToolTips\" is missing"},
    {"an ability that places a magic object without a row",
     [](auto& t, auto&, auto&) { t["Data_Abilities"] += "row 25 C1=\"Ward\" C170=1\n"; },
     "Data_Abilities row 25 C170: places magic object 1, which has no row in Data_MagicObjects"},
    {"a magic object whose model row names no file",
     [](auto& t, auto&, auto&) {
         // The ability is valid here, since magic object 1 has its row. The fault lies one step
         // further: that row names model row 5, which nobody wrote.
         t["Data_Abilities"] += "row 25 C1=\"Ward\" C170=1\n";
         t["Data_MagicObjects"] += "row 1 C1=\"Ward Stone\" C2=5\n";
     },
     "Data_MagicObjects row 1 C2: names model row 5, which names no model file"},
    {"a magic object the game places by number without a row",
     [](auto& t, auto&, auto&) { t["Data_MagicObjects"] = "row 3 C1=\"Stir\"\nrow 29 C1=\"Warden\"\n"; },
     "Data_MagicObjects row 5: the game places magic object 5, which has no row in Data_MagicObjects"},
    {"a dock summoning a magic object without a row",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 38 C2=1 C14=2 C70=7 C72=6\n"; },
     "Data_Buildings row 38 C72: summons magic object 6, which has no row in Data_MagicObjects"},
    {"a technique button naming a control that teaches nothing (none named: nothing to check)",
     [](auto& t, auto&, auto&) {
         // Column C80 names control 4, which the next line gives no technique (C5=-1). C79=-1
         // names no control at all, and the absent line makes sure that -1 is not looked up as a
         // control number.
         t["Data_Buildings"] += "row 38 C2=1 C79=-1 C80=4 C87=-1\n";
         t["Data_Controls"] += "row 4 C5=-1\n";
     },
     "Data_Buildings row 38 C80: names control 4 as a technique button, which teaches no technique (Data_Controls "
     "C5)",
     "Data_Buildings row 38 C79: names control -1 as a technique button, which teaches no technique (Data_Controls "
     "C5)"},
    {"a foundation whose material names no texture",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 38 C2=1 C79=-1 C80=-1 C87=-1 C9=12 C4=36\n"; },
     "Data_Buildings row 38 C9: names material 12 as its foundation, which names no texture (Data_Materials C2)",
     "Data_Buildings row 38 C4: names material 36 as its foundation, which names no texture (Data_Materials C2)"},
    {"a foundation beyond the material table",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 38 C2=1 C79=-1 C80=-1 C87=-1 C11=900\n"; },
     "Data_Buildings row 38 C11: names material 900 as its foundation, which names no texture (Data_Materials C2)"},
    {"a scorch that lightning lays, never written",
     [](auto& t, auto&, auto&) { t["Data_Decals"] = "row 3 C1=36 C2=3.0 C3=3.0 C4=3.0 C5=3.0\nrow 5 C1=36 C2=1.0\n"; },
     "Data_Decals row 4 C2: the game lays this decal (a lightning strike's scorch), whose row has no size",
     "Data_Decals row 5 C2: the game lays this decal (a lightning strike's scorch), whose row has no size"},
    {"a unit's gear fitted at a building kind without a model",
     [](auto& t, auto&, auto&) {
         // Gear 2 of type 13 belongs to building kind 37, which still has the default C2=-1 and so
         // no model. The same chain passes in the clean test, which adds row 37 with a model.
         t["Data_BattleGear"] = "row 2 C3=1 C4=13\n";
         t["Data_Units"] += "row 8 C15=1 C101=2\n";
     },
     "Data_Units row 8 C101: names gear 2 (type 13), fitted at building kind 37, which has no model (Data_Buildings "
     "C2)"},
    {"a computer players' gear entry fitted at a building kind without a model",
     [](auto& t, auto&, auto&) {
         // Here the gear is reached from Data_UnitAndBattleGear, where C1 is the unit kind and C2
         // the gear. Gear 5 has type 0, fitted for unit 7 at building kind 4, which has no model
         // either.
         t["Data_BattleGear"] = "row 5 C3=1 C4=0\n";
         t["Data_UnitAndBattleGear"] += "row 1 C1=7 C2=5\n";
     },
     "Data_UnitAndBattleGear row 1 C2: names gear 5 (type 0), fitted at building kind 4, which has no model "
     "(Data_Buildings C2)"},
    {"a missing text table", [](auto&, auto&, auto& remove) { remove.push_back("Interface/Text/Key_Commands.zte"); },
     "Data_HotKeys row 0 C3: text table \"Interface/Text/Key_Commands\" is missing"},
    {"a dialogue line without its voice",
     [](auto& t, auto&, auto&) { t["Data_DialogueResources"] += "row 6 C1=\"Mute\" C2=\"Mute.KPX\"\n"; },
     "Data_DialogueResources row 6 C1: line 13 has no voice \"Mute_0013.wav\" in Sound/Dialogue/Mute.KPX",
     "Data_DialogueResources row 6 C1: line 12 has no voice \"Mute_0012.wav\" in Sound/Dialogue/Mute.KPX"},
    {"a missing dialogue archive", [](auto&, auto&, auto& remove) { remove.push_back("Sound/Dialogue/Hero.KPX"); },
     "Data_DialogueResources row 5 C2: archive \"Sound/Dialogue/Hero.KPX\" is missing"},
    {"an actor whose text table is not in its archive",
     [](auto& t, auto&, auto&) { t["Data_DialogueResources"] += "row 7 C1=\"Guard\" C2=\"Mute.KPX\"\n"; },
     "Data_DialogueResources row 7 C1: text table \"Guard\" is not in Sound/Dialogue/Mute.KPX"},
    {"a model without a skin", [](auto&, auto& model, auto&) { model = SoldierModel(-1, true, false); },
     "Data_Units row 7 C15: model \"Models/soldier.mdl\" names no skin (no texture set)"},
    {"a model whose skin is missing", [](auto&, auto&, auto& remove) { remove.push_back("Models/soldier.tga"); },
     "Data_Units row 7 C15: the skin of \"Models/soldier.mdl\", \"Models/soldier.tga\" is missing"},
    {"a shadow image that is missing",
     [](auto&, auto&, auto& remove) { remove.push_back("Textures/Shadows/Long.tga"); },
     "Data_Materials row 37 C2: shadow image \"Textures/Shadows/Long.tga\" is missing"},
    {"no shadow image at all", [](auto& t, auto&, auto&) { t["Data_Materials"] = ""; },
     "Data_Materials row 36 C2: names no shadow image"},
    {"a starting army's kind without a team texture",
     [](auto& t, auto&, auto&) {
         // Kind 9 gets a model in the next line, so that the missing team texture is the fault
         // found; without the model the army would be reported for that instead.
         t["Data_StartingArmies"] += "row 1 C2=9\n";
         t["Data_Units"] += "row 9 C15=1\n";
     },
     "Data_StartingArmies row 1 C2: names unit kind 9, which has no team texture (Data_Units C3): its units would "
     "not show whose they are"},
    {"a kind's geared entries out of the order of its gears",
     [](auto& t, auto&, auto&) {
         // A kind's entries must follow its gears: C1 the entry without gear (-1), C2 the one for
         // C100 and C3 the one for C101. Unit 9 has gears 17 and 59. Entry 1 has gear -1 and fits,
         // but entry 2 has gear 59 where 17 belongs, and entry 3 has 17 where 59 belongs.
         t["Data_Units"] += "row 9 C100=17 C101=59 C102=-1\n";
         t["Data_UnitAndBattleGear"] += "row 1 C1=9 C2=-1 C3=0\nrow 2 C1=9 C2=59\nrow 3 C1=9 C2=17\n";
         t["Data_UnitToUnitAndBattleGear"] += "row 9 C1=1 C2=2 C3=3\n";
     },
     "Data_UnitToUnitAndBattleGear row 9 C2: names entry 2 (unit kind 9, gear 59) where the entry of unit kind 9 "
     "with gear 17 belongs",
     "Data_UnitToUnitAndBattleGear row 9 C1: names entry 1 (unit kind 9, gear -1) where the entry of unit kind 9 "
     "with gear -1 belongs"},
    {"a kind's entry that has no row",
     [](auto& t, auto&, auto&) { t["Data_UnitToUnitAndBattleGear"] += "row 9 C4=400\n"; },
     "Data_UnitToUnitAndBattleGear row 9 C4: names entry 400, which has no row"},
    {"a sword that carries fire",
     [](auto& t, auto&, auto&) { t["Data_Weapons"] = "row 3 C2=5.0 C15=3\nrow 14 C1=12.0 C2=1.0 C15=0\n"; },
     "Data_Weapons row 14 C2: carries fire (1.000000) without being a fire weapon (damage type 0, not 3)",
     "Data_Weapons row 3 C2: carries fire (5.000000) without being a fire weapon (damage type 3, not 3)"},
    {"a technique priced in points its clan does not earn",
     [](auto& t, auto&, auto&) {
         // C26 tells whether a clan earns the points: clan 0 does, clan 3 does not. Both
         // techniques ask for such points in C1 and name their clan in C4, so technique 25 of clan
         // 3 is wrong and technique 0 of clan 0 is right.
         t["Data_Clans"] = "row 0 C26=1\nrow 3 C26=0\n";
         t["Data_Techniques"] = "default C4=-1\nrow 0 C1=1 C4=0\nrow 25 C1=1 C4=3\n";
     },
     "Data_Techniques row 25 C1: is priced in Yang points, which clan 3 does not earn (Data_Clans C26)",
     "Data_Techniques row 0 C1: is priced in Yang points, which clan 0 does not earn (Data_Clans C26)"},
    {"a projectile trail whose effect row names no particle system",
     [](auto& t, auto&, auto&) { t["Data_Projectiles"] += "row 0 C27=40\n"; },
     "Data_Projectiles row 0 C27: names effect 40 as its trail effect, whose row names no particle system "
     "(Data_Effects C2)"},
    {"a projectile's water landing effect beyond the effect table",
     [](auto& t, auto&, auto&) { t["Data_Projectiles"] += "row 3 C35=9000\n"; },
     "Data_Projectiles row 3 C35: names effect 9000 as its ground effect (water), which has no row"},
    {"a unit's hit effect that was never written",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 9 C25=41\n"; },
     "Data_Units row 9 C25: names effect 41 as its hit effect, whose row names no particle system (Data_Effects C2)"},
    {"a projectile decal whose row was never written",
     [](auto& t, auto&, auto&) { t["Data_Projectiles"] += "row 1 C84=6\n"; },
     "Data_Projectiles row 1 C84: names decal 6, whose row has no size (Data_Decals C2..C5)"},
    {"a missing particle system", [](auto& t, auto&, auto&) { t["Data_Effects"] = "row 24 C1=\"Hit\" C2=\"Gone.psys\"\n"; },
     "Data_Effects row 24 C2: particle system \"Effects/Gone.psys\" is missing"},
    {"a material whose texture is missing",
     [](auto& t, auto&, auto&) { t["Data_Materials"] += "row 201 C1=\"Decals\" C2=\"Scorch.tga\"\n"; },
     "Data_Materials row 201 C2: texture \"Textures/Decals/Scorch.tga\" is missing"},
    {"a decal whose material names no texture",
     [](auto& t, auto&, auto&) { t["Data_Decals"] += "row 6 C1=90 C2=1.0 C3=1.0 C4=1.0 C5=1.0\n"; },
     "Data_Decals row 6 C1: names material 90, which names no texture (Data_Materials C2)"},
    {"an ability the game fires by number without a row",
     [](auto& t, auto&, auto&) {
         // Only row 119 is cut out. The row for ability 146 stays, and the absent line checks that
         // one missing ability does not get the others reported.
         std::string& abilities = t["Data_Abilities"];
         abilities.erase(abilities.find("row 119 "), std::string("row 119 C1=\"A119\"\n").size());
     },
     "Data_Abilities row 119 C1: the game fires this ability (the clan-3 tower special), which has no row",
     "Data_Abilities row 146 C1: the game fires this ability (the clan-5 tower special), which has no row"},
    {"a hero the keep calls without its innate ability, its own gear or gear to take",
     [](auto& t, auto&, auto&) {
         // The building calls unit kind 89 through C30, and its columns C34, C38 and C42 are set
         // to -1 so that they call nobody else. This is what makes the rules for heroes apply to
         // unit 89.
         t["Data_Buildings"] += "row 45 C2=1 C14=2 C30=89 C34=-1 C38=-1 C42=-1\n";
         // C98 and C100 to C102 are written as -1 because the fixture's defaults do not cover
         // them. The three expected lines must follow each other, one for the innate ability, one
         // for the hero's own gear and one for the gear it may take.
         t["Data_Units"] += "row 89 C2=2 C15=1 C3=\"Models/team.tga\" C93=-1 C98=-1 C100=-1 C101=-1 C102=-1\n";
     },
     "Data_Units row 89 C93: the keep calls this hero, which has no innate ability\n"
     "Data_Units row 89 C98: the keep calls this hero, which wears no gear of its own\n"
     "Data_Units row 89 C100: the keep calls this hero, which may take no gear at a building"},
    {"an innate ability and a unit's own gear that have no row",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 8 C15=1 C93=61 C98=40\n"; },
     "Data_Units row 8 C93: names ability 61 as its innate ability, which has no row\n"
     "Data_Units row 8 C98: names gear 40 as its own, which grants no ability"},
    {"a gear whose ability has no row",
     [](auto& t, auto&, auto&) { t["Data_BattleGear"] += "row 3 C3=62\n"; },
     "Data_BattleGear row 3 C3: grants ability 62, which has no row"},
    {"a tower special's cost and range left unset (clan 4 has no special)",
     [](auto& t, auto&, auto&) { t["Data_Clans"] = "default C42=0.25 C44=20.0\nrow 5 C42=0 C44=0\nrow 4 C42=0\n"; },
     "Data_Clans row 5 C42: the clan's tower special costs nothing: its cost is unset\n"
     "Data_Clans row 5 C44: the clan's tower special searches no ground: its range is unset",
     "Data_Clans row 4 C42: the clan's tower special costs nothing: its cost is unset"},
    {"the lightning tower's range left unset",
     [](auto& t, auto&, auto&) { t["Data_Clans"] = "default C42=0.25 C44=20.0\nrow 2 C44=0\n"; },
     "Data_Clans row 2 C44: the clan's tower special searches no ground: its range is unset"},
    {"a batch that makes a unit of another clan (clan 1's kinds every clan fields)",
     [](auto& t, auto&, auto&) {
         // Unit 24 belongs to clan 3 and unit 9 to clan 1 (C2), while both buildings belong to
         // clan 2 (C14). Building 52 makes unit 24 and is wrong; building 53 makes unit 9, which
         // is allowed although the clans differ. Both units have models, so that no other fault of
         // the batch gets in the way.
         t["Data_Units"] += "row 24 C2=3 C15=1 C3=\"Models/team.tga\"\nrow 9 C2=1 C15=1 C3=\"Models/team.tga\"\n";
         t["Data_Buildings"] += "row 52 C2=1 C14=2 C72=-1 C74=4 C76=24\nrow 53 C2=1 C14=2 C72=-1 C74=4 C76=9\n";
     },
     "Data_Buildings row 52 C76: the batch makes unit kind 24 of clan 3, not of the building's clan 2",
     "Data_Buildings row 53 C76: the batch makes unit kind 9 of clan 1, not of the building's clan 2"},
    {"a batch that makes a unit kind without a model",
     [](auto& t, auto&, auto&) { t["Data_Buildings"] += "row 52 C2=1 C14=2 C72=-1 C74=4 C76=25\n"; },
     "Data_Buildings row 52 C76: names unit kind 25, which has no model (Data_Units C15)"},
    {"an effect the game starts without its row",
     [](auto& t, auto&, auto&) {
         std::string& e = t["Data_Effects"];
         // One string serves both as the search text and for the length to erase, so the two
         // cannot drift apart; it must still match what SetUp writes.
         const std::string row = "row 428 C2=\"SPARKS.psys\"\n";
         e.erase(e.find(row), row.size());
     },
     "Data_Effects row 428 C2: the game starts this effect (a teleport), whose row names no particle system"},
    {"a weapon that names a weapon effect never written",
     [](auto& t, auto&, auto&) { t["Data_Weapons"] += "row 8 C30=3\n"; },
     "Data_Weapons row 8 C30: names weapon effect 3, a row that was never written"},
    {"a unit's weapons, the raven's flights and an ability's weapon naming rows never written",
     [](auto& t, auto&, auto&) {
         // Unit 12 names weapon 5, which has no row, beside the valid weapon 1. Unit 34 brings in
         // the raven flights, whose weapons are rows 101, 102 and 103. Unit 40 has no model, and
         // no line is expected for its weapon 6.
         t["Data_Units"] += "row 12 C15=1 C21=5 C22=1\nrow 34 C15=1 C22=-1\nrow 40 C21=6\n";
         // Row 101 has both damage and range and is valid. Row 102 is left out, and row 103 has
         // damage but no range (C9), which counts as never written just the same.
         t["Data_Weapons"] += "row 101 C1=10.0 C9=12.0\nrow 103 C1=30.0\n";
         t["Data_Abilities"] += "row 60 C1=\"Sling\" C104=4\n";
     },
     "Data_Units row 12 C21: the first weapon names weapon 5, a row that was never written (no range C9 or no "
     "damage C1, C4)\n"
     "Data_Units row 34 C22: the flight of 2 ravens names weapon 102, a row that was never written (no range C9 or "
     "no damage C1, C4)\n"
     "Data_Units row 34 C22: the flight of 3 ravens names weapon 103, a row that was never written (no range C9 or "
     "no damage C1, C4)\n"
     "Data_Abilities row 60 C104: the ability's weapon names weapon 4, a row that was never written (no range C9 or "
     "no damage C1, C4)",
     "Data_Units row 34 C22: the flight of 1 raven names weapon 101, a row that was never written (no range C9 or no "
     "damage C1, C4)"},
    {"a weapon effect whose blow on flesh names an effect and a sound that are not there",
     [](auto& t, auto&, auto&) {
         // Weapon 8 leads to weapon effect row 0. The fixture has no Data_WeaponEffects table, so
         // the case brings its own defaults and sets C1 to C16 to -1 for columns that name
         // nothing. The absent line checks that the 2 in C1 is not taken for the number of an
         // effect.
         t["Data_Weapons"] += "row 8 C30=0\n";
         t["Data_WeaponEffects"] = "default C1=-1 C2=-1 C3=-1 C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C9=-1 C10=-1 "
                                   "C11=-1 C12=-1 C13=-1 C14=-1 C15=-1 C16=-1\nrow 0 C5=452 C1=2\n";
     },
     "Data_WeaponEffects row 0 C5: names effect 452 as its telling blow's effect (material 0), whose row names no "
     "particle system (Data_Effects C2)",
     "Data_WeaponEffects row 0 C1: names effect 2 as its telling blow's effect (material 1), whose row names no "
     "particle system (Data_Effects C2)"},
    {"a weapon effect's sound event that plays nothing",
     [](auto& t, auto&, auto&) {
         // The chain is weapon 8, weapon effect row 0, C8, sound event 680. The fixture gives that
         // event no sound, and the problem is expected at the weapon effect, which names it.
         t["Data_Weapons"] += "row 8 C30=0\n";
         t["Data_WeaponEffects"] = "default C1=-1 C2=-1 C3=-1 C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C9=-1 C10=-1 "
                                   "C11=-1 C12=-1 C13=-1 C14=-1 C15=-1 C16=-1\nrow 0 C8=680\n";
     },
     "Data_WeaponEffects row 0 C8: names sound event 680, which plays no sound"},
    {"a unit's spell whose row gives it no reach",
     [](auto& t, auto&, auto&) { t["Data_Units"] += "row 8 C15=1 C54=4\n"; },
     "Data_Units row 8 C54: holds spell 4, whose row gives it no range (Data_Spells C1)"},
    {"a spell whose cast state carries no heal, and its mark that was never written",
     [](auto& t, auto&, auto&) {
         // Spell 11 has a range in C1, so the missing reach of the case before is not what is
         // found here. The soldier's state 2 carries the shot event but no heal event, and the
         // mark in C4 names effect 41, which has no particle system.
         t["Data_Spells"] = "row 11 C1=5.0 C2=10 C4=41 C5=1 C7=2\n";
         t["Data_Units"] += "row 8 C15=1 C89=11\n";
     },
     "Data_Units row 8 C89: holds spell 11: the cast (state 2) of model \"Models/soldier.mdl\" has no heal event\n"
     "Data_Spells row 11 C4: names effect 41 as its mark on the healed unit, whose row names no particle system "
     "(Data_Effects C2)"},
    {"a grove that lets out soldiers, with a sound that plays nothing",
     [](auto& t, auto&, auto&) {
         // Two faults in one row: sound event 690 plays nothing, and C4=0 names ambient-life row
         // 0. That row lets out unit kind 7, which carries weapon 1 in C22 and so counts as a
         // fighter.
         t["Data_ForestAlerts"] += "row 1 C2=690 C4=0\n";
         t["Data_AmbientLife"] = "row 0 C1=7\n";
     },
     "Data_ForestAlerts row 1 C2: names sound event 690, which plays no sound\n"
     "Data_ForestAlerts row 1 C4: names ambient-life row 0, whose unit kind 7 carries a weapon: a disturbed grove "
     "would let out fighters"},
    {"a missing screen",
     [](auto& t, auto&, auto&) { t["Data_Screens"] = "row 4 C1=\"\\\\Interface\\\\Console_Dragon.zsr\"\n"; },
     "Data_Screens row 4 C1: screen \"\\Interface\\Console_Dragon.zsr\" is missing"},
};

// Runs the cases one after another on one fixture. Tables, model and removal list are reset before
// each, so a case does not see the table changes of the one before it.
TEST_F(ContentCheckTest, EachBrokenReferenceIsNamedWithItsTableRowAndColumn)
{
    // Copies taken before the first case, because spoil changes the members themselves.
    const auto tables = m_Tables;
    const auto model = m_Model;
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        m_Tables = tables;
        m_Model = model;
        m_Remove.clear();
        // These textures are written by SetUp and not by Check, so a case that removed one would
        // leave it missing for the cases after it. The model file and the text tables need no such
        // care, as Check writes them again.
        for (const char* file : {"Models/team.tga", "Models/soldier.tga", "Textures/Shadows/Long.tga"})
            Put(std::string("game/") + file, std::string("texture"));
        c.spoil(m_Tables, m_Model, m_Remove);
        const std::string report = Joined(Check());
        // The newline after the expected text makes the match run to the end of a line, so a
        // message with more words at its end does not pass for the expected one. Other lines in
        // the report are allowed.
        EXPECT_NE(report.find(std::string(c.expected) + "\n"), std::string::npos) << report;
        // The absent text is compared literally, so it passes as soon as the wording differs. When
        // a message changes, the absent lines have to change with the expected ones, or they no
        // longer test anything.
        if (c.absent != nullptr) {
            EXPECT_EQ(report.find(std::string(c.absent) + "\n"), std::string::npos) << report;
        }
    }
}

// Calls CheckGameFolder directly and not through Check, which would write the game-data file. The
// folder itself and its other files are there, so the one problem comes from the missing data file
// alone.
TEST_F(ContentCheckTest, AFolderWithoutItsGameDataFileIsOneProblem)
{
    const std::vector<ContentProblem> problems = CheckGameFolder(m_Root + "/game");
    // ASSERT is needed here, since the next line reads the first problem and must not run on an
    // empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(FormatContentProblem(problems[0]), "the game-data file \"Orvane Tessel.Dat\" does not load");
    // A folder that does not exist gives a single problem as well, not one for each file that
    // could not be found.
    EXPECT_EQ(CheckGameFolder(m_Root + "/no-such-folder").size(), 1u);
}

// A small level: ground painted or not, and a pond whose ground lies below
// its water or above it, with its water point in it or beside it.
std::string PondLevel(bool ground, float pondDepth, float pointX)
{
    // The ground is flat at height 3, and the hill in the middle of the water's square (8 to 24)
    // adds pondDepth to it. With -3 the centre drops to 0, below the water level of 1.8; with 0
    // the ground stays at 3, above the water. The "ground" line is left out for an unpainted
    // level.
    return std::string("name \"Pond\"\nsize 16 16\nplayers 2\nheader 4 1\ntexture \"grass_a01.tga\"\n") +
           (ground ? "ground 0 0\n" : "") + "height flat 3\nheight hill 16 16 8 " + std::to_string(pondDepth) +
           "\nwater 1 1.8 8 8 24 24\nplayer 0 0 0 0\nplayer 1 1 1 1\nstart 4 4\nstart 28 28\nwaterpoint \"pond\" " +
           std::to_string(pointX) + " 16\n";
}

// Writes a level for each case into the Levels folder and compares all that the report says about
// it, so unlike the broken references above an unexpected line about the level is a failure too.
TEST_F(ContentCheckTest, ALevelNeedsTexturedGroundAndWaterInItsPondsAndUnderItsWaterPoints)
{
    struct Case
    {
        bool ground;
        float depth, pointX;
        const char* expected;  // the report's lines about the level; empty: none
    };
    // The first case is sound. The second has no ground line, and 16 by 16 cells have 17 times 17,
    // or 289, points. In the third the water lies under the ground, so the body is empty and its
    // point is dry as well. In the last the pond is good, but the point at x 2 is outside its
    // square.
    const Case cases[] = {
        {true, -3.0f, 16.0f, ""},
        {false, -3.0f, 16.0f, "Levels/Pond.kdk: 289 ground points have no texture (a \"ground\" line is missing?)"},
        {true, 0.0f, 16.0f,
         "Levels/Pond.kdk: water body 1 holds no water: no ground lies below its level\n"
         "Levels/Pond.kdk: water point 0 at 16 16 stands in no water"},
        {true, -3.0f, 2.0f, "Levels/Pond.kdk: water point 0 at 2 16 stands in no water"},
    };
    std::filesystem::create_directories(m_Root + "/game/Levels");
    for (const Case& c : cases) {
        SCOPED_TRACE(PondLevel(c.ground, c.depth, c.pointX));
        Level level;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(PondLevel(c.ground, c.depth, c.pointX), level, &error)) << error;
        // Takes the last version in the writer's list, so the test follows the list without naming
        // a number.
        ASSERT_TRUE(LevelWriter::WriteLevel(level, LevelWriter::SupportedVersions().back(), bytes, &error)) << error;
        // Each case overwrites the same file, so the folder holds one level at a time and the
        // report speaks of that one only.
        Put("game/Levels/Pond.kdk", bytes);
        std::string levelLines;
        // Keeps only the lines that begin with "Levels/": rfind from position 0 can match at the
        // start alone. Problems of the tables or models, should there be some, do not disturb this
        // comparison.
        for (const std::string& line : Check())
            if (line.rfind("Levels/", 0) == 0)
                levelLines += line + "\n";
        // The expected texts have no newline at their end, while the collected lines do, so one is
        // added unless the text is empty.
        EXPECT_EQ(levelLines, std::string(c.expected) + (*c.expected ? "\n" : "")) << levelLines;
    }
}

}  // namespace
