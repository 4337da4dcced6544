// zcheck: a self-check of the base library, end to end.
//
// Writes a file through Z_File in a fresh temporary folder and reads it back
// (string records of several kinds, a bit array), writes a log and checks its
// lines, runs the clocks, then prints the tick count and the current date and
// time in the user's regional style. Exits 0 when every check passed and 1
// with a message naming the first failed check otherwise.
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_DateTime.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Log.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Timer.h"

#include "Platform/PlatFile.h"
#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

const char kToolUsage[] = "usage: zcheck\n"
                          "  checks the base library's files, records, log and clocks in a temporary folder\n";

namespace
{
int g_Checks = 0;
std::string g_Folder;

void RemoveFolder()
{
    if (g_Folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_Folder, ec);
    g_Folder.clear();
}

// Stops at the first failed check.
void Check(bool ok, const char* what)
{
    ++g_Checks;
    if (ok)
        return;
    std::fprintf(stderr, "zcheck: FAILED: %s\n", what);
    RemoveFolder();
    std::exit(1);
}

std::string Narrow(const Z_String& s)
{
    const char* text = s.GetNarrow();
    return text ? text : "";
}

// A game path (backslashes) of a file in the temporary folder.
Z_String GamePath(const char* relative)
{
    std::string path = g_Folder + "\\" + relative;
    return Z_String(path.c_str());
}

void CheckFilesAndRecords()
{
    std::vector<Z_String> texts;
    texts.emplace_back();                       // never assigned: five zero bytes
    texts.emplace_back("");                     // only the terminator
    texts.emplace_back("ab");
    texts.emplace_back(u"Caf\u00e9 \u20ac 100"); // beyond ASCII
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "0123456789";
    texts.emplace_back(longText.c_str());

    Z_BitArray bits;
    bits.Create(40);
    bits.Set(0);
    bits.Set(33);

    const uint32_t magic = 0x5A434B31u;
    {
        Z_File file;
        Check(file.OpenWrite(GamePath("Saves\\Deep\\Check.dat")), "open a file for writing, creating its folders");
        Check(file.Write(&magic, sizeof magic, 1), "write the file's magic");
        for (const Z_String& t : texts)
            Check(t.Save(file), "write a string record");
        Check(bits.Save(file), "write a bit-array record");
        Check(file.Close(), "close the written file");
    }

    // Size: magic, records (5 + 2 x stored length each), bit array (4 words).
    uint32_t expected = 4 + 16;
    for (const Z_String& t : texts)
        expected += 5 + 2 * t.GetStoredLength();
    uint32_t size = 0;
    Check(Z_FileExists(GamePath("Saves\\Deep\\Check.dat")), "the written file exists");
    Check(Z_GetFileSize(GamePath("Saves\\Deep\\Check.dat"), size) && size == expected,
          "the written file has the size of its records");

    // Read back from disk, naming the path in another case.
    for (int pass = 0; pass < 2; ++pass)
    {
        Z_File file;
        if (pass == 0)
            Check(file.OpenRead(GamePath("saves\\DEEP\\check.DAT")), "open the file for reading in any letter case");
        else
            Check(file.OpenMemory(GamePath("Saves\\Deep\\Check.dat")), "read the whole file into memory");
        uint32_t readMagic = 0;
        Check(file.Read(&readMagic, sizeof readMagic, 1) && readMagic == magic, "read the magic back");
        for (const Z_String& t : texts)
        {
            Z_String back("stale");
            Check(back.Load(file), "read a string record back");
            Check(back.GetStoredLength() == t.GetStoredLength() && back.Compare(t) == 0,
                  "a string record round-trips unchanged");
        }
        Z_BitArray backBits;
        Check(backBits.Load(file), "read the bit-array record back");
        Check(backBits.GetBitCount() == 40 && backBits.GetSetCount() == 2 && backBits.IsSet(0) &&
                  backBits.IsSet(33) && !backBits.IsSet(1),
              "the bit array round-trips unchanged");
        uint8_t extra = 0;
        Check(!file.Read(&extra, 1, 1), "a read past the end fails");
    }

    // An 8-bit record, as older files hold them.
    const uint8_t narrow[] = {1, 3, 0, 0, 0, 'a', 'b', 0};
    Z_File block;
    Check(block.OpenBlock(narrow, sizeof narrow), "open a memory block");
    Z_String ab;
    Check(ab.Load(block) && Narrow(ab) == "ab" && ab.GetStoredLength() == 3, "an 8-bit string record reads as text");

    // A record that claims more characters than the file holds is refused.
    const uint8_t cut[] = {0, 9, 0, 0, 0, 'a', 0};
    Check(block.OpenBlock(cut, sizeof cut), "open a memory block");
    Z_String refused;
    Check(!refused.Load(block), "a truncated string record is refused");
}

void CheckLog()
{
    const Z_String path = GamePath("Logs\\zcheck.log");
    Z_LogHandle log = Z_LogOpen(path, -1, false, false);
    Check(log != 0, "open a log file");
    Z_LogWrite(log, Z_String("first line"), 0, Z_String(__FILE__), Z_String("1"));
    Z_LogWrite(log, Z_String("a\r\nb"), 0, Z_String(__FILE__), Z_String("2"));
    Z_LogClose(log);

    Z_String date;
    Z_GetCurrentDateText(date, 1);
    // The program's path as the system writes it.
    const std::string exe = Plat_GetExecutablePath();

    std::vector<char> bytes(64 * 1024);
    const uint32_t size = Z_LoadFile(path, bytes.data(), uint32_t(bytes.size()));
    Check(size > 0, "read the log file back");
    const std::string text(bytes.data(), size);
    const std::string expected = Narrow(date) + "\r\n" + exe + "\r\nfirst line\r\na  b\r\n";
    // The date line may have turned over at midnight between writing and reading.
    const size_t firstLineEnd = text.find("\r\n");
    Check(firstLineEnd != std::string::npos && text.substr(firstLineEnd) == expected.substr(expected.find("\r\n")),
          "the log holds its header and both lines, each ending in CR LF");
}

void CheckClocks()
{
    Z_Timer timer;
    uint64_t last = timer.GetTime();
    bool forward = true;
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t now = timer.GetTime();
        forward = forward && now >= last;
        last = now;
    }
    Check(forward, "the timer never runs backwards");
    const uint32_t a = Z_GetTickCount();
    const uint32_t b = Z_GetTickCount();
    Check(Z_TickDiff(a, b) < 60000, "two tick counts in a row are close together");
    Check(Z_TickDiff(0xFFFFFFF0u, 0x10u) == 0x1Fu, "tick differences span the 32-bit wrap");
}

void PrintClock()
{
    int32_t dateFormat = Z_GetLocaleDateFormat();
    if (dateFormat == 0)
        dateFormat = 9;
    Z_String longDate, shortDate, time;
    Z_GetCurrentDateText(longDate, 1);
    Z_GetCurrentDateText(shortDate, dateFormat);
    Z_GetCurrentTimeText(time, Z_Uses24HourClock() ? 5 : 2);
    std::printf("tick count: %u\n", Z_GetTickCount());
    std::printf("date: %s (%s)\n", Narrow(longDate).c_str(), Narrow(shortDate).c_str());
    std::printf("time: %s\n", Narrow(time).c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (argc > 1)
        return ToolBadCommandLine("zcheck", std::string("takes no arguments, not '") + argv[1] + "'", kToolUsage);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zcheck.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
    {
        std::fprintf(stderr, "zcheck: FAILED: cannot make a temporary folder under %s\n", tmp ? tmp : "/tmp");
        return 1;
    }
    g_Folder = buffer.data();

    CheckFilesAndRecords();
    CheckLog();
    CheckClocks();
    PrintClock();

    RemoveFolder();
    std::printf("zcheck: all %d checks passed\n", g_Checks);
    return 0;
}
