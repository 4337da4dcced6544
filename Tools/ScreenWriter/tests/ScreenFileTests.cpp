// Reading screen files written by the screen writer: controls found by id,
// tooltip numbering, texts from the screen's table, links by name, the
// version-dependent tooltip record, refusals of cut and bad files, and the
// screen cache.
#include "support/ScreenFixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/ModelWriter/ModelText.h"
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

using Values = std::map<std::string, std::string>;

// One record of every kind, the three tooltips named first, second, third.
ScreenDesc EveryKind(const std::string& font, const std::string& texts = "")
{
    ScreenDesc d;
    d.textTable = texts;
    d.Add("picture", {{"name", "Back"}, {"id", "1"}, {"w", "1"}, {"h", "1"}});
    d.Add("button", {{"name", "Play"}, {"id", "10"}, {"text", "100"}, {"font", font}, {"tooltip", "1"},
                     {"texts", "200,201,999"}, {"x", "0.1"}, {"y", "0.1"}, {"w", "0.3"}, {"h", "0.1"}});
    d.Add("label", {{"name", "Title"}, {"id", "11"}, {"text", "101"}, {"font", font}, {"w", "0.5"}, {"h", "0.1"}});
    d.Add("editbox", {{"name", "Edit"}, {"id", "12"}});
    d.Add("listbox", {{"name", "List"}, {"id", "13"}, {"rows", "1,2,3"}});
    d.Add("combobox", {{"name", "Combo"}, {"id", "14"}, {"list.rows", "4,5"}});
    d.Add("checkbox", {{"name", "Check"}, {"id", "15"}, {"label", "100"}});
    d.Add("statebutton", {{"name", "State"}, {"id", "16"}});
    d.Add("radiogroup", {{"name", "Radio"}, {"id", "17"}, {"items", "1,2"}});
    d.Add("progressbar", {{"name", "Bar"}, {"id", "18"}});
    for (const char* name : {"first", "second", "third"})
        d.Add("tooltip", {{"name", name}, {"id", "7"}, {"font", font}, {"delay", "500"}});
    d.Add("modelview", {{"name", "Model"}, {"id", "19"}});
    d.Add("textbutton", {{"name", "Caption"}, {"id", "20"}, {"follow", "Model"}, {"text", "101"}});
    d.Add("modelbutton", {{"name", "ModelButton"}, {"id", "21"}});
    d.Add("effectview", {{"name", "Sparks"}, {"id", "22"}, {"follow", "Title"}});
    d.Add("effectview", {{"name", "Glow"}, {"id", "23"}, {"follow", "Nothing"}});
    return d;
}

class ScreenFileTest : public ScreenFixture
{
};

