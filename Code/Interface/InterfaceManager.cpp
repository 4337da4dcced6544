// The interface controller: screen stacks by interface mode, the shared
// interface state, the console rectangles and the input forwarding.
#include "Interface/InterfaceManager.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Data/DatLoader.h"
#include "Game/AppState.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceCommon.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyCommands.h"
#include "Interface/MenuView.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "Platform/PlatTime.h"
#include "Game/ProgramLog.h"
#include "ScriptHost/SaveSwitch.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LevelFormat.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Picture.h"
#include "gui/Z_Screen.h"
#include "gui/Z_TextElement.h"
#include "models/ModelRasterHooks.h"
#include "z_standard/Z_File.h"

namespace {

// Chooses which of three screen stacks is updated, drawn and given input, and holds the interface
// state that other code asks for, such as the cursor, the armed order or technique, and whether
// the console is shown. The display mode in sState selects the stack through Current, and input
// reaches it only while inputEnabled is set. StartGameFlow enters the front end or continues a
// direct launch. The map thumbnail has a state of its own, which a reset of the controller leaves
// alone.
struct ConsoleRect
{
    float left, top, right, bottom;
};

// The console bar's three blocks, as fractions of the screen.
constexpr ConsoleRect kConsoleRects[3] = {
    {0.0f, 0.7408f, 0.2255f, 1.0f},
    {0.2255f, 0.7864f, 0.7734f, 1.0f},
    {0.7734f, 0.7408f, 1.0f, 1.0f},
};
// Equals the top of the middle block. The outer two start higher, at 0.7408, so a point above this
// line can still be over the console.
constexpr float kConsoleTop = 0.7864f;
constexpr int32_t kPlainArrow = 26;
// The front end's pointer.
constexpr int32_t kFrontEndPointer = 23;

// The initialisers double as the reset values: Reset and ResetForNextGame assign a fresh object,
// so a new field is cleared by both unless they carry it over by hand.
struct ControllerState
{
    int32_t consoleShown = 0;
    int32_t inputEnabled = 1;
    int32_t orderArmed = 0;
    int32_t techniqueArmed = 0;
    // 0xFFFF stands for no unit.
    uint16_t techniqueUnit = 0xFFFF;
    // Holds -1 for nothing armed, 0 to 4 for an order, or the gear's cursor number while a
    // technique is armed.
    int32_t armedOrderKind = -1;
    int32_t externalLaunch = 0;
    int32_t modalPanelOpen = 0;
    int32_t consoleSkin = 0;
    int32_t mode = INTERFACE_MODE_MENU;
    int32_t cursorId = kPlainArrow;
    int32_t cursorValid = 1;
    int32_t consolePanel = 0;
    int32_t baseControlsHidden = 0;
    int32_t hudHidden = 0;
    int32_t sidePanelShown = 0;
    float sidePanelTop = 1.0f;
};

ControllerState sState;
ScreenStack sStacks[3];
uint32_t sStartFlows = 0, sUpdates = 0;

ScreenStack& Current()
{
    const int32_t m = sState.mode;
    // A mode outside 0 to 2 falls back to the menu stack, so the index always stays inside the
    // array.
    return sStacks[m >= 0 && m <= 2 ? m : INTERFACE_MODE_MENU];
}

}  // namespace

// --- Map thumbnail ---------------------------------------------------------------------------

namespace {

// Keeps the thumbnail both as pixels and as a texture. An empty map name means that no thumbnail
// is loaded, whatever the texture still holds.
struct ThumbnailState
{
    Z_String map;
    std::vector<uint32_t> pixels;
    std::unique_ptr<Z_TextureRef> texture;
    UVAnimationHandle image = nullptr;
    // The picture that shows the thumbnail and its own image.
    Z_Control* picture = nullptr;
    // The image the picture had before the thumbnail replaced it, kept so that it can be put back.
    UVAnimationHandle pictureImage = nullptr;
};

ThumbnailState& Thumbnail()
{
    // Built at the first call, so its construction does not depend on the order in which files
    // initialise their globals.
    static ThumbnailState state;
    return state;
}

}  // namespace

