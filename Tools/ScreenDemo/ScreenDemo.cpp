// ScreenDemo: builds a menu screen with the screen writer (a background
// picture, four labelled buttons, a progress bar at 0.3 and the tooltip of
// the hovered button), draws it in an off-screen window at 800 x 600, then
// switches the display mode to 1024 x 768 and draws it again. Before the
// switch it also draws an options screen holding one control of every kind:
// an edit box with a selection, a scrolled list, a combo box, a check box, a
// state button, a radio group, a progress bar, and in 3-D a model view, a
// model button, a text button and an effect view, lit by one light. Each
// frame is written as a PNG and, given a folder of reference images,
// compared with its reference (each channel within 8, at most 0.5% of the
// pixels off).
// Exit codes: 0 match, 1 a mismatch or failure, 77 no display.
//
//   ScreenDemo --font FILE --out DIR [--reference DIR]
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/FontBuilder/FontRender.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ModelRasterHooks.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"
#include "Tools/DemoImage/DemoImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;

// A texture of w x h texels from a function of (x, y), with its one-frame
// animation file.
bool WriteImage(const fs::path& dir, const std::string& name, uint32_t w, uint32_t h,
                uint32_t (*texel)(uint32_t x, uint32_t y, uint32_t w, uint32_t h))
{
    // Texels are stored row by row, so (x, y) lands at y * w + x. The cast to size_t makes both
    // products 64-bit on a 64-bit host.
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rgba[static_cast<size_t>(y) * w + x] = texel(x, y, w, h);
    std::vector<uint8_t> tga;
    if (!TgaEncode(rgba.data(), w, h, 32, true, tga) || !TexWriteFile((dir / (name + ".tga")).string(), tga))
        return false;
    // The animation file names its texture by bare file name, which ties the two files together in
    // one folder. The screen descriptions name the .uva file, not the .tga.
    UvaDescription uva;
    uva.texture = name + ".tga";
    return TexWriteFile((dir / (name + ".uva")).string(), UvaEncode(uva));
}

// Texels are packed with red in the top byte and alpha in the lowest. At 64 x 64, red runs from 20
// to 59 across, green from 30 to 59 and blue from 70 to 129 down. The integer division comes last,
// so 40 * x / w does not collapse to 0.
uint32_t Backdrop(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const uint32_t r = 20 + 40 * x / w, g = 30 + 30 * y / h, b = 70 + 60 * y / h;
    // Diagonal bands eight texels wide: x + y from 0 to 7 gives an even quotient and full blue, 8
    // to 15 an odd one. Taking 20 off blue cannot wrap below zero, as blue starts at 70.
    const bool stripe = ((x + y) / 8) % 2 == 0;
    return (r << 24) | (g << 16) | ((stripe ? b : b - 20) << 8) | 255;
}

// A two-texel frame around a red that darkens downwards. On the 64 x 16 image used here the first
// inner row (y = 2) has red 120 + 60 * 14 / 16 = 172 and the last (y = 13) has 131. The largest
// possible value, 180, still fits its byte.
uint32_t ButtonFace(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
    return edge ? 0xE0C080FFu : (((120 + 60 * (h - y) / h) << 24) | (80u << 16) | (40u << 8) | 255u);
}

uint32_t ButtonDown(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // The XOR flips two bits in each colour channel and leaves the alpha byte at 255, so the
    // pressed face keeps the same layout in other colours. The frame colour E0C080 becomes D0F0B0.
    return ButtonFace(x, y, w, h) ^ 0x30303000u;
}

// Green stays at 200 while red goes from 40 to 118 over 64 texels and blue is 60. main tells the
// filled part of the bar by green being the largest channel, so a new colour must keep that order.
uint32_t Fill(uint32_t x, uint32_t, uint32_t w, uint32_t)
{
    return ((40 + 80 * x / w) << 24) | (200u << 16) | (60u << 8) | 255u;
}

uint32_t Rest(uint32_t, uint32_t, uint32_t, uint32_t)
{
    // Red, green and blue are equal on purpose: main recognises the unfilled part of the bar by
    // its being grey.
    return 0x303030FFu;
}

uint32_t Field(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // A frame of one texel around a dark inside. The same picture serves as box, track and list
    // background, stretched to the size of each control.
    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    return edge ? 0x8090A0FFu : 0x101820FFu;
}

