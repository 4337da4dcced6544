/*
 * Turns a text of sound recipes, one per line, into the bytes of wave files. Parsing checks the
 * head of a line and keeps the layers as plain text, so a mistake in a layer comes to light only
 * when that recipe is built. Building walks the layers from left to right and adds each generated
 * part to one mono mix. Their order matters, because an envelope reshapes what has been mixed so
 * far. Channels and encoding are applied once, after the last layer.
 */
#include "Tools/WaveTools/WaveRecipe.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "Tools/WaveTools/WaveWriter.h"

namespace {

// The carriage return is stripped too, since std::getline removes only the newline and a file with
// CRLF endings would otherwise keep it.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

constexpr double kMaxSeconds = 600.0;
// The most samples (frames times channels) one sound may have: about 47 s of
// 44.1 kHz stereo. Synthesis keeps a few buffers of this size, so a short
// line cannot ask for more than some tens of megabytes.
constexpr double kMaxSamples = 4.0 * 1024 * 1024;

}  // namespace

// Appends to out without clearing it. On failure the recipes of the earlier lines stay there and
// error names the bad line.
bool WaveRecipe_Parse(const std::string& text, std::vector<WaveRecipe>* out, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the text.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first colon divides the line; later ones stay in the layers, so babble text may
        // contain them.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            *error = "line " + std::to_string(number) + ": no ':' before the layers";
            return false;
        }
        std::istringstream head(line.substr(0, colon));
        WaveRecipe r;
        std::string format;
        if (!(head >> r.name >> format >> r.rate >> r.channels >> r.seconds) || (format != "pcm" && format != "adpcm") ||
            (r.channels != 1 && r.channels != 2) || r.rate < 8000 || r.rate > 96000 || !(r.seconds > 0.0) ||
            r.seconds > kMaxSeconds) {
            *error = "line " + std::to_string(number) + ": expected <name> <pcm|adpcm> <rate> <1|2> <seconds>";
            return false;
        }
        // At 44100 Hz, 60 s in mono is 2646000 samples and passes; in stereo it is 5292000 and is
        // refused.
        if (r.seconds * r.rate * r.channels > kMaxSamples) {
            *error = "line " + std::to_string(number) + ": longer than " +
                     std::to_string(static_cast<uint32_t>(kMaxSamples)) + " samples";
            return false;
        }
        r.adpcm = format == "adpcm";
        r.layers = Trim(line.substr(colon + 1));
        out->push_back(r);
    }
    return true;
}

