/*
 * Measures opening entries of a mounted archive, from Z_File's full look-up down to the archive's
 * own. An archive of 4,000 small entries is built in memory, written to a temporary folder and
 * mounted from there, with that folder made current so that look-ups on disk happen in it. The
 * benchmarks share this one set-up, which is made on first use and removed at exit. They differ in
 * how much of the path from name to data they take, so the cost of each layer shows in the
 * difference between their figures.
 */
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_ByteOrder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Lays out a count, the block's total size and then each text as 16-bit characters with a 16-bit
// zero at its end. "Folder100" takes 9 * 2 + 2 = 20 bytes, so 20 such names make 8 + 400 = 408.
// Widening by a zero byte is right for ASCII names only.
std::vector<uint8_t> StringBlock(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> b;
    Z_PutLE32(b, static_cast<uint32_t>(texts.size()));
    // Holds the place of the size, which is known only after the texts are in and is then copied
    // over bytes 4 to 7.
    Z_PutLE32(b, 0);
    for (const std::string& t : texts) {
        for (char c : t) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(0);
        }
        b.push_back(0);
        b.push_back(0);
    }
    const uint32_t size = static_cast<uint32_t>(b.size());
    std::memcpy(&b[4], &size, 4);
    return b;
}

// An archive with many files in a few folders: file k of folder f is
// "Folder<f>\File<k>.dat"; even files are stored, odd files compressed.
std::vector<uint8_t> BuildArchive(int folders, int files, size_t size)
{
    std::vector<std::string> folderNames, fileNames;
    for (int f = 0; f < folders; ++f)
        folderNames.push_back("Folder" + std::to_string(100 + f));
    for (int k = 0; k < files; ++k)
        fileNames.push_back("File" + std::to_string(1000 + k) + ".dat");
    std::vector<uint8_t> data(size);
    // The pattern is 22 characters long, so the remainder never reaches the literal's terminating
    // zero.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>("some archived content "[i % 22]);

    std::vector<uint8_t> o = {'K', 'P', 'X', 0x1A};
    const uint32_t n = static_cast<uint32_t>(folders * files);
    Z_PutLE32(o, 6);
    Z_PutLE32(o, n);
    for (int i = 0; i < 6; ++i)
        Z_PutLE32(o, 0);
    // Kept as an offset, not a pointer, because the vector reallocates as it grows. The header
    // before it is 4 + 4 + 4 + 24 = 36 bytes.
    const size_t table = o.size();
    // Two tables of 40 bytes per entry, filled in later when the data offsets are known. For 4,000
    // entries that is 320,000 bytes.
    o.resize(o.size() + 80 * n);
    std::vector<uint8_t> fb, nb;
    const std::vector<uint8_t> fs = StringBlock(folderNames), ns = StringBlock(fileNames);
    Z_PackBlock(fs.data(), static_cast<uint32_t>(fs.size()), &fb);
    Z_PackBlock(ns.data(), static_cast<uint32_t>(ns.size()), &nb);
    // Each packed name block goes in twice in a row, as the entry table does.
    for (const auto* b : {&fb, &fb, &nb, &nb})
        o.insert(o.end(), b->begin(), b->end());
    Z_PutLE32(o, 0);
    Z_PutLE32(o, 0);
    std::vector<uint8_t> packed;
    // All files have the same content, so it is packed once and the result is copied for each odd
    // file.
    Z_PackBlock(data.data(), static_cast<uint32_t>(size), &packed);
    uint32_t i = 0;
    for (int f = 0; f < folders; ++f) {
        for (int k = 0; k < files; ++k, ++i) {
            const bool compressed = (k & 1) != 0;
            // Must be read before the data is appended, as it is where this file's data begins.
            const uint64_t offset = o.size();
            if (compressed)
                o.insert(o.end(), packed.begin(), packed.end());
            else
                o.insert(o.end(), data.begin(), data.end());
            // The folder and file numbers index the two name blocks. A compressed entry records 12
            // bytes less than were appended for it, and the offset is split into its low and high
            // 32 bits.
            uint32_t e[10] = {compressed ? 1u : 0u, static_cast<uint32_t>(f), static_cast<uint32_t>(k),
                              static_cast<uint32_t>(size),
                              compressed ? static_cast<uint32_t>(packed.size() - 12) : static_cast<uint32_t>(size),
                              0, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32), 0, 0};
            std::memcpy(&o[table + 40 * i], e, 40);
            // The second table starts n entries after the first: with n = 4,000, entry 1 is
            // written at 36 + 40 and again at 36 + 40 * 4001.
            std::memcpy(&o[table + 40 * (n + i)], e, 40);
        }
    }
    return o;
}

