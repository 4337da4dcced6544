// The game options.
#include "Game/GameOptions.h"

#include <cmath>
#include <cstring>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Game/Settings.h"
#include "Game/ComputerPlayers.h"
#include "Game/DetailTargets.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_Registry.h"

namespace {

// Load and the setters share these names, so a value is read back under the name it was written
// with.
const Z_String REG_SCROLL_SPEED(u"ScrollSpeed");
const Z_String REG_GAME_SPEED(u"GameSpeed");
const Z_String REG_BRIGHTNESS(u"Brightness");
const Z_String REG_MATURITY(u"Maturity");
const Z_String REG_DIFFICULTY(u"Difficulty");
const Z_String REG_GLOBAL_LOD(u"GlobalLOD");

// What a detail row gives when the game data has no row for the level.
constexpr uint32_t kNoRowPercent = 100;
constexpr int32_t kNoRowObjectDetail = 0;
constexpr uint32_t kNoRowChannels = 16;
constexpr int32_t kNoRowMapSounds = 1;

// The 64-bit parameter holds signed and unsigned 32-bit arguments alike, so neither wraps before
// the comparison: 3 gives 8, 12 stays 12, 40 gives 16.
uint32_t ClampChannels(int64_t n)
{
    if (n < 8)
        return 8;
    if (n > 16)
        return 16;
    return static_cast<uint32_t>(n);
}

// Stores the float's bit pattern in a DWORD value, not a rounded number: 1.0 is written as
// 0x3F800000. Load reads the same names with Z_RegReadFloat.
void WriteFloat(const Z_String& name, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    Z_RegWriteDWord(name, bits);
}

Z_String SettingsPath()
{
    Z_String path;
    GetSettingsFilePath(path);
    return path;
}

}  // namespace

GameOptions::GameOptions()
{
    SetPlainDefaults();
    // The same figures as the kNoRow constants, so the constructor needs neither the game data nor
    // the registry.
    m_ObjectDetail = m_PrevObjectDetail = 0;
    m_ParticleMaxPercent = m_DecalMaxPercent = 100;
    m_NumSFXChannels = GAME_OPTION_DEFAULT_SFX_CHANNELS;
    m_MapSoundsEnabled = 1;
}

void GameOptions::SetPlainDefaults()
{
    m_GlobalLOD = m_ObjectDetailLevel = m_ParticleLevel = m_DecalLevel = m_SoundLevel = GAME_LOD_DEFAULT;
    m_AdaptivePercent = GAME_OPTION_DEFAULT_ADAPTIVE_PERCENT;
    m_Maturity = GAME_OPTION_DEFAULT_MATURITY;
    m_Difficulty = GAME_OPTION_DEFAULT_DIFFICULTY;
    m_GameMode = GAME_OPTION_DEFAULT_GAME_MODE;
    m_ScrollSpeed = GAME_OPTION_DEFAULT_SCROLL_SPEED;
    m_GameSpeed = GAME_OPTION_DEFAULT_GAME_SPEED;
    m_Brightness = GAME_OPTION_DEFAULT_BRIGHTNESS;
    // A full history of fast frames keeps the first slow ones from cutting the detail. At a steady
    // 10 frames per second the average first drops below 20 on the 89th frame (19.9).
    for (float& s : m_FrameRateSamples)
        s = GAME_OPTION_DEFAULT_FRAME_RATE;
    m_FrameRateIndex = 0;
}

// Null both before the data is loaded and for a missing row, so each caller needs a fallback
// value.
const DatGameLODRow* GameOptions::GetRow(int32_t level)
{
    if (!gDatLoader.IsLoaded())
        return nullptr;
    return static_cast<const DatGameLODRow*>(gDatLoader.FindRow(DAT_GameLOD, level));
}

void GameOptions::ResetDefaults()
{
    SetPlainDefaults();
    const DatGameLODRow* row = GetRow(GAME_LOD_DEFAULT);
    m_ObjectDetail = row ? static_cast<int32_t>(row->c6) : kNoRowObjectDetail;
    m_PrevObjectDetail = m_ObjectDetail;
    // The object managers hold the value too: the default level applies
    // nothing later (its values are in force), so they are given it here,
    // or the default level would draw as level 0 (no unit shadows).
    ApplyDetail(DETAIL_OBJECTS, m_ObjectDetail);
    m_ParticleMaxPercent = row ? row->c4 : kNoRowPercent;
    m_DecalMaxPercent = row ? row->c3 : kNoRowPercent;
    // Called on the computer players directly, because this class's SetDifficulty would also write
    // the registry and overwrite the stored difficulty before Load reads it.
    TheComputerPlayers().SetDifficulty(GAME_OPTION_DEFAULT_DIFFICULTY);
    // Needs m_GlobalLOD, already set by SetPlainDefaults, to pick the row for its fallback values.
    ReadSoundSettings();
}