uint32_t InterfaceManager::ThumbnailPixel(uint16_t rgb565)
{
    // Splits the 16 bits into 5 red, 6 green and 5 blue.
    const uint32_t r = (rgb565 >> 11) & 31u, g = (rgb565 >> 5) & 63u, b = rgb565 & 31u;
    // The top bits are repeated in the low ones so that full scale stays full: red 31 gives 248 |
    // 7 = 255, where a bare shift would stop at 248. Red ends in the top byte and an opaque alpha
    // in the lowest: 0x8410 becomes 0x848284FF.
    return (((r << 3) | (r >> 2)) << 24) | (((g << 2) | (g >> 4)) << 16) | (((b << 3) | (b >> 2)) << 8) | 0xFFu;
}

int32_t InterfaceManager::SetMapThumbnail(const Z_String& mapName)
{
    ThumbnailState& t = Thumbnail();
    // A map already loaded is not read again. The empty test matters because with nothing loaded
    // the stored name is empty too, and an empty request would otherwise count as success.
    if (mapName == t.map && !t.map.IsEmpty())
        return 1;
    // Forgotten before the read, so a failure below leaves no thumbnail instead of the previous
    // map's. The texture is kept and reused.
    t.map = Z_String();
    t.pixels.clear();
    Level header;
    // The size test protects the conversion loop, which reads exactly LEVEL_THUMBNAIL_PIXELS
    // entries.
    if (mapName.IsEmpty() || !header.ReadHeader(mapName) || header.m_Thumbnail.size() != LEVEL_THUMBNAIL_PIXELS)
        return 0;
    // Without a running texture manager the pixels are still filled and the call succeeds; only
    // the texture is missing.
    if (!t.texture && Z_TextureMgr::IsRunning()) {
        t.texture = std::make_unique<Z_TextureRef>();
        if (t.texture->Create(Z_String("MapThumbnail"), LEVEL_THUMBNAIL_SIDE, TEXFMT_ALPHA32) == 0) {
            // Drops the failed texture so that the next call tries to create it again.
            t.texture.reset();
            return 0;
        }
    }
    t.map = mapName;
    t.pixels.resize(LEVEL_THUMBNAIL_PIXELS);
    for (uint32_t i = 0; i < LEVEL_THUMBNAIL_PIXELS; ++i)
        t.pixels[i] = ThumbnailPixel(header.m_Thumbnail[i]);
    // The whole pixel array is copied in one go, so the texture must exist in memory at the
    // expected size first.
    if (t.texture && t.texture->GetPixels() != nullptr && t.texture->GetSize() == LEVEL_THUMBNAIL_SIDE) {
        std::memcpy(t.texture->GetPixels(), t.pixels.data(), t.pixels.size() * sizeof(uint32_t));
        t.texture->Upload();
    }
    return 1;
}

const Z_String& InterfaceManager::GetThumbnailMap()
{
    return Thumbnail().map;
}

const std::vector<uint32_t>& InterfaceManager::GetThumbnailPixels()
{
    return Thumbnail().pixels;
}

void InterfaceManager::ApplyMapThumbnail(Z_Control* control)
{
    // The type test is what makes the cast to Z_Picture below valid.
    if (control == nullptr || control->GetType() != ZCT_PICTURE)
        return;
    ThumbnailState& t = Thumbnail();
    Z_Picture* picture = static_cast<Z_Picture*>(control);
    UVAnimationCache& cache = Z_Screen::GetAnimationCache();
    // The original image is recorded only when a different control comes in; doing it on each call
    // would save the thumbnail as the original. One picture is remembered at a time.
    if (t.picture != control) {
        t.picture = control;
        t.pictureImage = picture->GetImage().GetAnimator().GetAnimation();
    }
    // With no thumbnail to show, the picture gets its own image back.
    if (t.map.IsEmpty() || !t.texture) {
        picture->SetImage(&cache, t.pictureImage);
        return;
    }
    // The cache may no longer know the handle, so it is looked up before use and a new record is
    // added when it is gone.
    if (t.image == nullptr || cache.Get(t.image) == nullptr) {
        UVAnimation record;
        record.m_Name = "MapThumbnail";
        t.image = cache.Add(record);
    }
    // Set on each call, because the texture may have been created anew since the record was made.
    if (UVAnimation* r = cache.Get(t.image))
        r->m_Texture = t.texture->GetHandle();
    picture->SetImage(&cache, t.image);
}

