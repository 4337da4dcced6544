// The game options: the player's choices from the options screen (detail,
// maturity, difficulty, scroll and game speed, brightness, sound detail),
// kept as values of the game's registry key and partly in the settings file.
// Every setter stores its value at once, so there is no save step at exit.
// The options also adapt the effects detail to the frame rate while a game is
// drawn.
#pragma once

#include <cstdint>

struct DatGameLODRow;

// The kind of game being set up or played.
enum GameMode : int32_t {
    GAME_MODE_CAMPAIGN = 0,  // campaign or single mission
    GAME_MODE_TUTORIAL = 1,
    GAME_MODE_SKIRMISH = 2,
    GAME_MODE_LAN = 3,       // local-network game
    GAME_MODE_DIRECT = 4,    // direct-address game
    GAME_MODE_INTERNET = 5,
};

// The detail rows of "Data_GameLOD".
constexpr int32_t GAME_LOD_COUNT = 5;
constexpr int32_t GAME_LOD_DEFAULT = 2;
constexpr uint32_t FRAME_RATE_SAMPLES = 100;

// The options' default values, before the registry's values are read.
constexpr int32_t GAME_OPTION_DEFAULT_MATURITY = 1;
constexpr int32_t GAME_OPTION_DEFAULT_DIFFICULTY = 1;
constexpr int32_t GAME_OPTION_DEFAULT_GAME_MODE = GAME_MODE_CAMPAIGN;
constexpr float GAME_OPTION_DEFAULT_SCROLL_SPEED = 1.0f;
constexpr uint32_t GAME_OPTION_DEFAULT_GAME_SPEED = 4;
constexpr float GAME_OPTION_DEFAULT_BRIGHTNESS = 1.3f;
constexpr int32_t GAME_OPTION_DEFAULT_ADAPTIVE_PERCENT = 100;
constexpr float GAME_OPTION_DEFAULT_FRAME_RATE = 100.0f;
constexpr uint32_t GAME_OPTION_DEFAULT_SFX_CHANNELS = 16;

class GameOptions
{
public:
    // Sets the defaults that need no game data; Load sets everything.
    GameOptions();

    // Defaults, then the registry's values, then applies them. Returns 1.
    int Load();
    // The defaults; difficulty 1 to the computer players' profiles; the two
    // sound keys of the settings file.
    void ResetDefaults();

    // Makes a detail row the overall level and applies those of its partial
    // levels (decals, particles, object detail, sound) that differ from the
    // ones in force; force re-applies row 2 too.
    void SetGlobalLOD(int32_t level, int32_t force);
    void SetObjectDetail(int32_t value);
    // The object detail of the overall level's row again (scripts lower it for
    // cinematics).
    void RestoreObjectDetail();
    // Kept within 0.5 ... 2.0 (a value that is not at least 0.5 becomes 0.5).
    void SetBrightness(float value);
    // A value outside 0 ... 2 becomes 1.
    void SetDifficulty(int32_t value);
    void SetMaturity(int32_t value);
    void SetScrollSpeed(float value);
    // The game-speed index 0 ... 8 (a larger one becomes 8).
    void SetGameSpeed(uint32_t index);

    int32_t GetMaturity() const { return m_Maturity; }
    int32_t GetDifficulty() const { return m_Difficulty; }
    int32_t GetMapSoundsEnabled() const { return m_MapSoundsEnabled; }
    int32_t GetGlobalLOD() const { return m_GlobalLOD; }
    int32_t GetObjectDetail() const { return m_ObjectDetail; }
    int32_t GetPrevObjectDetail() const { return m_PrevObjectDetail; }
    uint32_t GetParticleMaxPercent() const { return m_ParticleMaxPercent; }
    uint32_t GetDecalMaxPercent() const { return m_DecalMaxPercent; }
    int32_t GetAdaptivePercent() const { return m_AdaptivePercent; }
    float GetScrollSpeed() const { return m_ScrollSpeed; }
    uint32_t GetGameSpeed() const { return m_GameSpeed; }
    float GetBrightness() const { return m_Brightness; }
    uint32_t GetNumSFXChannels() const { return m_NumSFXChannels; }
    int32_t GetGameMode() const { return m_GameMode; }
    void SetGameMode(int32_t mode) { m_GameMode = mode; }
    int32_t GetDecalLevel() const { return m_DecalLevel; }
    int32_t GetParticleLevel() const { return m_ParticleLevel; }
    int32_t GetObjectDetailLevel() const { return m_ObjectDetailLevel; }
    int32_t GetSoundLevel() const { return m_SoundLevel; }

    // Once per drawn game frame with the current frame rate: keeps the last
    // 100 rates and, when the detail their average allows changes, hands it
    // to the particle and decal managers within their upper limits.
    void UpdateAdaptiveDetail(float frameRate);

    // The "Sound" keys "MapSoundsEnabled" and "NumSFXChannels" of the
    // settings file; WriteSoundSettings returns 1 only when both were written.
    int ReadSoundSettings();
    int WriteSoundSettings();

private:
    // The defaults that come from no detail row and no settings file.
    void SetPlainDefaults();
    // The detail row of a level, or null when the game data has none.
    static const DatGameLODRow* GetRow(int32_t level);

    int32_t m_GlobalLOD;
    int32_t m_ObjectDetailLevel;
    int32_t m_ParticleLevel;
    int32_t m_DecalLevel;
    int32_t m_SoundLevel;
    int32_t m_ObjectDetail;
    int32_t m_PrevObjectDetail;
    uint32_t m_ParticleMaxPercent;
    uint32_t m_DecalMaxPercent;
    int32_t m_AdaptivePercent;
    int32_t m_Maturity;
    int32_t m_Difficulty;
    int32_t m_GameMode;
    float m_ScrollSpeed;
    uint32_t m_GameSpeed;
    float m_Brightness;
    uint32_t m_NumSFXChannels;
    int32_t m_MapSoundsEnabled;
    float m_FrameRateSamples[FRAME_RATE_SAMPLES];
    uint32_t m_FrameRateIndex;
};

// The adaptive detail percent that an average frame rate allows: 100 from 20
// frames per second, 1 at 5 or fewer, linear between.
int32_t AdaptiveDetailPercent(float averageFrameRate);

extern GameOptions gGameOptions;