uint32_t Plain(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0xFFFFFFFFu;
}

uint32_t Knob(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // Distances from the centre are doubled to stay in whole numbers, and signed because half of
    // them are negative. For 16 x 16 the limit 256 is a radius of 16 half texels: (0, 8) gives 256
    // and is inside, while the corner (0, 0) gives 512 and is fully transparent.
    const int dx = 2 * static_cast<int>(x) - static_cast<int>(w), dy = 2 * static_cast<int>(y) - static_cast<int>(h);
    return dx * dx + dy * dy <= static_cast<int>(w * h) ? 0xF0F0F0FFu : 0x00000000u;
}

// The model of the 3-D controls: a cube with a hit box, turning about z.
const char* const kGemModel =
    "model gem\n"
    "bone Root - 0 0 0\n"
    "bone Top Root 0 0 0.8\n"
    "clip Turn 4.0\n"
    "key Root 0 rot 0 0 1 0\n"
    "key Root 0.5 rot 0 0 1 180\n"
    "key Root 1 rot 0 0 1 359\n"
    "mesh gem\n"
    "box -0.5 -0.5 -0.5 0.5 0.5 0.5 bone Root\n"
    "skin\n"
    "state Turn loop\n"
    "entry clip Turn\n"
    "point 2 box 0 0 0 0.5 0.5 0.5\n";

