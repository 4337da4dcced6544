// The values the options screens show and set, shared by the main menu's
// options screen and the in-game options panel: the game speed, scrolling and
// brightness as their controls show them, the volume and mute of the four
// sound layers, and the snapshot Cancel goes back to.
#pragma once

#include <cstdint>

// The controls of the options screens.
constexpr uint32_t GAME_OPTIONS_SPEED = 200;
constexpr uint32_t GAME_OPTIONS_SCROLL = 197;
constexpr uint32_t GAME_OPTIONS_DIFFICULTY = 198;
constexpr uint32_t GAME_OPTIONS_BRIGHTNESS = 660;
constexpr uint32_t GAME_OPTIONS_RESOLUTION = 659;
constexpr uint32_t GAME_OPTIONS_DEPTH = 657;
constexpr uint32_t GAME_OPTIONS_DETAIL = 658;
constexpr uint32_t GAME_OPTIONS_APPLY = 426;
constexpr uint32_t GAME_OPTIONS_OK = 652;
constexpr uint32_t GAME_OPTIONS_CANCEL = 650;
constexpr uint32_t GAME_OPTIONS_TITLE = 1;
constexpr uint32_t GAME_OPTIONS_TITLE_TEXT = 269;
// The four sound layers: master, sound effects, music, dialogue.
constexpr uint32_t SOUND_LAYER_COUNT = 4;
constexpr uint32_t SOUND_LAYER_SLIDERS[SOUND_LAYER_COUNT] = {662, 664, 663, 661};
constexpr uint32_t SOUND_LAYER_MUTES[SOUND_LAYER_COUNT] = {654, 656, 655, 653};
// The difficulty rows' texts: easy, normal, hard.
constexpr uint32_t DIFFICULTY_TEXTS[3] = {161, 34, 162};
// The steps of a volume or brightness slider.
constexpr uint32_t OPTION_SLIDER_STATES = 101;

// The options the Cancel button goes back to.
struct GameOptionsSnapshot
{
    uint32_t speed = 0;
    float scroll = 1.0f;
    int32_t difficulty = 1;
    float brightness = 1.0f;
    int32_t muted[SOUND_LAYER_COUNT] = {};
    float volume[SOUND_LAYER_COUNT] = {};
    int32_t resolution = -1;
};

class GameOptionsValues
{
public:
    // The game-speed index 0 ... 8 and the state of an n-state button: the
    // last state is index 0, the fastest game (its turns carry the most game
    // time), the first index 8.
    static uint32_t SpeedToState(uint32_t speed, uint32_t states);
    static uint32_t StateToSpeed(uint32_t state, uint32_t states);
    // The brightness 0.5 ... 2.0 and the slider position 0 ... 100.
    static uint32_t BrightnessToPosition(float brightness);
    static float PositionToBrightness(uint32_t position);
    // Scrolling is fast (checked) or normal.
    static float ScrollSpeedOf(uint32_t checked);

    // A sound layer through its owner: its volume (the one kept while muted
    // when muted) and its mute.
    static float GetLayerVolume(uint32_t layer);
    static int32_t IsLayerMuted(uint32_t layer);
    static void SetLayerVolume(uint32_t layer, float volume);
    static void SetLayerMute(uint32_t layer, int32_t on);

    // The volume slider of a layer moved to the fraction: the layer's volume,
    // and its sample heard at it; false for any other control.
    static bool ApplyLayerSlider(uint32_t sliderId, float fraction);
    // The four layers' volumes and mutes kept in the settings store.
    static void StoreLayerVolumes();

    // The options as they are now (the resolution row is left at -1).
    static GameOptionsSnapshot TakeSnapshot();
    static void Restore(const GameOptionsSnapshot& snapshot);
    // A fraction 0 ... 1 as a slider position 0 ... 100.
    static uint32_t PositionOf(float fraction);
};