void InterfaceManager::RefreshAfterVideoChange()
{
    // The remembered layout goes first, so that the stacks compute theirs from the new screen
    // size. All three are updated, not just the visible one.
    Z_Screen::ForgetLayout();
    for (int32_t mode : {INTERFACE_MODE_GAME, INTERFACE_MODE_MENU, INTERFACE_MODE_OVERMAP})
        GetStack(mode).UpdateLayout();
    ThumbnailState& t = Thumbnail();
    // The name is copied and then cleared in the state; otherwise SetMapThumbnail would find the
    // same map loaded, return early and never rebuild the texture.
    const Z_String map = t.map;
    t.map = Z_String();
    t.pixels.clear();
    t.texture.reset();
    if (!map.IsEmpty())
        SetMapThumbnail(map);
    // The picture's image record takes the new texture (none when the map
    // no longer reads).
    if (UVAnimation* r = t.image != nullptr ? Z_Screen::GetAnimationCache().Get(t.image) : nullptr)
        r->m_Texture = t.texture ? t.texture->GetHandle() : 0u;
    if (MouseCursor::IsInitialised())
        MouseCursor::Reload();
    // The menus' scene is drawn for the new shape of the screen.
    if (sState.mode == INTERFACE_MODE_MENU)
        SetMenuCamera();
}