// The options screen's content: its images, texts, model and description.
bool WriteOptionsContent(const fs::path& dir, std::string& error)
{
    // ok carries the result through the whole function: once a step fails, the && chains skip the
    // remaining steps and error keeps the message of the step that failed.
    bool ok = WriteImage(dir, "field", 32, 8, Field) && WriteImage(dir, "plain", 4, 4, Plain) &&
              WriteImage(dir, "knob", 16, 16, Knob);
    std::vector<uint8_t> table;
    // The numbers at the line starts are the ids that text=, label= and items= use in the
    // description below. The file name must match its "texts options" line.
    ok = ok && TextTableCompiler::Compile("1 Options\n2 Sound effects\n3 Slow\n4 Fast\n5 Apply\n", &table, &error) &&
         ScreenWriteFile((dir / "options.zte").string(), table);
    ModelProject project;
    ok = ok && ParseModelText(kGemModel, project, error) && WriteModelFiles(project, dir.string(), error);
    // ScreenParseText reads one item per line, and adjacent literals join, so a control goes on
    // until the \n. Continuation literals begin with spaces to keep their first key apart from the
    // one before. Dotted keys such as vbar.w set fields of a nested record, and keys left out take
    // the writer's defaults. The effect view finds its anchor by name, so GemButton and the
    // model's bone Top must keep their names.
    const std::string description =
        "version 2\n"
        "texts options\n"
        "label name=Title id=2 x=0.05 y=0.03 w=0.9 h=0.08 text=1 font=menu.zfr textsize=0.05 halign=0 "
        "  color=0x00000000 textcolor=0xFFFFF0D0\n"
        "editbox name=Name id=10 x=0.05 y=0.15 w=0.4 h=0.06 font=menu.zfr stylesize=0.04 marginx=0.01 "
        "  image=field.uva selimage=plain.uva caretimage=plain.uva selcolor=0xFF3060C0 caretcolor=0xFFFFFF80 "
        "  selheight=0.045 caretheight=0.045 textcolor=0xFFFFF0D0 color=0xFFC0D0E0 maxlength=16\n"
        "listbox name=Modes id=11 x=0.05 y=0.25 w=0.4 h=0.3 font=menu.zfr fontsize=0.033 rowheight=0.05 "
        "  marginx=0.01 marginy=0.01 image=field.uva highlightimage=plain.uva highlightcolor=0xFF306030 "
        "  rowcolor=0xFFD0D0D0 selectedcolor=0xFFFFFF60 color=0xFFB0C0D0 "
        "  vbar.w=0.025 vbar.arrowlen=0.025 vbar.thumblen=0.04 vbar.track=field.uva vbar.arrow1=plain.uva "
        "  vbar.arrow2=plain.uva vbar.thumb=knob.uva vbar.color=0xFF8090C0 hbar.h=0.025\n"
        "combobox name=Detail id=12 x=0.55 y=0.15 w=0.35 h=0.06 font=menu.zfr textsize=0.04 marginx=0.01 "
        "  arroww=0.04 arrowh=0.04 image=field.uva arrowimage=knob.uva textcolor=0xFFFFE0A0 color=0xFFE0C0A0 "
        "  list.w=0.35 list.h=0.2 list.font=menu.zfr list.rowheight=0.05 list.image=field.uva\n"
        "checkbox name=Sound id=13 x=0.55 y=0.25 w=0.35 h=0.06 label=2 font=menu.zfr textsize=0.04 "
        "  boxw=0.04 boxh=0.05 checkw=0.025 checkh=0.03 boximage=field.uva checkimage=plain.uva "
        "  color=0xFF80FF80 textcolor=0xFFE0FFE0\n"
        "statebutton name=Volume id=14 x=0.55 y=0.34 w=0.35 h=0.05 states=5 trackfraction=0.8 knobw=0.03 "
        "  knobh=0.05 track=field.uva knob=knob.uva color=0xFFFFC080\n"
        "radiogroup name=Speed id=15 x=0.55 y=0.42 w=0.35 h=0.07 rows=1 cellw=0.15 cellh=0.05 bulletw=0.03 "
        "  bulleth=0.03 markerw=0.02 markerh=0.02 originx=0.01 originy=0.01 colgap=0.02 font=menu.zfr "
        "  textsize=0.035 image=field.uva bullet=knob.uva marker=plain.uva items=3,4 selectedtext=0xFFFFFF40 "
        "  color=0xFFA0A0FF\n"
        "progressbar name=Progress id=16 x=0.05 y=0.6 w=0.4 h=0.03 fillimage=fill.uva restimage=rest.uva\n"
        "modelview name=Gem id=20 x=-2.2 y=8 z=-2.1 model=gem.mdl blend=1 color=0xFF40C0FF\n"
        "modelbutton name=GemButton id=21 x=0.2 y=8 z=-2.1 model=gem.mdl blend=1 pressanim=1 pressz=0.5 "
        "  color=0xFFFF8040\n"
        "textbutton name=Apply id=22 x=2.5 y=8 z=-2.1 text=5 textheight=0.6 sizefraction=0.05 font=menu.zfr "
        "  color=0xFFFFE080 fixedbox=1 boxw=2 boxh=0.8\n"
        "effectview name=Spark id=23 follow=GemButton bone=Top\n";
    // The backdrop is a screen of its own, drawn first, so that the 3-D
    // controls of the options screen lie over it.
    ScreenDesc desc, back;
    std::vector<uint8_t> bytes, backBytes;
    // Parsing, encoding and writing run in this order within one chain, so no file is written from
    // a description that was refused.
    ok = ok && ScreenParseText(description, desc, error) && ScreenEncode(desc, bytes, error) &&
         ScreenWriteFile((dir / "options.zsr").string(), bytes);
    ok = ok && ScreenParseText("picture name=Backdrop id=1 w=1 h=1 image=backdrop.uva\n", back, error) &&
         ScreenEncode(back, backBytes, error) && ScreenWriteFile((dir / "options_back.zsr").string(), backBytes);
    return ok;
}

// Fills the options screen and puts it in the state the reference shows.
bool FillOptions(Z_Screen* s)
{
    s->ShowAll();
    s->ActivateAll();
    auto* name = static_cast<Z_EditBox*>(s->FindControl(10));
    auto* modes = static_cast<Z_ListBox*>(s->FindControl(11));
    auto* detail = static_cast<Z_ComboBox*>(s->FindControl(12));
    if (!name || !modes || !detail)
        return false;
    const char* const sizes[] = {"640 x 480", "800 x 600", "1024 x 768", "1152 x 864", "1280 x 960",
                                 "1280 x 1024", "1600 x 1200", "1920 x 1080"};
    // The bound matches the array above. Eight rows of 0.05 need a height of 0.4, more than the
    // list's 0.3, so there is something to scroll. Each item carries its index as its number.
    for (uint32_t i = 0; i < 8; ++i)
        modes->AddItem(Z_String(sizes[i]), i);
    modes->SetSelection(3);
    modes->GetVerticalBar().SetPosition(0.3f);
    // The refresh comes after the bar has been moved, so that the rows are worked out from the new
    // position.
    modes->Refresh();
    for (const char* level : {"Low", "Normal", "High"})
        detail->AddItem(Z_String(level), 0);
    detail->SetSelection(2);
    s->SetFocus(name);
    // The text has 13 characters, within the description's maxlength of 16.
    name->SetText(Z_String("Orvane Tessel"));
    name->Left(4);
    name->Left(4);
    name->Left(4);
    static_cast<Z_CheckBox*>(s->FindControl(13))->m_Checked = 1;
    // State 3 is within the states=5 of the description.
    static_cast<Z_StateButton*>(s->FindControl(14))->SetState(3);
    static_cast<Z_RadioGroup*>(s->FindControl(15))->SetSelection(1);
    static_cast<Z_ProgressBar*>(s->FindControl(16))->SetValue(0.6f);
    // The model button is held down: its cube rises while the frames run.
    s->FindControl(21)->OnPress();
    return true;
}

