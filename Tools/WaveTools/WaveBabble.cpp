// The babble voice: syllable-like formant sounds made from a line's text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/WaveTools/WaveWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Syllable
{
    char onset = 0;      // the consonant before the vowel (0: none)
    char vowel = 'e';    // the first letter of the vowel group
    bool coda = false;   // consonants close the word after it
    double start = 0.0;  // on the line's time line, in units
};

bool IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// The first two formants of a vowel (Hz).
void Formants(char vowel, double* f1, double* f2)
{
    switch (vowel) {
    case 'a':
        *f1 = 730, *f2 = 1090;
        break;
    case 'i':
        *f1 = 300, *f2 = 2250;
        break;
    case 'o':
        *f1 = 570, *f2 = 840;
        break;
    case 'u':
        *f1 = 320, *f2 = 870;
        break;
    case 'y':
        *f1 = 400, *f2 = 1900;
        break;
    default:
        *f1 = 530, *f2 = 1840;
        break;  // e
    }
}

// A two-pole band-pass resonator (unit gain at its centre).
class Resonator
{
public:
    Resonator(double centre, double bandwidth, uint32_t rate)
    {
        const double r = std::exp(-kPi * bandwidth / rate);
        a1_ = 2.0 * r * std::cos(2.0 * kPi * centre / rate);
        a2_ = -r * r;
        gain_ = 1.0 - r;
    }
    double Step(double in)
    {
        const double out = gain_ * in + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = out;
        return out;
    }

private:
    double a1_, a2_, gain_;
    double y1_ = 0.0, y2_ = 0.0;
};

uint32_t Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h == 0 ? 1u : h;
}

uint32_t NextRandom(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Splits a word (lower-case letters) into syllables.
void AddWord(const std::string& word, std::vector<Syllable>& out)
{
    size_t i = 0;
    bool any = false;
    while (i < word.size()) {
        char onset = 0;
        while (i < word.size() && !IsVowel(word[i]))
            onset = word[i++];
        if (i == word.size()) {
            if (any)
                out.back().coda = true;
            else
                out.push_back(Syllable{onset, 'e', false, 0.0});
            return;
        }
        Syllable s;
        s.onset = onset;
        s.vowel = word[i];
        while (i < word.size() && IsVowel(word[i]))
            ++i;
        out.push_back(s);
        any = true;
    }
}

}  // namespace

std::vector<int16_t> Synth_Babble(const std::string& text, double seconds, uint32_t rate, double amplitude,
                                  double pitch)
{
    const size_t frames = static_cast<size_t>(std::max(0.0, seconds) * rate + 0.5);
    std::vector<int16_t> out(frames, 0);

    // The line as syllables with their place on a time line in units: one
    // unit a syllable, 0.35 a word gap, 0.9 a comma, 1.5 a full stop.
    std::vector<Syllable> syllables;
    std::string word;
    double at = 0.0;
    bool question = false;
    auto endWord = [&]() {
        const size_t first = syllables.size();
        AddWord(word, syllables);
        word.clear();
        for (size_t k = first; k < syllables.size(); ++k) {
            syllables[k].start = at;
            at += 1.0;
        }
        if (syllables.size() > first)
            at += 0.35;
    };
    for (char raw : text) {
        const char c = raw >= 'A' && raw <= 'Z' ? static_cast<char>(raw - 'A' + 'a') : raw;
        if (c >= 'a' && c <= 'z') {
            word += c;
            continue;
        }
        if (c == '\'')
            continue;  // "don't" is one word
        endWord();
        if (c == ',' || c == ';' || c == ':')
            at += 0.9;
        else if (c == '.' || c == '!' || c == '?')
            at += 1.5;
        question = c == '?' || (question && (c == ' ' || c == '"'));
    }
    endWord();
    if (syllables.empty() || frames == 0 || pitch <= 0.0 || amplitude <= 0.0)
        return out;

    // Units to seconds: the line fills the sound between a short lead and
    // tail, with no syllable longer than 0.3 s.
    const double lead = std::min(0.05, seconds / 10.0);
    const double units = syllables.back().start + 1.0;
    const double unit = std::min(0.3, (seconds - 2.0 * lead) / units);
    if (unit <= 0.0)
        return out;

    std::vector<double> mix(frames, 0.0);
    uint32_t noise = Hash(text);
    const double last = syllables.back().start;
    for (size_t k = 0; k < syllables.size(); ++k) {
        const Syllable& s = syllables[k];
        const size_t begin = static_cast<size_t>((lead + s.start * unit) * rate);
        const size_t length = static_cast<size_t>(unit * 0.92 * rate);
        if (begin >= frames)
            break;
        const size_t end = std::min(frames, begin + length);
        // The pitch falls through the line; a question rises at the end.
        const double through = last > 0.0 ? s.start / last : 0.0;
        double f0 = pitch * (1.12 - 0.24 * through);
        if (question && k + 2 >= syllables.size())
            f0 *= 1.25 + 0.1 * static_cast<double>(k + 2 - syllables.size());
        f0 *= 0.96 + 0.08 * (NextRandom(noise) % 1000) / 1000.0;

        double f1 = 0, f2 = 0;
        Formants(s.vowel, &f1, &f2);
        Resonator r1(f1, 90.0, rate), r2(f2, 120.0, rate), hiss(4500.0, 2500.0, rate);
        const char o = s.onset;
        const bool sibilant = o == 's' || o == 'z' || o == 'c' || o == 'x' || o == 'j' || o == 'f' || o == 'h';
        const bool stop = o == 'p' || o == 'b' || o == 't' || o == 'd' || o == 'k' || o == 'g' || o == 'q';
        const bool hum = o == 'm' || o == 'n' || o == 'l' || o == 'r' || o == 'w' || o == 'v';
        const size_t onset = o == 0 ? 0 : std::min(length / 3, static_cast<size_t>((stop ? 0.02 : 0.06) * rate));
        double phase = 0.0;
        for (size_t i = begin; i < end; ++i) {
            const size_t j = i - begin;
            const double white = static_cast<double>(NextRandom(noise)) / 2147483647.5 - 1.0;
            phase += f0 / rate;
            phase -= std::floor(phase);
            const double pulse = 1.0 - 2.0 * phase;  // a falling saw: rich in harmonics
            double v = 0.0;
            if (j < onset) {
                // The consonant: a hiss, a burst or a hum.
                const double fade = 1.0 - static_cast<double>(j) / static_cast<double>(onset);
                if (sibilant)
                    v = 0.5 * hiss.Step(white);
                else if (stop)
                    v = 0.7 * white * fade;
                else if (hum)
                    v = 0.4 * r1.Step(pulse);
                else
                    v = 0.3 * hiss.Step(white);
            } else {
                // The vowel, with a soft attack (from the syllable's start,
                // so that it follows its consonant without a gap) and release.
                const double t = static_cast<double>(j) / rate;
                const double left = static_cast<double>(end - i) / rate;
                const double envelope = std::min({1.0, t / 0.015, left / 0.04});
                v = envelope * (r1.Step(pulse) + 0.6 * r2.Step(pulse));
                if (s.coda && left < 0.05)
                    v += 0.15 * white * (1.0 - left / 0.05);
            }
            mix[i] += v;
        }
    }
    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    if (peak <= 0.0)
        return out;
    const double scale = std::min(1.0, amplitude) * 32767.0 / peak;
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -32767.0, 32767.0)));
    return out;
}