struct Fixture
{
    std::string m_Dir;
    Z_MountHandle m_Mount = nullptr;
    Fixture()
    {
        char templ[] = "/tmp/ot_bench_kpx_XXXXXX";
        m_Dir = mkdtemp(templ);
        const std::vector<uint8_t> bytes = BuildArchive(20, 200, 4096);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is mounted.
        std::ofstream(m_Dir + "/bench.kpx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Z_String text;
        Z_HostPathToText(m_Dir, text);
        Z_SetCurrentDirectory(text);
        m_Mount = Z_MountArchive(Z_String("bench.kpx"), false, 0);
        m_Changed = std::chrono::steady_clock::now();
    }
    // Look-ups without case read a folder changed in the last 3 s afresh and
    // keep a listing of one that has settled: the figures are taken both ways.
    void MakeFresh()
    {
        // Null times set the folder's time stamps to now without touching its contents.
        utimensat(AT_FDCWD, m_Dir.c_str(), nullptr, 0);
        m_Changed = std::chrono::steady_clock::now();
    }
    // Sleeps only for what is left of 4 seconds since the last change, one more than the 3 in
    // which a folder counts as fresh.
    void WaitUntilSettled()
    {
        const auto settled = m_Changed + std::chrono::seconds(4);
        const auto now = std::chrono::steady_clock::now();
        if (now < settled)
            std::this_thread::sleep_for(settled - now);
    }
    std::chrono::steady_clock::time_point m_Changed;
    ~Fixture()
    {
        // Unmounted first, while the archive file still exists.
        Z_UnmountArchive(m_Mount);
        std::string cmd = "rm -rf '" + m_Dir + "'";
        (void)std::system(cmd.c_str());
    }
};

// Built on the first call and kept until exit, so the archive is made once however often the
// benchmarks are run.
Fixture& Shared()
{
    static Fixture f;
    return f;
}

// Z_File::OpenRead of an archived file: the disk is tried first, then the
// archive; read the whole 4 KB entry and close. "settled": the current
// folder has not changed for a while (as an installed game's); otherwise it
// is changed every 256 opens, so each look-up reads it afresh.
void BM_OpenReadArchived(benchmark::State& state)
{
    Fixture& fx = Shared();
    if (fx.m_Mount == nullptr) {
        state.SkipWithError("mount failed");
        return;
    }
    const bool settled = state.range(1) != 0;
    if (settled)
        fx.WaitUntilSettled();
    // Even file numbers are stored and odd ones compressed, so 1100 and 1101 from the same folder
    // compare the two.
    const Z_String path(state.range(0) == 0 ? "Folder110\\File1100.dat" : "Folder110\\File1101.dat");
    std::vector<uint8_t> buf(4096);
    uint32_t opens = 0;
    for (auto _ : state) {
        // True at opens 0, 256, 512 and so on. The timer is paused meanwhile, so touching the
        // folder is not counted.
        if (!settled && (opens++ & 255) == 0) {
            state.PauseTiming();
            fx.MakeFresh();
            state.ResumeTiming();
        }
        Z_File f;
        if (!f.OpenRead(path) || !f.Read(buf.data(), 1, 4096)) {
            state.SkipWithError("open failed");
            break;
        }
        f.Close();
    }
}
// Four runs: both kinds of entry, each with a fresh and a settled folder.
BENCHMARK(BM_OpenReadArchived)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"compressed", "settled"});

// The same through Z_File::OpenReadIn, which looks only in the archive.
void BM_OpenReadInArchive(benchmark::State& state)
{
    Fixture& fx = Shared();
    if (fx.m_Mount == nullptr) {
        state.SkipWithError("mount failed");
        return;
    }
    const Z_String path("Folder110\\File1100.dat");
    std::vector<uint8_t> buf(4096);
    for (auto _ : state) {
        Z_File f;
        if (!f.OpenReadIn(path, fx.m_Mount) || !f.Read(buf.data(), 1, 4096)) {
            state.SkipWithError("open failed");
            break;
        }
        f.Close();
    }
}
BENCHMARK(BM_OpenReadInArchive);

// The archive's own look-up and open, without the disk attempt.
void BM_ArchiveOpenEntry(benchmark::State& state)
{
    Fixture& fx = Shared();
    Z_Archive* a = Z_GetArchive(fx.m_Mount);
    if (a == nullptr) {
        state.SkipWithError("mount failed");
        return;
    }
    const Z_String path("Folder110\\File1100.dat");
    for (auto _ : state) {
        // Nothing is read here, so compare this with the other figures as look-up and open alone.
        Z_EntryHandle e = a->OpenEntry(path);
        benchmark::DoNotOptimize(e);
        a->CloseEntry(e);
    }
}
BENCHMARK(BM_ArchiveOpenEntry);

}  // namespace