TEST_F(ScreenFileTest, LoadsEveryKindAndFindsControlsById)
{
    const std::string texts = TextTable("menu", "100 Play\n101 Orvane\n200 Start a game\n201 now\n");
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(EveryKind(FontName(), texts)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetControls().size(), 15u);
    const struct {
        uint32_t id;
        int32_t type;
        const char* name;
    } expected[] = {{1, ZCT_PICTURE, "Back"},         {10, ZCT_BUTTON, "Play"},       {11, ZCT_LABEL, "Title"},
                    {12, ZCT_EDITBOX, "Edit"},        {13, ZCT_LISTBOX, "List"},      {14, ZCT_COMBOBOX, "Combo"},
                    {15, ZCT_CHECKBOX, "Check"},      {16, ZCT_STATEBUTTON, "State"}, {17, ZCT_RADIOGROUP, "Radio"},
                    {18, ZCT_PROGRESSBAR, "Bar"},     {19, ZCT_MODELVIEW, "Model"},  {20, ZCT_TEXTBUTTON, "Caption"},
                    {21, ZCT_MODELBUTTON, "ModelButton"}, {22, ZCT_EFFECTVIEW, "Sparks"}};
    for (const auto& e : expected) {
        const Z_Control* c = s->FindControl(e.id);
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_EQ(c->GetType(), e.type) << e.id;
        EXPECT_EQ(c->GetName().GetUtf8(), e.name);
    }
    EXPECT_EQ(s->FindControl(99), nullptr);

    // Texts from the table; a tooltip id the table lacks is skipped.
    auto* play = static_cast<Z_Button*>(s->FindControl(10));
    EXPECT_EQ(play->GetText().GetUtf8(), "Play");
    EXPECT_FALSE(play->GetLines().empty());
    ASSERT_EQ(play->GetTexts().size(), 2u);
    EXPECT_EQ(play->GetTexts()[1].GetUtf8(), "now");
    EXPECT_EQ(static_cast<Z_Label*>(s->FindControl(11))->GetText().GetUtf8(), "Orvane");
    EXPECT_EQ(static_cast<Z_CheckBox*>(s->FindControl(15))->GetLabel().GetText().GetUtf8(), "Play");
    EXPECT_EQ(static_cast<Z_TextButton*>(s->FindControl(20))->GetText().GetUtf8(), "Orvane");

    // Tooltips are numbered 0, 1, 2 in file order whatever id they were
    // written with; the button's tooltip 1 is the second.
    ASSERT_EQ(s->GetElementCount(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_NE(s->FindElement(i), nullptr);
    EXPECT_EQ(s->FindElement(0)->GetName().GetUtf8(), "first");
    EXPECT_EQ(s->FindElement(play->m_TooltipId)->GetName().GetUtf8(), "second");
    EXPECT_EQ(s->FindElement(3), nullptr);
    EXPECT_EQ(s->FindElement(-1), nullptr);

    // A text button follows a model view; an effect view naming a label or
    // nothing keeps no link.
    auto* caption = static_cast<Z_TextButton*>(s->FindControl(20));
    EXPECT_EQ(caption->GetLink().control, s->FindControl(19));
    EXPECT_EQ(static_cast<Z_EffectView*>(s->FindControl(22))->GetLink().control, nullptr);
    EXPECT_EQ(static_cast<Z_EffectView*>(s->FindControl(23))->GetLink().control, nullptr);
}

TEST_F(ScreenFileTest, TextButtonWithoutTableShowsAaAndLabelsStayEmpty)
{
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(EveryKind(FontName())));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<Z_TextButton*>(s->FindControl(20))->GetText().GetUtf8(), "Aa");
    EXPECT_TRUE(static_cast<Z_Label*>(s->FindControl(11))->GetText().IsEmpty());
    EXPECT_TRUE(s->FindControl(10)->GetTexts().empty());
}

TEST_F(ScreenFileTest, EveryCutOfTheFileIsRefused)
{
    ScreenDesc d = EveryKind(FontName(), TextTable("menu", "100 Play\n"));
    const std::vector<uint8_t> whole = Encode(d);
    Z_String folder;
    Path("x").GetDirectory(folder, true);
    for (size_t n = 0; n < whole.size(); ++n) {
        Z_Screen screen;
        ASSERT_EQ(screen.Read(whole.data(), n, folder, 1), 0) << n << " of " << whole.size();
    }
    // Through the cache: a refused file leaves nothing cached, so a second
    // load reads it again.
    const std::string host = (m_Dir / "cut.zsr").string();
    for (size_t n : {whole.size() / 3, whole.size() - 1}) {
        ASSERT_TRUE(ScreenWriteFile(host, std::vector<uint8_t>(whole.begin(), whole.begin() + n)));
        EXPECT_EQ(Z_Screen::Load(Path("cut.zsr")), nullptr);
        EXPECT_EQ(Z_Screen::Load(Path("cut.zsr")), nullptr);
        EXPECT_EQ(Z_Screen::GetCachedCount(), 0u);
    }
    ASSERT_TRUE(ScreenWriteFile(host, whole));
    EXPECT_NE(Z_Screen::Load(Path("cut.zsr")), nullptr);
}

