// Recipes of synthesised sounds: one line per file,
//
//   <file name> <pcm|adpcm> <rate> <channels> <seconds> : <layer> [| <layer>]...
//
// with the layers
//   sine F A            a tone of F Hz at level A (0..1 of full scale)
//   sweep F1 F2 A       a tone gliding from F1 to F2 Hz
//   noise A SEED        white noise
//   notes BPM A N...    a melody: one MIDI note per beat (0 = rest), plucked
//   babble A HZ TEXT    speech-like syllables of the text (the rest of the
//                       layer) at level A around HZ (see Synth_Babble)
//   env ATTACK DECAY    shapes everything before it: attack, then decay (s)
//   pan L R             stereo levels of the result (two channels only)
// Layers add up; '#' starts a comment line. A sound has at most 600 seconds
// and 4 Mi samples (frames times channels); a note lasts at most the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WaveRecipe
{
    std::string name;
    bool adpcm = false;
    uint32_t rate = 44100;
    uint32_t channels = 1;
    double seconds = 0.0;
    std::string layers;  // the text after ':'
};

// Parses a recipe file's text; false with "line N: ..." on an error.
bool WaveRecipe_Parse(const std::string& text, std::vector<WaveRecipe>* out, std::string* error);
// Synthesises a recipe into a whole RIFF WAVE image.
bool WaveRecipe_Build(const WaveRecipe& recipe, std::vector<uint8_t>* image, std::string* error);
