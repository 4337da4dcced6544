// Opening files for reading through Z_File: files on disk by their exact name
// and in another case, and names that are not on disk and are served by a
// mounted archive (here a stand-in archive that serves one small block, so the
// figure is Z_File's own cost of looking on disk first).
#include "z_standard/Z_File.h"

#include "Platform/PlatFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kEntry[] = "archived bytes";

bool OpenIn(Z_MountHandle, const Z_String&, Z_EntryHandle* entry) {
    *entry = const_cast<char*>(kEntry);
    return true;
}
bool OpenFirst(const Z_String& path, Z_MountHandle* mount, Z_EntryHandle* entry) {
    *mount = const_cast<char*>(kEntry);
    return OpenIn(*mount, path, entry);
}
bool Read(Z_MountHandle, Z_EntryHandle, void* buffer, uint32_t size, uint32_t count) {
    if (static_cast<uint64_t>(size) * count > sizeof kEntry) return false;
    std::memcpy(buffer, kEntry, static_cast<size_t>(size) * count);
    return true;
}
bool Seek(Z_MountHandle, Z_EntryHandle, uint32_t) { return true; }
bool Tell(Z_MountHandle, Z_EntryHandle, uint32_t* position) {
    *position = 0;
    return true;
}
bool Size(Z_MountHandle, Z_EntryHandle, uint64_t* size) {
    *size = sizeof kEntry;
    return true;
}
void CloseEntry(Z_MountHandle, Z_EntryHandle) {}
const Z_FileArchiveHooks kHooks = {OpenFirst, OpenIn, Read, Seek, Tell, Size, CloseEntry};

// A game folder as installed: 60 files and a few folders that have not changed
// for a while. (Folders changed in the last seconds are read afresh on every
// look-up without case, so the set-up waits for them to settle.)
struct GameFolder {
    std::string m_Root;
    GameFolder() {
        char templ[] = "/tmp/ot_bench_open_XXXXXX";
        m_Root = mkdtemp(templ);
        mkdir((m_Root + "/Data").c_str(), 0777);
        mkdir((m_Root + "/Levels").c_str(), 0777);
        mkdir((m_Root + "/Scripts").c_str(), 0777);
        for (int i = 0; i < 60; ++i) std::ofstream(m_Root + "/File" + std::to_string(i) + ".dat") << i;
        std::ofstream(m_Root + "/Data/Terrain.cfg") << "terrain";
        sleep(4);
        Z_String text;
        Z_HostPathToText(m_Root, text);
        Z_SetCurrentDirectory(text);
        Z_SetFileArchiveHooks(&kHooks);
    }
    ~GameFolder() {
        Z_SetFileArchiveHooks(nullptr);
        std::string cmd = "rm -rf '" + m_Root + "'";
        (void)std::system(cmd.c_str());
    }
};

GameFolder& Folder() {
    static GameFolder folder;
    return folder;
}

void OpenAndRead(benchmark::State& state, const char* name, int32_t mode) {
    Folder();
    const Z_String path(name);
    char buf[4];
    for (auto _ : state) {
        Z_File f;
        if (!f.OpenRead(path) || f.GetMode() != mode || !f.Read(buf, 1, sizeof buf)) {
            state.SkipWithError("open failed");
            break;
        }
    }
}

void BM_OpenDiskExactName(benchmark::State& state) {
    OpenAndRead(state, "Data\\Terrain.cfg", Z_File::kDisk);
}
BENCHMARK(BM_OpenDiskExactName);

void BM_OpenDiskOtherCase(benchmark::State& state) {
    OpenAndRead(state, "DATA\\terrain.CFG", Z_File::kDisk);
}
BENCHMARK(BM_OpenDiskOtherCase);

// Not on disk: the folder "Interface" is missing from the game folder.
void BM_OpenArchivedMissingFolder(benchmark::State& state) {
    OpenAndRead(state, "Interface\\Buttons\\Ok.tga", Z_File::kArchive);
}
BENCHMARK(BM_OpenArchivedMissingFolder);

// Not on disk: the folder exists, the file does not.
void BM_OpenArchivedMissingFile(benchmark::State& state) {
    OpenAndRead(state, "Data\\Units.dat", Z_File::kArchive);
}
BENCHMARK(BM_OpenArchivedMissingFile);

// The same by an absolute path built from the start-up directory.
void BM_OpenArchivedAbsolute(benchmark::State& state) {
    Folder();
    Z_String root;
    Z_GetCurrentDirectory(root);
    root += "\\Interface\\Buttons\\Ok.tga";
    std::string name = root.GetUtf8();
    OpenAndRead(state, name.c_str(), Z_File::kArchive);
}
BENCHMARK(BM_OpenArchivedAbsolute);

// How often the folders were read for the look-ups above.
void BM_FolderReadsPerOpen(benchmark::State& state) {
    Folder();
    const Z_String path("Interface\\Buttons\\Ok.tga");
    uint64_t before = Plat_GetFolderScanCount();
    uint64_t opens = 0;
    for (auto _ : state) {
        Z_File f;
        f.OpenRead(path);
        ++opens;
    }
    state.counters["reads_per_open"] =
        static_cast<double>(Plat_GetFolderScanCount() - before) / static_cast<double>(opens != 0 ? opens : 1);
}
BENCHMARK(BM_FolderReadsPerOpen);

}  // namespace