// The front end's camera: sixty units above the origin looking straight
// down, the top of the picture towards +y (a screen's 3-D controls are
// placed in this camera's frame), seeing 13 units to each side at that
// distance; the game camera starts afresh for the next game.
void InterfaceManager::SetMenuCamera()
{
    GameCamera::ResetView();
    // The view is reset even without a renderer; only the projection and view matrices need one.
    if (!RasterizerIsReady() || RastGetScreenSize == nullptr)
        return;
    uint32_t w = 0, h = 0;
    RastGetScreenSize(&w, &h);
    // A screen without a size falls back to 4:3, which also avoids a division by zero.
    const float aspect = w != 0 && h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 4.0f / 3.0f;
    Z_Matrix projection, view;
    // Half the angle is atan(13/60), about 12.2 degrees, so the full field is about 24.4 degrees.
    RasterizerSetPerspective(projection, 2.0f * std::atan2(13.0f, 60.0f), aspect, 1.0f, 1000.0f);
    // The camera looks along z, so up has to be another axis; a z up vector would be parallel to
    // the line of sight and give no valid view.
    const Z_Vector eye(0.0f, 0.0f, 60.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    RasterizerSetView(view, &eye, &target, &up);
}

void InterfaceManager::ClearMapThumbnail()
{
    // Assigning a fresh state also releases the texture through its unique_ptr and forgets the
    // picture and its saved image.
    Thumbnail() = ThumbnailState();
}

int32_t InterfaceManager::SetModelFolder(const Z_String& folder)
{
    if (folder.IsEmpty())
        return 0;
    // Without a renderer (headless runs) the screens' 3-D controls have no
    // model system: a screen that names a model is then refused.
    if (!RasterizerIsReady())
        return 1;
    if (!Z_Screen::InitSystem(folder))
        return 0;
    // The screens' models draw from the start (the introductory sequences
    // run before the game's own model system starts).
    ModelInstallRasterizerHooks();
    return 1;
}

// Into the front end: the main menu alone on the menu stack (the menus
// build it through their view), saving allowed again, and a launch from the
// command line continued once by its game type.
void InterfaceManager::StartGameFlow()
{
    ++sStartFlows;
    const int32_t launch = sState.externalLaunch;
    const int32_t gameType = gGameSetup.GameType;
    // A map played straight from the command line goes to the level without
    // the main menu.
    if (!(launch != 0 && gameType == GAME_TYPE_SINGLE_PLAYER)) {
        MouseCursor::Show(kFrontEndPointer);
        MouseCursor::SetHidden(0);
        Menus().ShowMainMenu(launch);
        sState.mode = INTERFACE_MODE_MENU;
        SetMenuCamera();
    }
    // Outside the branch above, so a map launched directly also starts with saving allowed.
    SetSaveGameEnabled(1);
    if (launch == 0)
        return;
    // Reached only with a launch pending. For a game type of none the main menu is already up, and
    // the application is just moved into the front end.
    switch (gameType) {
    case GAME_TYPE_NONE:
        SetAppState(APP_STATE_ENTER_FRONT_END);
        break;
    case GAME_TYPE_SINGLE_PLAYER:
        SetAppState(APP_STATE_LOAD_LEVEL);
        break;
    case GAME_TYPE_HOST:
    case GAME_TYPE_JOIN:
        Menus().LaunchNetworkGame(gameType);
        break;
    default:
        break;
    }
    sState.externalLaunch = 0;
}

int32_t InterfaceManager::TogglePause()
{
    return KeyCommands::TogglePause();
}
int32_t InterfaceManager::GetDisplayMode()
{
    return sState.mode;
}

void InterfaceManager::SetDisplayMode(int32_t mode)
{
    // An unknown mode is ignored and the current one stays.
    if (mode >= INTERFACE_MODE_GAME && mode <= INTERFACE_MODE_OVERMAP)
        sState.mode = mode;
}

void InterfaceManager::ShowOvermap(Z_Screen* screen)
{
    ScreenStack& overmap = sStacks[INTERFACE_MODE_OVERMAP];
    // Screens of an earlier overmap go first; with a null screen the mode still changes, over an
    // empty stack.
    overmap.Clear();
    if (screen != nullptr)
        overmap.Push(screen);
    sState.mode = INTERFACE_MODE_OVERMAP;
}

void InterfaceManager::SetDirectLaunch(int32_t on)
{
    sState.externalLaunch = on;
}
int32_t InterfaceManager::GetDirectLaunch()
{
    return sState.externalLaunch;
}
uint32_t InterfaceManager::GetStartFlowCount()
{
    return sStartFlows;
}

void InterfaceManager::Update(uint32_t now)
{
    ++sUpdates;
    // The menus run on the wall clock, the game and the overmap on game time.
    Current().Update(sState.mode == INTERFACE_MODE_MENU ? PlatTime_GetTickCount() : now);
}

void InterfaceManager::Render(uint32_t now)
{
    ScreenStack& stack = Current();
    // Must choose the clock as Update does, or a screen would be drawn at a time unrelated to the
    // one it was updated with.
    const uint32_t t = sState.mode == INTERFACE_MODE_MENU ? PlatTime_GetTickCount() : now;
    if (sState.mode == INTERFACE_MODE_GAME && sState.modalPanelOpen)
        stack.DrawTop(t);
    stack.Draw(t);
}

int32_t InterfaceManager::UsesOwnCamera()
{
    return 0;
}
uint32_t InterfaceManager::GetUpdateCount()
{
    return sUpdates;
}
void InterfaceManager::HideBaseControls()
{
    sState.baseControlsHidden = 1;
}
void InterfaceManager::CloseAllScreens()
{
    Current().Clear();
}
void InterfaceManager::CloseTopScreen()
{
    // Works even while input is off, unlike CloseScreen, which refuses then.
    Current().Pop();
}
void InterfaceManager::OpenConsolePanel(int32_t panel)
{
    sState.consolePanel = panel;
}
int32_t InterfaceManager::GetConsolePanel()
{
    return sState.consolePanel;
}

void InterfaceManager::FadeConsoleOut(float seconds)
{
    // Acts on the game stack whatever the current mode; a negative time counts as 0.
    sStacks[INTERFACE_MODE_GAME].FadeOut(seconds > 0.0f ? seconds : 0.0f);
}

void InterfaceManager::FadeConsoleIn(float seconds)
{
    sStacks[INTERFACE_MODE_GAME].FadeIn(seconds > 0.0f ? seconds : 0.0f);
}

int32_t InterfaceManager::IsConsoleFaded()
{
    return sStacks[INTERFACE_MODE_GAME].IsFadedOut() ? 1 : 0;
}

void InterfaceManager::Reset()
{
    sStacks[INTERFACE_MODE_GAME].Clear();
    sStacks[INTERFACE_MODE_MENU].Clear();
    // A console faded out at the end of one game must not stay invisible in the next.
    sStacks[INTERFACE_MODE_GAME].FadeIn(0.0f);
    sStacks[INTERFACE_MODE_GAME].Update(0);
    // A pending launch has to survive the reset, since StartGameFlow still needs it. The overmap
    // stack is not cleared here; ShowOvermap does that when it opens.
    const int32_t externalLaunch = sState.externalLaunch;
    sState = ControllerState();
    sState.externalLaunch = externalLaunch;
}

void InterfaceManager::ResetForNextGame()
{
    Console::Reset();
    sStacks[INTERFACE_MODE_GAME].Clear();
    // The display mode is carried over, so the same stack stays current. Unlike Reset, this drops
    // a pending launch and leaves the menu stack alone.
    const int32_t mode = sState.mode;
    sState = ControllerState();
    sState.mode = mode;
}

// --- Stacks -------------------------------------------------------------------------------

int32_t InterfaceManager::OpenScreen(Z_Screen* screen)
{
    // Both refusals give 0, the result the caller must check to know whether the screen went onto
    // the stack.
    if (!sState.inputEnabled || screen == nullptr)
        return 0;
    return Current().Push(screen);
}

int32_t InterfaceManager::CloseScreen()
{
    if (!sState.inputEnabled)
        return 0;
    return Current().Pop();
}

Z_Screen* InterfaceManager::GetTopScreen()
{
    // Null while input is off, even when a screen is open, so null does not prove that the stack
    // is empty.
    return sState.inputEnabled ? Current().Top() : nullptr;
}

ScreenStack& InterfaceManager::GetStack(int32_t mode)
{
    return sStacks[mode >= 0 && mode <= 2 ? mode : INTERFACE_MODE_MENU];
}

int32_t InterfaceManager::ShowConsole(int32_t skin, int32_t, Z_Screen* consoleScreen)
{
    ScreenStack& game = sStacks[INTERFACE_MODE_GAME];
    // One screen on the game stack is the console itself; with more, the Clear below would throw
    // away what is open above it. The same skin again is refused as well, and after a reset that
    // includes skin 0.
    if (skin == sState.consoleSkin || game.GetCount() > 1)
        return 0;
    sState.consoleSkin = skin;
    game.Clear();
    if (consoleScreen != nullptr)
        game.Push(consoleScreen);
    sState.consoleShown = 1;
    GameCamera::SetConsoleShown(1);
    return 1;
}

int32_t InterfaceManager::IsConsoleShown()
{
    return sState.consoleShown;
}
void InterfaceManager::SetConsoleShown(int32_t shown)
{
    // Stored as 0 or 1 and passed on, so the camera's copy always matches the one kept here.
    sState.consoleShown = shown != 0 ? 1 : 0;
    // The keys scroll the view only while the console is shown (no modal
    // panel over the game).
    GameCamera::SetConsoleShown(sState.consoleShown);
}

int32_t InterfaceManager::GetConsoleSkin()
{
    return sState.consoleSkin;
}

// The numbers are not in clan order: clan 3 has skin 2 and clan 2 has skin 3. An unknown clan
// gives 0, the value of a freshly reset state.
int32_t InterfaceManager::SkinOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return 1;
    case 3:
        return 2;
    case 2:
        return 3;
    case 5:
        return 4;
    default:
        return 0;
    }
}