namespace {

// The image is assigned only at the end, so a bad layer leaves it as it was.
bool BuildSound(const WaveRecipe& recipe, std::vector<uint8_t>* image, std::string* error)
{
    const size_t frames = static_cast<size_t>(recipe.seconds * recipe.rate + 0.5);
    std::vector<int16_t> mix(frames, 0);
    double left = 1.0, right = 1.0;
    std::istringstream layers(recipe.layers);
    std::string layer;
    while (std::getline(layers, layer, '|')) {
        std::istringstream in(layer);
        std::string kind;
        // An empty layer, as between two adjacent bars, is skipped without an error.
        if (!(in >> kind))
            continue;
        std::vector<int16_t> part;
        if (kind == "sine") {
            double f = 0, a = 0;
            if (!(in >> f >> a)) {
                *error = recipe.name + ": sine F A";
                return false;
            }
            part = Synth_Sine(f, recipe.seconds, recipe.rate, a);
        } else if (kind == "sweep") {
            double f1 = 0, f2 = 0, a = 0;
            if (!(in >> f1 >> f2 >> a)) {
                *error = recipe.name + ": sweep F1 F2 A";
                return false;
            }
            part = Synth_Sweep(f1, f2, recipe.seconds, recipe.rate, a);
        } else if (kind == "noise") {
            double a = 0;
            uint32_t seed = 0;
            if (!(in >> a >> seed)) {
                *error = recipe.name + ": noise A SEED";
                return false;
            }
            part = Synth_Noise(recipe.seconds, recipe.rate, a, seed);
        } else if (kind == "notes") {
            double bpm = 0, a = 0;
            if (!(in >> bpm >> a) || !(bpm > 0.0)) {
                *error = recipe.name + ": notes BPM A N...";
                return false;
            }
            // A note never lasts past the end of the sound.
            const double beat = std::min(60.0 / bpm, recipe.seconds);
            part.assign(frames, 0);
            int note = 0;
            size_t at = 0;
            // Reading ends at the first token that is not an integer, or once the sound is full.
            while (in >> note && at < frames) {
                // A number outside 1 to 127 is a rest: nothing is written, but the time still
                // advances.
                if (note > 0 && note < 128) {
                    // Equal temperament, twelve steps an octave: 69 gives 440 Hz, 81 gives 880 Hz.
                    const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                    std::vector<int16_t> tone = Synth_Sine(f, beat, recipe.rate, a);
                    Synth_Mix(tone, Synth_Sine(2.0 * f, beat, recipe.rate, a * 0.3), 1.0);
                    Synth_Envelope(tone, recipe.rate, 0.01, beat * 0.5);
                    for (size_t i = 0; i < tone.size() && at + i < frames; ++i)
                        part[at + i] = tone[i];
                }
                // At 120 BPM and 22050 Hz a beat is 0.5 s, so the next note starts 11025 samples
                // later.
                at += static_cast<size_t>(beat * recipe.rate);
            }
        } else if (kind == "babble") {
            double a = 0, hz = 0;
            std::string text;
            // The text runs to the end of the layer, spaces included; blank text is an error.
            if (!(in >> a >> hz) || !(hz > 0.0) || !std::getline(in >> std::ws, text)) {
                *error = recipe.name + ": babble A HZ TEXT";
                return false;
            }
            part = Synth_Babble(text, recipe.seconds, recipe.rate, a, hz);
        } else if (kind == "env") {
            double attack = 0, decay = 0;
            if (!(in >> attack >> decay)) {
                *error = recipe.name + ": env ATTACK DECAY";
                return false;
            }
            // Works on the mix itself and adds no part: in "sine, env, noise" the noise stays
            // unshaped.
            Synth_Envelope(mix, recipe.rate, attack, decay);
            continue;
        } else if (kind == "pan") {
            // Only remembered here; the last pan counts for the whole sound, and a mono recipe
            // ignores it.
            if (!(in >> left >> right)) {
                *error = recipe.name + ": pan L R";
                return false;
            }
            continue;
        } else {
            *error = recipe.name + ": unknown layer \"" + kind + "\"";
            return false;
        }
        // Pads or cuts the part to the length of the mix.
        part.resize(frames, 0);
        Synth_Mix(mix, part, 1.0);
    }
    const std::vector<int16_t> samples = recipe.channels == 2 ? Synth_Stereo(mix, left, right) : mix;
    *image = recipe.adpcm ? WaveWriter_Adpcm(samples, recipe.channels, recipe.rate, recipe.channels == 2 ? 1024 : 512)
                          : WaveWriter_Pcm16(samples, recipe.channels, recipe.rate);
    return true;
}

}  // namespace

bool WaveRecipe_Build(const WaveRecipe& recipe, std::vector<uint8_t>* image, std::string* error)
{
    // A recipe made in code rather than parsed is held to the same length.
    if (!(recipe.seconds > 0.0) || recipe.seconds * recipe.rate * recipe.channels > kMaxSamples) {
        *error = recipe.name + ": too long or empty";
        return false;
    }
    // Running out of memory in the sample buffers becomes an ordinary failure with a message.
    try {
        return BuildSound(recipe, image, error);
    } catch (const std::bad_alloc&) {
        *error = recipe.name + ": out of memory";
        return false;
    }
}
