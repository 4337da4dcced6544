// otheadless: runs the game's lockstep and game turns with no window,
// renderer or sound and prints one line per game turn: the turn number, the
// sync checksum in hex and the draw counts of the thirteen random streams;
// then the game turns per second of wall time on standard error.
//
//   otheadless [--level FILE] [--data FILE] [--players N] [--start-mode N] [--seed N] [--turns N]
//              [--records FILE] [--script NAME]
//   With a level, a skirmish on it is started through the level start:
//   slot 0 human, the other players computer-controlled. With a script name
//   the level start also starts that mission script (its plug-in is taken
//   from the Scripts folder of the current folder), and each line ends with
//   "s" and a checksum of the script state.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/Headless/HeadlessGame.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: otheadless [--level FILE] [--data FILE] [--players N] [--start-mode N] [--seed N] [--turns N] "
                    "[--records FILE] [--script NAME] [--frame-step MS] [--detail N] [--view X,Y,HALF]\n");
    return 2;
}

bool ReadWholeFile(const char* path, std::string* text)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text->append(buffer, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool ParseCount(const char* text, uint32_t* value)
{
    if (!text || !*text || *text == '-')
        return false;
    char* end = nullptr;
    const unsigned long long v = strtoull(text, &end, 10);
    if (*end != '\0' || v > 0xFFFFFFFFull)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    HeadlessOptions options;
    uint32_t turns = 100;
    const char* recordsPath = nullptr;
    // Every switch takes a value: they come in pairs.
    for (int i = 1; i < argc; i += 2) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return Usage();
        if (strcmp(a, "--level") == 0)
            options.levelPath = value;
        else if (strcmp(a, "--seed") == 0) {
            if (!ParseCount(value, &options.seed))
                return Usage();
        } else if (strcmp(a, "--turns") == 0) {
            if (!ParseCount(value, &turns))
                return Usage();
        } else if (strcmp(a, "--records") == 0) {
            recordsPath = value;
        } else if (strcmp(a, "--script") == 0) {
            options.scriptName = value;
        } else if (strcmp(a, "--data") == 0) {
            options.dataPath = value;
        } else if (strcmp(a, "--players") == 0) {
            if (!ParseCount(value, &options.players) || options.players < 1 || options.players > 8)
                return Usage();
        } else if (strcmp(a, "--frame-step") == 0) {
            if (!ParseCount(value, &options.frameStepMs))
                return Usage();
        } else if (strcmp(a, "--detail") == 0) {
            if (!ParseCount(value, &options.detail))
                return Usage();
        } else if (strcmp(a, "--view") == 0) {
            // X,Y,HALF: a camera straight down on that square.
            if (sscanf(value, "%f,%f,%f", &options.viewX, &options.viewY, &options.viewHalf) != 3 ||
                !(options.viewHalf > 0.0f))
                return Usage();
            options.hasView = 1;
        } else if (strcmp(a, "--start-mode") == 0) {
            if (!ParseCount(value, &options.startMode))
                return Usage();
        }
        else
            return Usage();
    }

    std::vector<HeadlessRecord> records;
    if (recordsPath) {
        std::string text, error;
        if (!ReadWholeFile(recordsPath, &text)) {
            fprintf(stderr, "otheadless: cannot read the records file %s\n", recordsPath);
            return 1;
        }
        if (!ParseHeadlessRecords(text, &records, &error)) {
            fprintf(stderr, "otheadless: %s: %s\n", recordsPath, error.c_str());
            return 1;
        }
    }

    HeadlessGame game;
    std::string error;
    if (!game.Start(options, records, &error)) {
        fprintf(stderr, "otheadless: %s\n", error.c_str());
        return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    uint32_t ran = 0;
    HeadlessTurnReport report;
    while (ran < turns && game.RunTurn(&report)) {
        printf("%s\n", FormatHeadlessReport(report).c_str());
        ++ran;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    game.Stop();
    fflush(stdout);
    fprintf(stderr, "%.1f game turns per second\n", seconds > 0.0 ? ran / seconds : 0.0);
    if (options.hasView)
        fprintf(stderr, "%u frames showed units\n", game.GetFramesWithUnitsInView());
    if (ran < turns) {
        fprintf(stderr, "otheadless: the game stopped after %u of %u game turns\n", ran, turns);
        return 1;
    }
    return 0;
}