// A screen reads its relative names in its own folder; what loads after it
// by a relative path still starts where it started before, whether the
// screen was read whole or refused part way.
TEST_F(ScreenFileTest, ReadingAScreenGivesTheCurrentDirectoryBack)
{
    ScreenDesc d = EveryKind(FontName(), TextTable("menu", "100 Play\n"));
    const std::vector<uint8_t> whole = Encode(d);
    Z_String folder;
    Path("x").GetDirectory(folder, true);
    Z_String before;
    Z_GetCurrentDirectory(before);
    ASSERT_NE(before, folder);
    for (const size_t n : {whole.size(), whole.size() / 2}) {
        Z_Screen screen;
        EXPECT_EQ(screen.Read(whole.data(), n, folder, 1), n == whole.size() ? 1 : 0);
        Z_String after;
        Z_GetCurrentDirectory(after);
        EXPECT_EQ(after, before) << n;
    }
}

TEST_F(ScreenFileTest, VersionZeroIsRefusedAndEmptySectionsGiveAnEmptyScreen)
{
    ScreenDesc d;
    d.version = 0;
    EXPECT_EQ(LoadScreen(d, "zero.zsr"), nullptr);
    EXPECT_EQ(Z_Screen::GetCachedCount(), 0u);
    d.version = 1;
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d, "empty.zsr"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->GetControls().empty());
    EXPECT_EQ(s->GetElementCount(), 0u);
    EXPECT_EQ(s->GetTextTable(), nullptr);
}

// A version-1 tooltip has no wrap word, so the record after it starts at
// once; a version-2 file carries the word.
TEST_F(ScreenFileTest, TooltipWrapWordOnlyFromVersionTwo)
{
    for (uint32_t version : {1u, 2u}) {
        ScreenDesc d;
        d.version = version;
        d.Add("tooltip", {{"name", "a"}, {"wrap", "0"}});
        d.Add("tooltip", {{"name", "b"}});
        d.Add("modelview", {{"name", "after"}, {"id", "5"}});
        const std::string name = "v" + std::to_string(version) + ".zsr";
        Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d, name));
        ASSERT_NE(s, nullptr) << version;
        EXPECT_EQ(s->FindElement(1)->GetName().GetUtf8(), "b");
        EXPECT_EQ(s->FindControl(5)->GetName().GetUtf8(), "after");
        EXPECT_EQ(s->FindElement(0)->m_Wrap, version == 1 ? 1u : 0u);
    }
}

TEST_F(ScreenFileTest, CacheCountsUsesAndReleasesByTag)
{
    ScreenDesc d;
    d.Add("picture", {{"id", "3"}});
    const Z_ScreenHandle a = LoadScreen(d, "a.zsr");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Z_Screen::Load(Path("a.zsr")), a);
    EXPECT_EQ(Z_Screen::Release(a), a);
    EXPECT_NE(Z_Screen::FromHandle(a), nullptr);
    EXPECT_EQ(Z_Screen::Release(a), a);
    EXPECT_EQ(Z_Screen::FromHandle(a), nullptr);
    EXPECT_EQ(Z_Screen::Release(a), nullptr);

    const int32_t old = Z_Screen::SetResourceTag(7);
    const Z_ScreenHandle b = LoadScreen(d, "b.zsr");
    Z_Screen::SetResourceTag(old);
    const Z_ScreenHandle c = LoadScreen(d, "c.zsr");
    Z_Screen::Load(Path("b.zsr"));
    Z_Screen::ReleaseByTag(7);
    EXPECT_EQ(Z_Screen::FromHandle(b), nullptr);
    EXPECT_NE(Z_Screen::FromHandle(c), nullptr);
}

