// levelwrite: compiles a level description into a level file.
//
//     levelwrite [-v version] [-t textureset.tts] description.txt level.kdk
//     levelwrite -s textureset.txt textureset.tts
//
//   -v version   write the layout of an older version (0.49 to 0.68; the
//                default is the newest)
//   -t file      also write the texture-set file of the description's
//                tsentry lines
//   -s           write only the texture-set file of a description

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

// Turns a description file into a level file, a texture-set file or both. The whole text is read
// first, the library builds the output in memory, and only then is a file opened for writing, so a
// description that fails to build leaves the level file untouched. With -s the program ends after
// the texture set and ignores -v and -t. The exit code is 0 for success, 1 for a failed read,
// build or write, and 2 for wrong arguments.
const char kToolUsage[] = "usage: levelwrite [-v version] [-t textureset.tts] description.txt level.kdk\n"
                          "       levelwrite -s textureset.txt textureset.tts\n";

namespace {

bool ReadText(const char* path, std::string& text)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the error flag decides, and it must be
    // asked before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The bytes go to a file beside the target and are renamed at the end, so a failed write
    // leaves the previous target in place.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the buffered bytes and can fail by itself. It comes first in the condition,
    // so the file is closed even when fwrite fell short.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

int Usage()
{
    std::fputs(kToolUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    float version = LEVEL_VERSION_CURRENT;
    const char* tts = nullptr;
    bool setOnly = false;
    std::vector<char*> files;
    for (int a = 1; a < argc; ++a) {
        // An option that needs a value but comes last fails this test and ends in the usage branch
        // below.
        if (std::strcmp(argv[a], "-v") == 0 && a + 1 < argc) {
            version = std::strtof(argv[++a], nullptr);
        } else if (std::strcmp(argv[a], "-t") == 0 && a + 1 < argc) {
            tts = argv[++a];
        } else if (std::strcmp(argv[a], "-s") == 0) {
            setOnly = true;
        } else if (argv[a][0] == '-') {
            return Usage();
        } else {
            files.push_back(argv[a]);
        }
    }
    if (files.size() != 2)
        return Usage();
    // From here argv holds just the two file names: the description at 0 and the output at 1.
    argv = files.data();
    const int i = 0;
    std::string text;
    if (!ReadText(argv[i], text)) {
        std::fprintf(stderr, "levelwrite: cannot read %s\n", argv[i]);
        return 1;
    }
    if (setOnly) {
        std::string error;
        std::vector<uint8_t> set;
        // A description without tsentry lines builds an empty set with no error text, hence the
        // message supplied here.
        if (!LevelWriter::BuildTextureSet(text, set, &error) || set.empty()) {
            std::fprintf(stderr, "levelwrite: %s: %s\n", argv[i], error.empty() ? "no tsentry lines" : error.c_str());
            return 1;
        }
        if (!WriteBytes(argv[i + 1], set)) {
            std::fprintf(stderr, "levelwrite: cannot write %s\n", argv[i + 1]);
            return 1;
        }
        return 0;
    }
    Terrain_SetResourceLoading(false);
    static Level level;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!LevelWriter::BuildLevel(text, level, &error) || !LevelWriter::WriteLevel(level, version, bytes, &error)) {
        std::fprintf(stderr, "levelwrite: %s: %s\n", argv[i], error.c_str());
        return 1;
    }
    if (!WriteBytes(argv[i + 1], bytes)) {
        std::fprintf(stderr, "levelwrite: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    // The level file is already in place here, so a failure with the texture set returns 1 but
    // leaves the level written.
    if (tts) {
        std::vector<uint8_t> set;
        if (!LevelWriter::BuildTextureSet(text, set, &error)) {
            std::fprintf(stderr, "levelwrite: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        if (!WriteBytes(tts, set)) {
            std::fprintf(stderr, "levelwrite: cannot write %s\n", tts);
            return 1;
        }
    }
    return 0;
}