// One screen with what is needed to draw it. The pointers are borrowed: main releases the screens
// together with Z_Screen::ReleaseAll and destroys the window itself. Frame does not use window, so
// the options screen's Demo leaves it null.
struct Demo {
    PlatWindow* window = nullptr;
    Z_Screen* screen = nullptr;
    Z_Screen* below = nullptr;  // drawn first when set
    std::string failure;

    // Lays the screen out, draws it once and copies the pixels into image. The caller supplies
    // time, so a run does not depend on a clock and gives the same animation state again. Returns
    // false with the reason in failure. Calling it repeatedly with the same image keeps only the
    // last frame.
    bool Frame(uint32_t time, Image& image, float hoverX = 0.5f, float hoverY = 0.33f)
    {
        uint32_t w = 0, h = 0;
        // The size is asked for on every frame, because main changes the display mode between
        // calls; the aspect ratio and the image buffer follow from it.
        RastGetScreenSize(&w, &h);
        screen->UpdateLayout();
        if (RastClear(3, Z_Color(0xFF000000u)) < 0 || RastBeginScene() < 0) {
            failure = "cannot begin a frame";
            return false;
        }
        // These states are set before each frame's drawing, so a frame does not depend on what the
        // previous one left behind.
        RastSetLighting(0, 1);
        RastSetZEnable(0);
        // The camera of the screens' 3-D frame: looking along +y.
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.0f, static_cast<float>(w) / static_cast<float>(h), 0.5f, 100.0f);
        // With the eye at y = -10, the 3-D controls at y = 8 are 18 units away, well between the
        // near and far distances of 0.5 and 100. Up is +z, which is why a control with a negative
        // z sits in the lower half.
        Z_Vector eye(0.0f, -10.0f, 0.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
        RasterizerSetView(m, &eye, &target, &up);
        // The pointer rests on the first button of the menu.
        if (below)
            below->UpdateAndDraw(time);
        // Hovering is worked out before drawing so that this frame already shows it. The default
        // point (0.5, 0.33) is inside the menu's first button, which covers x 0.35 to 0.65 and y
        // 0.3 to 0.38.
        screen->UpdateHover(hoverX, hoverY, 0);
        screen->UpdateAndDraw(time);
        RastEndScene();
        image.width = w;
        image.height = h;
        // The buffer must hold w * h pixels before ReadPixels writes into it. An image reused
        // after the switch to 1024 x 768 grows here.
        image.argb.assign(static_cast<size_t>(w) * h, 0);
        // The pixels are read before RastPresent, since a back buffer need not keep its contents
        // once it has been presented.
        if (PlatGetDevice()->ReadPixels(image.argb.data(), w, h) < 0) {
            failure = "cannot read the frame";
            return false;
        }
        RastPresent();
        return true;
    }
};

}  // namespace