int GameOptions::Load()
{
    ResetDefaults();
    // Difficulty and level wait in locals that start at the defaults, so a value missing from the
    // registry still reaches its setter as a valid number.
    int32_t difficulty = m_Difficulty;
    int32_t level = m_GlobalLOD;
    uint32_t word;
    float f;
    if (Z_RegReadFloat(REG_SCROLL_SPEED, &f))
        m_ScrollSpeed = f;
    if (Z_RegReadDWord(REG_GAME_SPEED, &word))
        m_GameSpeed = word;
    if (Z_RegReadFloat(REG_BRIGHTNESS, &f))
        m_Brightness = f;
    if (Z_RegReadDWord(REG_MATURITY, &word))
        m_Maturity = static_cast<int32_t>(word);
    if (Z_RegReadDWord(REG_DIFFICULTY, &word))
        difficulty = static_cast<int32_t>(word);
    if (Z_RegReadDWord(REG_GLOBAL_LOD, &word))
        level = static_cast<int32_t>(word);
    // The comparisons are written so that a stored NaN ends at the lower bound.
    if (!(m_ScrollSpeed >= 0.5f))
        m_ScrollSpeed = 0.5f;
    if (m_ScrollSpeed > 1.5f)
        m_ScrollSpeed = 1.5f;
    // The index is unsigned, so a stored negative number reads as a huge one and also ends at 8.
    if (m_GameSpeed > 8)
        m_GameSpeed = 8;
    // These setters check the ranges, hand the values on and write brightness and difficulty back,
    // so an out-of-range registry value is replaced by the corrected one.
    SetBrightness(m_Brightness);
    SetDifficulty(difficulty);
    // Must follow ResetDefaults: without force, a stored level 2 returns early and relies on the
    // row 2 values set there.
    SetGlobalLOD(level, 0);
    return 1;
}

void GameOptions::SetGlobalLOD(int32_t level, int32_t force)
{
    // A level that the game data has no row for (a damaged registry value)
    // counts as the default level.
    if (level < 0 || level >= GAME_LOD_COUNT || (gDatLoader.IsLoaded() && !GetRow(level)))
        level = GAME_LOD_DEFAULT;
    // Set before the early return below, which leaves the overall level at the default without a
    // registry write.
    m_GlobalLOD = GAME_LOD_DEFAULT;
    // Level 2's values are the defaults: nothing to do while they are in force.
    // (After another level was applied they are not, and are applied below.)
    if (level == GAME_LOD_DEFAULT && !force && m_DecalLevel == GAME_LOD_DEFAULT &&
        m_ParticleLevel == GAME_LOD_DEFAULT && m_ObjectDetailLevel == GAME_LOD_DEFAULT &&
        m_SoundLevel == GAME_LOD_DEFAULT)
        return;
    m_GlobalLOD = level;
    Z_RegWriteDWord(REG_GLOBAL_LOD, static_cast<uint32_t>(level));
    const DatGameLODRow* row = GetRow(level);
    // Each partial level is compared on its own, so a part already at this level keeps its current
    // value.
    if (m_DecalLevel != level) {
        m_DecalLevel = level;
        m_DecalMaxPercent = row ? row->c3 : kNoRowPercent;
    }
    if (m_ParticleLevel != level) {
        m_ParticleLevel = level;
        m_ParticleMaxPercent = row ? row->c4 : kNoRowPercent;
    }
    if (m_ObjectDetailLevel != level) {
        m_ObjectDetailLevel = level;
        SetObjectDetail(row ? static_cast<int32_t>(row->c6) : kNoRowObjectDetail);
    }
    // A changed sound level takes both values from the row, replacing those read from the settings
    // file, and writes them to that file.
    if (m_SoundLevel != level) {
        m_SoundLevel = level;
        m_MapSoundsEnabled = row ? static_cast<int32_t>(row->c10) : kNoRowMapSounds;
        m_NumSFXChannels = ClampChannels(row ? static_cast<int32_t>(row->c9) : kNoRowChannels);
        WriteSoundSettings();
    }
}

void GameOptions::SetObjectDetail(int32_t value)
{
    // Keeps one step of history: setting 3 and then 1 leaves 3 as the previous value. Setting the
    // same value twice makes both equal.
    m_PrevObjectDetail = m_ObjectDetail;
    m_ObjectDetail = value;
    ApplyDetail(DETAIL_OBJECTS, value);
}

void GameOptions::RestoreObjectDetail()
{
    // Goes through SetObjectDetail, so the lowered value becomes the previous one.
    const DatGameLODRow* row = GetRow(m_GlobalLOD);
    SetObjectDetail(row ? static_cast<int32_t>(row->c6) : kNoRowObjectDetail);
}