TEST_F(ScreenFileTest, WriterRefusesUnknownKindsAndKeys)
{
    ScreenDesc d;
    std::string error;
    const char* bad[] = {"widget id=1\n", "button colour=3\n", "tooltip tab=1\n", "picture id\n",
                         "label name=\"open\n"};
    for (const char* text : bad)
        EXPECT_FALSE(ScreenParseText(text, d, error)) << text;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ScreenParseText("label x=abc\n", d, error));
    EXPECT_FALSE(ScreenEncode(d, bytes, error));
    ASSERT_TRUE(ScreenParseText("version 1\ntexts menu # comment\nlabel name=\"Two words\" x=0.5\n", d, error))
        << error;
    EXPECT_EQ(d.version, 1u);
    EXPECT_EQ(d.textTable, "menu");
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].values.at("name"), "Two words");
    EXPECT_TRUE(ScreenEncode(d, bytes, error)) << error;
}

// The game's own screens compile from their descriptions and load with
// the controls the game looks up.
TEST_F(ScreenFileTest, GameScreensCompileAndLoad)
{
    // Controls the front end looks up by id in its screens.
    std::map<std::string, std::vector<uint32_t>> lookedUp = {
        {"Options_Menu.zsr", {184, 185, 186, 187}},
        {"Game_Options.zsr",
         {1, 197, 198, 200, 426, 650, 652, 653, 654, 655, 656, 657, 658, 659, 660, 661, 662, 663, 664}},
        {"Key_Configuration.zsr", {494, 495, 496, 497, 684, 685, 687, 689, 693}},
        {"Load_Game.zsr", {368, 371, 422, 423, 493, 495, 496}},
        {"End_Of_Mission.zsr", {338, 340, 343, 365}},
    };
    // A statistics layout: per row the marker, the name and fourteen counters.
    for (uint32_t rows : {2u, 4u, 8u}) {
        std::vector<uint32_t>& ids = lookedUp["Statistics_" + std::to_string(rows) + ".zsr"];
        ids.push_back(201);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t base :
                 {16u, 278u, 270u, 310u, 214u, 222u, 326u, 286u, 318u, 302u, 206u, 262u, 246u, 238u, 254u, 230u})
                ids.push_back(base + r);
    }
    // The interface's models beside the screens, as in the game folder.
    std::filesystem::create_directories(m_Dir / "Models");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(OT_SOURCE_DIR) + "/Data/models/interface")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(text.str(), project, error)) << entry.path() << ": " << error;
        ASSERT_TRUE(WriteModelFiles(project, (m_Dir / "Models").string(), error)) << error;
    }
    static Z_Random randomA, randomB;
    Z_String modelFolder;
    Z_HostPathToText((m_Dir / "Models").string() + "/", modelFolder);
    ASSERT_TRUE(Z_Screen::GetModelSystem().Init(&randomA, &randomB, modelFolder, 0));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(OT_SOURCE_DIR) + "/Data/screens")) {
        const std::string name = entry.path().stem().string() + ".zsr";
        std::string error;
        ASSERT_TRUE(ScreenCompileFile(entry.path().string(), (m_Dir / name).string(), error)) << error;
        Z_Screen* s = Z_Screen::FromHandle(Z_Screen::Load(Path(name)));
        ASSERT_NE(s, nullptr) << name;
        // The loading screens' bar is the control the game moves.
        if (name == "OT_Logo.zsr" || name == "Loading_Screen.zsr") {
            ASSERT_NE(s->FindControl(351), nullptr) << name;
            EXPECT_EQ(s->FindControl(351)->GetType(), ZCT_PROGRESSBAR) << name;
        }
        for (uint32_t id : lookedUp[name])
            EXPECT_NE(s->FindControl(id), nullptr) << name << " " << id;
    }
}