int32_t InterfaceManager::ConsolePanelOfClan(int32_t clan)
{
    switch (clan) {
    case CLAN_0:
        return 1;
    case CLAN_2:
        return 3;
    case CLAN_3:
        return 2;
    case CLAN_5:
        return 4;
    default:
        return 0;
    }
}

Z_Screen* InterfaceManager::LoadScreenById(int32_t id)
{
    // A negative id never reaches the table lookup.
    const DatScreensRow* row =
        id >= 0 ? static_cast<const DatScreensRow*>(gDatLoader.FindRow(DAT_Screens, id)) : nullptr;
    if (row == nullptr || row->c1.IsEmpty())
        return nullptr;
    Z_String path(Z_GetStartupDirectory());
    path += row->c1;
    // The screen loads from the start-up folder without ".dds" stand-ins;
    // the reader moves into the screen's folder, and the current folder (the
    // level's relative material and texture folders resolve against it) and
    // the switch are given back afterwards.
    const uint32_t useDDS = Z_TextureMgr::SetUseDDS(0);
    Z_String previous;
    Z_GetCurrentDirectory(previous);
    Z_SetCurrentDirectory(Z_String(Z_GetStartupDirectory()));
    // Nothing returns between the switch and the restore, so the folder and the texture setting
    // come back even when the load fails.
    Z_Screen* screen = Z_Screen::FromHandle(Z_Screen::Load(path));
    Z_SetCurrentDirectory(previous);
    Z_TextureMgr::SetUseDDS(useDDS);
    return screen;
}

void InterfaceManager::SetHudHidden(int32_t hidden)
{
    sState.hudHidden = hidden != 0 ? 1 : 0;
}

int32_t InterfaceManager::IsHudHidden()
{
    return sState.hudHidden;
}

void InterfaceManager::SetInputEnabled(int32_t on)
{
    sState.inputEnabled = on ? 1 : 0;
}
int32_t InterfaceManager::IsInputEnabled()
{
    return sState.inputEnabled;
}
void InterfaceManager::SetModalPanelOpen(int32_t open)
{
    sState.modalPanelOpen = open ? 1 : 0;
}
int32_t InterfaceManager::IsModalPanelOpen()
{
    return sState.modalPanelOpen;
}

