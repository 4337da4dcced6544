// Writers of RIFF WAVE sounds: 16-bit PCM, and MS ADPCM with our own encoder,
// plus a small synthesiser of test and game sounds (tones, noise, sweeps,
// envelopes). Used by the wave compiler and by tests to build fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WaveChunk
{
    std::string id;  // four characters
    std::vector<uint8_t> body;
};

// A RIFF WAVE image of 16-bit PCM frames (interleaved when stereo). `extra`
// chunks are written after "fmt " (before: false) or after "data"; a fact
// chunk is written when `withFact` is set.
std::vector<uint8_t> WaveWriter_Pcm16(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                      bool withFact = false, const std::vector<WaveChunk>& before = {},
                                      const std::vector<WaveChunk>& after = {});

// Samples per block of an MS ADPCM block of `blockAlign` bytes.
uint32_t WaveWriter_AdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels);

// Encodes 16-bit PCM frames as MS ADPCM blocks (the last block padded with
// silence); the image has the standard coefficient table and a fact chunk
// with the true frame count.
std::vector<uint8_t> WaveWriter_Adpcm(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                      uint32_t blockAlign);
// The encoded blocks alone (what the "data" chunk holds).
std::vector<uint8_t> WaveWriter_EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t channels,
                                            uint32_t blockAlign);

// --- Synthesis (mono, 16-bit) -------------------------------------------------------------
// A sine tone of `amplitude` (0..1 of full scale).
std::vector<int16_t> Synth_Sine(double frequency, double seconds, uint32_t rate, double amplitude);
// A linear frequency sweep.
std::vector<int16_t> Synth_Sweep(double from, double to, double seconds, uint32_t rate, double amplitude);
// White noise from a fixed seed.
std::vector<int16_t> Synth_Noise(double seconds, uint32_t rate, double amplitude, uint32_t seed);
// Applies an attack and an exponential decay (seconds) in place.
void Synth_Envelope(std::vector<int16_t>& samples, uint32_t rate, double attack, double decay);
// Adds `b` into `a` (lengths may differ), saturating.
void Synth_Mix(std::vector<int16_t>& a, const std::vector<int16_t>& b, double gain);
// Speech-like babble of a line of text: one syllable for each vowel group of
// its words (a noisy or humming onset for the consonants before it, then a
// voiced vowel shaped by that vowel's two formants), short pauses between
// words and longer ones at punctuation, over a pitch near `pitch` Hz that
// falls through the line (and rises at its end for a question). The
// syllables are spread over `seconds` (at most about 0.3 s each; what is
// left stays silent) and the loudest sample reaches `amplitude`. Only ASCII
// letters make sounds; the same text always gives the same samples.
std::vector<int16_t> Synth_Babble(const std::string& text, double seconds, uint32_t rate, double amplitude,
                                  double pitch);
// Interleaves a mono signal into two channels with the given gains.
std::vector<int16_t> Synth_Stereo(const std::vector<int16_t>& mono, double left, double right);