void GameOptions::SetBrightness(float value)
{
    if (!(value >= 0.5f))
        value = 0.5f;
    if (value > 2.0f)
        value = 2.0f;
    m_Brightness = value;
    // RastSetGamma is a function pointer that can be null; the brightness is still kept and stored
    // then.
    if (RastSetGamma)
        RastSetGamma(value);
    WriteFloat(REG_BRIGHTNESS, value);
}

void GameOptions::SetDifficulty(int32_t value)
{
    if (value < 0 || value > 2)
        value = 1;
    m_Difficulty = value;
    Z_RegWriteDWord(REG_DIFFICULTY, static_cast<uint32_t>(value));
    TheComputerPlayers().SetDifficulty(value);
}

void GameOptions::SetMaturity(int32_t value)
{
    m_Maturity = value;
    ApplyDetail(DETAIL_MATURITY, value);
    Z_RegWriteDWord(REG_MATURITY, static_cast<uint32_t>(value));
}

void GameOptions::SetScrollSpeed(float value)
{
    m_ScrollSpeed = value;
    WriteFloat(REG_SCROLL_SPEED, value);
}

// The clamped index is what gets stored, so 12 is written as 8.
void GameOptions::SetGameSpeed(uint32_t index)
{
    m_GameSpeed = index > 8 ? 8 : index;
    Z_RegWriteDWord(REG_GAME_SPEED, m_GameSpeed);
}

int32_t AdaptiveDetailPercent(float d)
{
    if (d >= 20.0f)
        return 100;
    if (!(d > 5.0f))  // also a NaN average
        return 1;
    // The cast drops the fraction: 12.5 gives 7.5 / 15 * 100 = 50, while 5.1 gives 0.67 and so 0,
    // which is raised to 1 below.
    int32_t p = static_cast<int32_t>((d - 5.0f) / 15.0f * 100.0f);
    if (p == 0)
        p = 1;
    if (p > 100)
        p = 100;
    return p;
}

void GameOptions::UpdateAdaptiveDetail(float frameRate)
{
    // A rate that is not a number (a frame of no measurable length) counts as fast.
    if (std::isnan(frameRate))
        frameRate = 100.0f;
    // A ring buffer: the new rate replaces the oldest. A NaN must be replaced before this point,
    // or it would spoil the average for the next 100 frames.
    m_FrameRateSamples[m_FrameRateIndex] = frameRate;
    if (++m_FrameRateIndex >= FRAME_RATE_SAMPLES)
        m_FrameRateIndex = 0;
    // Summed afresh on each call, so no rounding error builds up from frame to frame.
    float sum = 0.0f;
    for (float s : m_FrameRateSamples)
        sum += s;
    const int32_t p = AdaptiveDetailPercent(sum / static_cast<float>(FRAME_RATE_SAMPLES));
    // The managers are called only when the whole-number percent changes, not on each frame.
    if (p == m_AdaptivePercent)
        return;
    m_AdaptivePercent = p;
    const uint32_t up = static_cast<uint32_t>(p);
    // The smaller of limit and adaptive percent wins: with a limit of 60, 75 gives 60 and 40 gives
    // 40.
    ApplyDetail(DETAIL_PARTICLES, static_cast<int32_t>(m_ParticleMaxPercent < up ? m_ParticleMaxPercent : up));
    ApplyDetail(DETAIL_DECALS, static_cast<int32_t>(m_DecalMaxPercent < up ? m_DecalMaxPercent : up));
}

int GameOptions::ReadSoundSettings()
{
    const Z_String path = SettingsPath();
    // The overall level's row supplies the fallback values passed along with both keys.
    const DatGameLODRow* row = GetRow(m_GlobalLOD);
    m_MapSoundsEnabled = Settings_GetInt(INI_SECTION_SOUND, INI_KEY_MAP_SOUNDS_ENABLED,
                                         row ? static_cast<int32_t>(row->c10) : kNoRowMapSounds, path);
    m_NumSFXChannels = ClampChannels(Settings_GetInt(INI_SECTION_SOUND, INI_KEY_NUM_SFX_CHANNELS,
                                                     row ? static_cast<int32_t>(row->c9) : kNoRowChannels, path));
    return 1;
}

int GameOptions::WriteSoundSettings()
{
    // The keys are written in turn; if the first write fails, the second is not tried.
    const Z_String path = SettingsPath();
    if (!Settings_WriteString(INI_SECTION_SOUND, INI_KEY_MAP_SOUNDS_ENABLED, Z_String(m_MapSoundsEnabled), path))
        return 0;
    if (!Settings_WriteString(INI_SECTION_SOUND, INI_KEY_NUM_SFX_CHANNELS, Z_String(m_NumSFXChannels), path))
        return 0;
    return 1;
}