// --- Console rectangles ---------------------------------------------------------------------

int32_t InterfaceManager::IsPointOverConsole(float x, float y)
{
    // Edges count as inside. (0.1, 0.75) is over the left block, while (0.5, 0.75) is over none,
    // because the middle block begins at 0.7864.
    for (const ConsoleRect& r : kConsoleRects)
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return 1;
    // The side panel covers the left fifth of the screen from its own top down to the bottom edge.
    if (sState.sidePanelShown && x >= 0.0f && x <= 0.2f && y >= sState.sidePanelTop && y <= 1.0f)
        return 1;
    return 0;
}

int32_t InterfaceManager::IsOverConsole(int32_t px, int32_t py)
{
    uint32_t w, h;
    InterfaceScreenSize(&w, &h);
    // Without a screen size there is nothing to divide by, and the point counts as not over the
    // console.
    if (w == 0 || h == 0)
        return 0;
    return IsPointOverConsole(static_cast<float>(px) / static_cast<float>(w),
                              static_cast<float>(py) / static_cast<float>(h));
}

int32_t InterfaceManager::ClampToConsoleTop(int32_t y)
{
    uint32_t w, h;
    InterfaceScreenSize(&w, &h);
    // On a screen 1080 high the limit is 849, so a y of 900 becomes 849 and 500 stays. The value
    // is cut, not rounded.
    const int32_t top = static_cast<int32_t>(kConsoleTop * static_cast<float>(h));
    return y > top ? top : y;
}

void InterfaceManager::SetSidePanel(int32_t shown, float top)
{
    sState.sidePanelShown = shown ? 1 : 0;
    sState.sidePanelTop = top;
}

// --- Cursor, armed orders, techniques -----------------------------------------------------

void InterfaceManager::SetCursor(int32_t id)
{
    // Setting the same cursor again leaves cursorValid as it is; only a change of cursor makes it
    // valid again below.
    if (id == sState.cursorId)
        return;
    // The image follows the id: what a right click would do shows at once.
    if (MouseCursor::IsInitialised() && MouseCursor::GetCurrentId() != id)
        MouseCursor::Show(id);
    sState.cursorId = id;
    sState.cursorValid = 1;
    ShellLog(Z_String("Cursor %d", id));
}

int32_t InterfaceManager::GetCursor()
{
    return sState.cursorId;
}
int32_t InterfaceManager::IsCursorValid()
{
    return sState.cursorValid;
}
void InterfaceManager::SetCursorValid(int32_t valid)
{
    sState.cursorValid = valid ? 1 : 0;
}

void InterfaceManager::ArmOrder(int32_t kind, int32_t on)
{
    // A kind outside 0 to 4 changes nothing, not even the tooltip; this holds for disarming too.
    if (kind < 0 || kind > 4)
        return;
    // Paddies are ordered only while rice regrows; disarming always works so
    // that an armed order never sticks.
    if (kind == 3 && on && gGameSetup.m_RiceWatering == 0)
        return;
    // Disarming does not compare kinds: any valid kind with on at 0 clears whichever order is
    // armed.
    sState.orderArmed = on ? 1 : 0;
    sState.armedOrderKind = on ? kind : -1;
    Console::SetTooltip(0, nullptr);
}

int32_t InterfaceManager::IsOrderArmed()
{
    return sState.orderArmed;
}
int32_t InterfaceManager::GetArmedOrderKind()
{
    return sState.armedOrderKind;
}

void InterfaceManager::ArmTechnique(int32_t on, uint16_t unitHandle)
{
    if (on) {
        // Only a live unit whose technique has a target cursor can aim it;
        // the armed kind holds that cursor, so no order stays armed beside it.
        Unit* u = GetObjectByHandle(unitHandle, 0);
        // A missing or dead unit, or gear without a target, gives -1 and returns below with the
        // earlier armed state untouched.
        const int32_t cursor = u != nullptr && !u->IsDead() && u->GearTakesTarget() ? u->GetGearCursor() : -1;
        if (cursor < 0)
            return;
        sState.techniqueArmed = 1;
        sState.techniqueUnit = unitHandle;
        sState.orderArmed = 0;
        sState.armedOrderKind = cursor;
        SetCursor(cursor);
    } else {
        // The armed unit (and the one named, when another) no longer waits
        // for a target; its mount and rider follow it.
        for (const uint16_t handle : {sState.techniqueUnit, unitHandle}) {
            // The stored handle is still needed here, so the state is cleared only after this
            // loop.
            Unit* u = handle != 0xFFFF ? GetObjectByHandle(handle, 0) : nullptr;
            if (u != nullptr)
                u->SetGearAwaitingTarget(0);
        }
        // armedOrderKind is shared. When an order has been armed since the technique, the kind
        // belongs to that order and must stay.
        if (sState.techniqueArmed && !sState.orderArmed)
            sState.armedOrderKind = -1;
        sState.techniqueArmed = 0;
        sState.techniqueUnit = 0xFFFF;
    }
    Console::SetTooltip(0, nullptr);
}