// A control whose background colour is partly transparent is drawn blended:
// without its blend flag the image is drawn opaque whatever its alpha, and
// a translucent backdrop hides the screen under it.
TEST(ShippedScreens, TranslucentBackgroundsAreBlended)
{
    size_t translucent = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(OT_SOURCE_DIR) + "/Data/screens")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        ScreenDesc desc;
        std::string error;
        ASSERT_TRUE(ScreenParseText(text.str(), desc, error)) << entry.path() << ": " << error;
        for (const ScreenItemDesc& item : desc.items) {
            const auto colour = item.values.find("color");
            if (colour == item.values.end())
                continue;
            const uint32_t alpha = static_cast<uint32_t>(std::stoul(colour->second, nullptr, 0) >> 24);
            if (alpha == 0 || alpha == 0xFF)
                continue;
            ++translucent;
            const auto blend = item.values.find("blend");
            EXPECT_TRUE(blend != item.values.end() && blend->second == "1")
                << entry.path().filename() << ": " << item.kind << " " << (item.values.count("name") ? item.values.at("name") : "");
        }
    }
    // The menus' backdrops, the panels' frames and the console's frames.
    EXPECT_GT(translucent, 100u);
}

// Effect views run their systems in the screen's own particle manager.
TEST_F(ScreenFileTest, EffectViewsStartAndStopTheirSystems)
{
    ParticleDescription p;
    ParticleWriterEmitter e;
    e.name = "e";
    e.type = "t";
    p.primary.push_back(e);
    ParticleWriterType t;
    t.name = "t";
    p.types.push_back(t);
    ASSERT_TRUE(ParticleWriteFile(p, (m_Dir / "sparks.psf").string()));
    ScreenDesc d;
    d.Add("effectview", {{"id", "1"}, {"particles", "sparks.psf"}, {"x", "0.5"}});
    d.Add("effectview", {{"id", "2"}});
    d.Add("picture", {{"id", "3"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    ASSERT_NE(s, nullptr);
    auto* view = static_cast<Z_EffectView*>(s->FindControl(1));
    ASSERT_NE(view->GetParticleTemplate(), 0u);
    s->StartAllEffects();
    s->StartEffect(view);  // already running
    ASSERT_NE(view->m_System, nullptr);
    EXPECT_EQ(s->GetParticleManager().GetActiveCount(), 1u);
    // The system stands at the view's place in the screens' 3-D frame.
    const Z_Vector at = view->GetWorldPlace();
    EXPECT_FLOAT_EQ(view->m_System->m_Position.x, at.x);
    EXPECT_FLOAT_EQ(view->m_System->m_Position.z, at.z);
    s->UpdateAndDraw(1000);
    s->StopEffects();
    Z_Screen::ReleaseAll();  // the manager clears the view's system on the way
}

// A copy has every control and tooltip of its own, its own links, and
// survives the original.
TEST_F(ScreenFileTest, CopyIsIndependentOfTheOriginal)
{
    const std::string texts = TextTable("menu", "100 Play\n101 Orvane\n200 Start a game\n");
    const Z_ScreenHandle h = LoadScreen(EveryKind(FontName(), texts));
    Z_Screen copy;
    {
        Z_Screen* s = Z_Screen::FromHandle(h);
        OpenAll(s);
        copy.CopyFrom(*s);
        Z_Screen::Release(h);
    }
    EXPECT_EQ(copy.GetControls().size(), 15u);
    EXPECT_EQ(copy.GetElementCount(), 3u);
    EXPECT_TRUE(copy.GetDrawList2D().empty());
    auto* caption = static_cast<Z_TextButton*>(copy.FindControl(20));
    EXPECT_EQ(caption->GetLink().control, copy.FindControl(19));
    Z_String text;
    EXPECT_TRUE(copy.GetText(101, text));
    EXPECT_EQ(static_cast<Z_Button*>(copy.FindControl(10))->GetText().GetUtf8(), "Play");
    OpenAll(&copy);
    copy.UpdateHover(0.2f, 0.15f, 0);
    copy.UpdateAndDraw(1000);
    EXPECT_EQ(copy.GetHover(), copy.FindControl(10));
}

}  // namespace