// Writes all content into a scratch folder, loads it back through the screen system, draws three
// images and then judges them. A failure during set-up or drawing ends the run at once. In the
// last loop failures are only counted, so that one bad image does not stop the others from being
// written and compared.
int main(int argc, char** argv)
{
    std::string fontPath;
    DemoImage::Args args;
    // The size is preset so that a command line without one passes the check below.
    args.width = 800;
    args.height = 600;
    const int parsed = DemoImage::ParseArgs("ScreenDemo", argc, argv, args, " --font FILE",
                                            DemoImage::ValueOption("--font", fontPath));
    // A result of 0 or more is an exit code to return as it is; a negative one means carry on.
    if (parsed >= 0)
        return parsed;
    // The size is fixed because the image names and the references belong to it. This refusal
    // returns 2, before a folder or window exists.
    if (fontPath.empty() || args.width != 800 || args.height != 600) {
        fprintf(stderr, "ScreenDemo: needs --font FILE, and draws at 800x600 only\n");
        return 2;
    }
    // The last argument 0 keeps a value that the environment already has. This must come before
    // the window is opened.
    setenv("OT_WINDOWED", "1", 0);
    const std::string& outDir = args.outDir;
    const std::string& refDir = args.reference;
    // The object stays in scope until main returns, so the folder's owner outlives every load from
    // it. An empty path means that the folder could not be made.
    const DemoImage::ScratchFolder scratch("ScreenDemo", "/tmp/otscreendemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const fs::path dir = scratch.Path();

    // The content: font pages, textures, texts and the screen itself.
    FontRenderOptions options;
    options.cellHeights = {16, 20, 24, 28};
    // Codes 32 to 126, the 95 printable ASCII characters, cover every text on both screens. A text
    // with any other character needs its code added here.
    for (uint32_t c = 32; c < 127; ++c)
        options.codes.push_back(c);
    options.pageSize = 256;
    options.pagePrefix = "menu_";
    // Both are fractions of a width of 800 pixels: one pixel between characters and six for a
    // space. At 1024 the same fractions come to 1.28 and 7.68 pixels.
    options.spacing = 1.0f / 800.0f;
    options.spaceWidth = 6.0f / 800.0f;
    Z_FontFileData family;
    std::vector<FontPage> pages;
    std::string error;
    bool ok = FontRender(fontPath, options, family, pages, error);
    for (const FontPage& p : pages)
        ok = ok && FontWriteFile((dir / p.name).string(), FontTgaEncode(p.pixels.data(), p.size, p.size));
    // menu.zfr is the name that every font= key on both screens uses, so one font family serves
    // them all.
    ok = ok && FontWriteFile((dir / "menu.zfr").string(), FontFileEncode(family));
    ok = ok && WriteImage(dir, "backdrop", 64, 64, Backdrop) && WriteImage(dir, "button", 64, 16, ButtonFace) &&
         WriteImage(dir, "button_down", 64, 16, ButtonDown) && WriteImage(dir, "fill", 64, 4, Fill) &&
         WriteImage(dir, "rest", 4, 4, Rest);
    std::vector<uint8_t> table;
    ok = ok && TextTableCompiler::Compile("1 New Game\n2 Load Game\n3 Options\n4 Quit\n"
                                          "10 Start a new campaign from the first mission\n",
                                          &table, &error) &&
         ScreenWriteFile((dir / "menu.zte").string(), table);
    const std::string description =
        "version 2\n"
        "texts menu\n"
        "picture name=Backdrop id=1 w=1 h=1 image=backdrop.uva\n"
        "button name=New id=11 x=0.35 y=0.3 w=0.3 h=0.08 text=1 tooltip=0 texts=10 tab=1\n"
        "button name=Load id=12 x=0.35 y=0.42 w=0.3 h=0.08 text=2 tab=2\n"
        "button name=Options id=13 x=0.35 y=0.54 w=0.3 h=0.08 text=3 tab=3\n"
        "button name=Quit id=14 x=0.35 y=0.66 w=0.3 h=0.08 text=4 tab=4\n"
        "progressbar name=Progress id=20 x=0.25 y=0.85 w=0.5 h=0.03 fillimage=fill.uva restimage=rest.uva\n"
        "tooltip name=Help marginx=0.01 marginy=0.008 maxwidth=0.4 textsize=0.03 font=menu.zfr\n";
    ScreenDesc desc;
    ok = ok && ScreenParseText(description, desc, error);
    // The look shared by the four buttons is filled in after parsing instead of being repeated on
    // each line. It has to happen before ScreenEncode, which checks these keys as it does parsed
    // ones. A value set here replaces one from the description.
    for (ScreenItemDesc& item : desc.items)
        if (item.kind == "button") {
            item.values["font"] = "menu.zfr";
            item.values["textsize"] = "0.033";
            item.values["halign"] = "0";
            item.values["image"] = "button.uva";
            item.values["pressedimage"] = "button_down.uva";
            item.values["textcolor"] = "0xFFFFF0D0";
            item.values["highlight"] = "0xFFFFE060";
        }
    std::vector<uint8_t> bytes;
    ok = ok && ScreenEncode(desc, bytes, error) && ScreenWriteFile((dir / "menu.zsr").string(), bytes);
    ok = ok && WriteOptionsContent(dir, error);
    if (!ok) {
        fprintf(stderr, "ScreenDemo: cannot make the content: %s\n", error.c_str());
        return 1;
    }

    Demo demo;
    // As with ParseArgs, 0 or more is an exit code, and a negative value means that the window is
    // open.
    if (const int opened = DemoImage::OpenWindow("ScreenDemo", 800, 600, demo.window); opened >= 0)
        return opened;
    uint32_t w = 800, h = 600;
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&w, &h);
    int32_t r = RasterizerInit(1, &settings, demo.window);
    if (r != 0) {
        fprintf(stderr, "ScreenDemo: RasterizerInit failed (0x%08x)\n", (unsigned)r);
        return 1;
    }

    // The 3-D controls: models drawn through the rasterizer, one light.
    ModelInstallRasterizerHooks();
    Z_LightMgr::SetAmbient(1.0f, Z_Color(0.45f, 0.45f, 0.5f, 1.0f));
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    // The cast holds because the handle has just come from CreateLight. The vector points away
    // from the camera (+y) and down (-z).
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 0.95f, 0.85f, 1.0f), Z_Vector(-0.4f, 0.7f, -0.6f));
    Z_LightMgr::EnableLight(sun, 1);
    Z_String modelFolder, optionsPath, optionsBackPath;
    Z_HostPathToText((dir / "options_back.zsr").string(), optionsBackPath);
    // The scratch path ends without a slash, so one is added to make it usable as the start of a
    // file path.
    Z_HostPathToText(dir.string() + "/", modelFolder);
    Z_HostPathToText((dir / "options.zsr").string(), optionsPath);
    // Has to succeed before the options screen is loaded, since that one holds 3-D controls.
    if (!Z_Screen::InitSystem(modelFolder)) {
        fprintf(stderr, "ScreenDemo: the screens' 3-D set-up failed\n");
        return 1;
    }

    Z_String path;
    Z_HostPathToText((dir / "menu.zsr").string(), path);
    // Load returns a handle, and a failed load is noticed by the null pointer that FromHandle
    // gives for it.
    demo.screen = Z_Screen::FromHandle(Z_Screen::Load(path));
    int failures = 0;
    if (demo.screen == nullptr) {
        fprintf(stderr, "ScreenDemo: the screen did not load\n");
        return 1;
    }
    demo.screen->ShowAll();
    demo.screen->ActivateAll();
    static_cast<Z_ProgressBar*>(demo.screen->FindControl(20))->SetValue(0.3f);

    std::vector<std::pair<std::string, Image>> images;
    Image image;
    // Two frames: the first starts the tooltip, the second shows it.
    if (!demo.Frame(1000, image) || !demo.Frame(1016, image)) {
        fprintf(stderr, "ScreenDemo: %s\n", demo.failure.c_str());
        return 1;
    }
    // The image is copied, so the same variable can take the next frames. The name becomes the
    // PNG's file name, and its "menu" prefix selects the extra checks below.
    images.emplace_back("menu_800x600", image);

    // The options screen: one control of every kind.
    Demo optionsDemo;
    optionsDemo.screen = Z_Screen::FromHandle(Z_Screen::Load(optionsPath));
    optionsDemo.below = Z_Screen::FromHandle(Z_Screen::Load(optionsBackPath));
    if (optionsDemo.below)
        optionsDemo.below->ShowAll();
    if (optionsDemo.screen == nullptr) {
        fprintf(stderr, "ScreenDemo: the options screen did not load: %s\n", Z_Screen::GetLoadError().GetUtf8().c_str());
        return 1;
    }
    // The pointer is at y = 0.95, under the lowest 2-D control, the progress bar that ends at
    // 0.63, so none of those is highlighted. The second frame comes 250 later than the first,
    // which lets the turning and pressed models move, and it is the one kept.
    if (!FillOptions(optionsDemo.screen) || !optionsDemo.Frame(1000, image, 0.9f, 0.95f) ||
        !optionsDemo.Frame(1250, image, 0.9f, 0.95f)) {
        fprintf(stderr, "ScreenDemo: the options screen: %s\n", optionsDemo.failure.c_str());
        return 1;
    }
    images.emplace_back("options_800x600", image);

    // The display-mode switch: the screens lay themselves out again and the
    // tooltip starts over.
    Z_Screen::ForgetLayout();
    uint32_t w2 = 1024, h2 = 768;
    // A copy of the first settings, so that only the mode differs.
    Z_DisplaySettings larger = settings;
    larger.modeIndex = RasterizerSizeToDisplayMode(&w2, &h2);
    const Z_RastRect rect{0, 0, 1024, 768};
    r = RastSetWindowMode(&larger, &rect);
    // The size is read back, since Frame takes its dimensions from the same call and would
    // otherwise save a picture of another size under this name.
    uint32_t sw = 0, sh = 0;
    RastGetScreenSize(&sw, &sh);
    if (r != 0 || sw != 1024 || sh != 768) {
        fprintf(stderr, "ScreenDemo: the switch to 1024 x 768 failed (0x%08x, %u x %u)\n", (unsigned)r, sw, sh);
        return 1;
    }
    // Times go on from the 1016 of the last menu frame and never step back. Only the third picture
    // is kept.
    if (!demo.Frame(2000, image) || !demo.Frame(2016, image) || !demo.Frame(2032, image)) {
        fprintf(stderr, "ScreenDemo: %s\n", demo.failure.c_str());
        return 1;
    }
    images.emplace_back("menu_1024x768", image);

    for (auto& [name, frame] : images) {
        // The menu: the bar is filled to 0.3 of its width, the tooltip box is up.
        if (name.rfind("menu", 0) == 0) {
            // The bar spans x 0.25 to 0.75 and y 0.85 to 0.88, so a fill of 0.3 ends at x = 0.40.
            // The samples lie on either side of it, at 0.35 and 0.55, and at mid-height. Moving
            // the bar in the description means changing these numbers too.
            const uint32_t filled = frame.At(0.25f + 0.5f * 0.2f, 0.865f), rest = frame.At(0.25f + 0.5f * 0.6f, 0.865f);
            // Both tests need At to give 0xRRGGBB with an empty top byte: anything above red would
            // make the shifted value too large, and neither test could pass.
            const bool grey = (rest >> 16) == (rest & 255) && ((rest >> 8) & 255) == (rest & 255);
            const bool green = ((filled >> 8) & 255) > (filled >> 16) && ((filled >> 8) & 255) > (filled & 255);
            if (!grey || !green) {
                fprintf(stderr, "ScreenDemo: %s: the progress bar is not drawn at 0.3 (%06x, %06x)\n", name.c_str(),
                        filled, rest);
                ++failures;
            }
            // The bar is judged from the saved picture, but the tooltip from the live screen, so
            // this tells its state after the last menu frame.
            if (demo.screen->GetTooltip() == nullptr || !demo.screen->GetTooltip()->IsActive()) {
                fprintf(stderr, "ScreenDemo: %s: the tooltip is not shown\n", name.c_str());
                ++failures;
            }
        }
        const std::string out = outDir + "/" + name + ".png";
        // Written before the comparison, so a mismatch still leaves a picture to look at.
        if (!WritePng(out, frame)) {
            fprintf(stderr, "ScreenDemo: cannot write %s\n", out.c_str());
            ++failures;
        }
        // Without a reference folder only the checks above decide the exit code.
        if (refDir.empty())
            continue;
        Image ref;
        if (!ReadPng(refDir + "/" + name + ".png", ref)) {
            fprintf(stderr, "ScreenDemo: no reference image for %s\n", name.c_str());
            ++failures;
            continue;
        }
        const uint32_t off = PixelsOff(frame, ref);
        // For 800 x 600 the limit of 0.005 is 2400 of 480000 pixels; for 1024 x 768 it is about
        // 3932 of 786432.
        const bool same = DemoImage::FewEnoughOff(off, frame, 0.005);
        printf("%s: %u pixels off: %s\n", name.c_str(), off, same ? "ok" : "MISMATCH");
        if (!same)
            ++failures;
    }
    // Taken down in reverse order: screens, then fonts, then the rasterizer, and last the window
    // it draws into. The screen pointers in demo and optionsDemo must not be used after this.
    Z_Screen::ReleaseAll();
    Z_FontFamily::FreeAll();
    RasterizerShutdown();
    PlatWindowDestroy(demo.window);
    return failures ? 1 : 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