// Asking has a side effect: when the armed unit has died or gone, the technique is disarmed before
// 0 is returned, so callers never act for a lost caster.
int32_t InterfaceManager::IsTechniqueArmed()
{
    if (!sState.techniqueArmed)
        return 0;
    Unit* u = GetObjectByHandle(sState.techniqueUnit, 0);
    if (u != nullptr && !u->IsDead())
        return 1;
    ArmTechnique(0, 0xFFFF);
    return 0;
}

void InterfaceManager::RefreshTechniqueCursor()
{
    Unit* u = GetObjectByHandle(sState.techniqueUnit, 0);
    const int32_t cursor = u != nullptr ? u->GetGearCursor() : -1;
    // Without a unit or a gear cursor the present cursor stays; an unchanged one returns early in
    // SetCursor.
    if (cursor >= 0)
        SetCursor(cursor);
}

// Finds the target point first, then tests whether the caster can reach it. Any missing link from
// unit to gear to ability to data row gives 0.
int32_t InterfaceManager::IsArmedTargetValid()
{
    Unit* caster = GetObjectByHandle(sState.techniqueUnit, 0);
    const BattleGearItem* gear = caster != nullptr ? caster->GetBattleGear() : nullptr;
    MagicAbility* a = gear != nullptr ? gear->m_pAbility : nullptr;
    const DatAbilitiesRow* row = a != nullptr ? a->GetRow() : nullptr;
    if (row == nullptr)
        return 0;
    Z_Vector target;
    // A nonzero c5 aims at the ground under the pointer and wins over c43, which needs a live unit
    // there that the ability accepts. With both zero nothing can be aimed at.
    if (row->c5 != 0) {
        target = InterfaceMouse::GetGroundPoint();
    } else if (row->c43 != 0) {
        Unit* u = SelectionManager::GetHoverUnit();
        if (u == nullptr || u->IsDead() || !a->AcceptsTarget(u))
            return 0;
        target = u->m_Position;
    } else {
        return 0;
    }
    // A caster that takes orders walks into range itself.
    if (caster->CanBeOrdered())
        return 1;
    // Each axis is tested by itself, so the reach is a square: with a range of 10, a target 10
    // away on both axes passes although it is about 14.1 away.
    const float dx = std::fabs(target.x - caster->m_Position.x), dy = std::fabs(target.y - caster->m_Position.y);
    // c4 selects the limit: 2 the caster's sight, 3 the range in c11, 4 what the local player can
    // see through the fog; other values set none.
    switch (row->c4) {
    case 2: {
        const float sight = static_cast<float>(caster->GetSightRange());
        return dx <= sight && dy <= sight ? 1 : 0;
    }
    case 3: {
        const float range = static_cast<float>(row->c11);
        return dx <= range && dy <= range ? 1 : 0;
    }
    case 4:
        return FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), target.x, target.y) ? 1 : 0;
    default:
        return 1;
    }
}

uint16_t InterfaceManager::GetTechniqueUnit()
{
    return sState.techniqueUnit;
}

// --- Input forwarding -----------------------------------------------------------------------

namespace {

// The top screen of the current mode takes the event unless input is off.
template <class F>
void Forward(F f)
{
    if (sState.inputEnabled)
        f(Current());
}

}  // namespace

void InterfaceManager::OnLeftDown(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnLeftDown(x, y, m); });
}
void InterfaceManager::OnLeftUp(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnLeftUp(x, y, m); });
}
void InterfaceManager::OnLeftDoubleClick(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnLeftDoubleClick(x, y, m); });
}
void InterfaceManager::OnRightDown(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnRightDown(x, y, m); });
}
void InterfaceManager::OnRightUp(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnRightUp(x, y, m); });
}
void InterfaceManager::OnRightDoubleClick(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnRightDoubleClick(x, y, m); });
}
void InterfaceManager::OnPointerMove(int32_t x, int32_t y, uint32_t m)
{
    Forward([&](ScreenStack& s) { s.OnPointerMove(x, y, m); });
}

void InterfaceManager::OnRawMouse(int32_t x, int32_t y, int32_t wheelNotches, uint32_t middleHeld, uint32_t mods)
{
    if (!sState.inputEnabled)
        return;
    // Holding the middle button stops the camera tilt only; the screens still get the wheel below.
    if (wheelNotches != 0 && !middleHeld)
        OnWheel(wheelNotches);
    // In game mode a move does not reach the screens from here, but through OnPointerMove.
    if (sState.mode != INTERFACE_MODE_GAME)
        Current().OnPointerMove(x, y, mods);
    if (wheelNotches != 0)
        Current().OnWheel(wheelNotches);
}

void InterfaceManager::OnChar(uint32_t codeUnit)
{
    // Values are cut to 16 bits, so the screens receive one code unit per call.
    Forward([&](ScreenStack& s) { s.OnChar(static_cast<uint16_t>(codeUnit)); });
}

void InterfaceManager::OnFixedKey(uint32_t key, uint32_t isDown, uint32_t mods)
{
    if (!sState.inputEnabled)
        return;
    ScreenStack& s = Current();
    const bool ctrl = (mods & Z_MOD_CTRL) != 0;
    // Of the releases only Return's is passed on; leaving here keeps the others from running the
    // press handlers below.
    if (!isDown) {
        if (key == DIK_RETURN)
            s.OnKey(&Z_Screen::OnEnterUp);
        return;
    }
    switch (key) {
    case DIK_LEFT:
        s.OnKey(&Z_Screen::OnLeft, mods);
        break;
    case DIK_RIGHT:
        s.OnKey(&Z_Screen::OnRight, mods);
        break;
    case DIK_UP:
        s.OnKey(&Z_Screen::OnUp, mods);
        break;
    case DIK_DOWN:
        s.OnKey(&Z_Screen::OnDown, mods);
        break;
    case DIK_DELETE:
        s.OnKey(&Z_Screen::OnDelete, mods);
        break;
    case DIK_BACK:
        s.OnKey(&Z_Screen::OnBackspace, mods);
        break;
    case DIK_HOME:
        s.OnKey(&Z_Screen::OnHome, mods);
        break;
    case DIK_END:
        s.OnKey(&Z_Screen::OnEnd, mods);
        break;
    case DIK_INSERT:
        s.OnKey(&Z_Screen::OnInsert, mods);
        break;
    case DIK_RETURN:
        s.OnKey(&Z_Screen::OnEnterDown, mods);
        break;
    case DIK_ESCAPE:
        s.OnKey(&Z_Screen::OnEscape);
        break;
    case DIK_TAB:
        s.OnKey(&Z_Screen::OnTab, mods);
        break;
    case DIK_X:
        // The clipboard letters need Ctrl; without it they do nothing here, as typed text comes in
        // through OnChar.
        if (ctrl)
            s.OnKey(&Z_Screen::OnCut);
        break;
    case DIK_C:
        if (ctrl)
            s.OnKey(&Z_Screen::OnCopy);
        break;
    case DIK_V:
        if (ctrl)
            s.OnKey(&Z_Screen::OnPaste);
        break;
    case DIK_A:
        if (ctrl)
            s.OnKey(&Z_Screen::OnSelectAll);
        break;
    default:
        break;
    }
}

void InterfaceManager::OnWheel(int32_t notches)
{
    // The camera tilts only in a running game with no modal panel open, and never from the
    // overmap.
    if (GetAppState() != APP_STATE_IN_GAME || sState.modalPanelOpen || sState.mode == INTERFACE_MODE_OVERMAP)
        return;
    if (Z_Input::IsActive) {
        int32_t left = 0, middle = 0, right = 0;
        // Asks the device itself, so a caller that comes here without passing through OnRawMouse
        // is also held back by the middle button.
        Z_Input::GetMouseButtons(&left, &middle, &right);
        if (middle != 0)
            return;
    }
    GameCamera::TiltByWheel(notches);
}

float InterfaceManager::GetWheelElevation()
{
    // Turns the pitch into its complement, so a pitch of 30 gives 60. It is the target pitch,
    // which a camera still moving may not have reached.
    return 90.0f - GameCamera::GetTargetPitch();
}
