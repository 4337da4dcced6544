/*
 * Runs the text log against real files in a fresh temporary directory and compares the written
 * bytes with the expected text. The fixture sets the time zone to UTC and installs a fake clock,
 * so the header's date and the time prefixes are predictable. Tests open logs under that
 * directory, write, close, then read the files back; closing comes first so that the whole text is
 * there to compare. The expected text starts with a two-line header holding the date and the
 * program's path.
 */
#include "z_standard/Z_Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/PlatFile.h"
#include "Platform/PlatTime.h"
#include "z_standard/Z_File.h"

namespace {

// 2002-03-04 09:05:07.042 UTC, a Monday.
const int64_t kMorning = 1015232707042ll;

class ZLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone must be set before any local time is worked out: kMorning is 09:05:07.042 only
        // in UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        PlatTime_InstallFakeClock(0, kMorning);
        // mkdtemp replaces the X's in place, so it needs a writable array and not a string
        // literal.
        char templ[] = "/tmp/z_log_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root_ = templ;
        Z_HostPathToText(root_, rootText_);
    }
    void TearDown() override {
        PlatTime_RemoveFakeClock();
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Gives the log a backslash path built on the converted root, while Get opens the same file by
    // its host path with a slash.
    Z_String Path(const char* name) { return rootText_ + "\\" + name; }
    std::string Get(const std::string& rel) {
        std::ifstream in(root_ + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Header() {
        // The program's path as the system gives it: slashes, no backslashes.
        const std::string exe = Plat_GetExecutablePath();
        EXPECT_EQ(exe.find('\\'), std::string::npos) << exe;
        EXPECT_EQ(exe.rfind('/', 0), 0u) << exe;
        return "Monday, March 4, 2002\r\n" + exe + "\r\n";
    }
    std::string root_;
    Z_String rootText_;
};

TEST_F(ZLogTest, LinesAreWrittenWithTheHeaderAndCrLf) {
    Z_LogHandle log = Z_LogOpen(Path("plain.txt"), -1, false, false);
    ASSERT_NE(log, 0u);
    // Carriage return and line feed each become one space, so this gives "a  b" with two spaces
    // and one call stays one line.
    Z_LogWrite(log, Z_String("a\r\nb"), 0, Z_String("x.cpp"), Z_String("1"));
    Z_LogWrite(log, Z_String("caf\xE9"), 7, Z_String("x.cpp"), Z_String("2"));
    Z_LogClose(log);
    EXPECT_EQ(Get("plain.txt"), Header() + "a  b\r\ncaf\xE9\r\n");
}

TEST_F(ZLogTest, TimePrefixAndSourceSuffix) {
    Z_LogHandle log = Z_LogOpen(Path("decorated.txt"), -1, true, true);
    ASSERT_NE(log, 0u);
    // Only the part after the last backslash, Pumper.cpp, is expected in the suffix.
    Z_LogWrite(log, Z_String("hello"), 0, Z_String("C:\\src\\Net\\Pumper.cpp"), Z_String("120"));
    // Four hours and 2 ms take the clock from 9:05:07.042 to 13:05:07.044.
    PlatTime_FakeAdvance(3600 * 1000 * 4 + 2);
    // The expected text finds this line's number as __LINE__ - 3, so no line may be added or
    // removed between here and that expression.
    Z_LOG(log, 1, "via the macro");
    Z_LogClose(log);
    std::string expected = Header() + "[9:05:07.042] hello (Pumper.cpp, 120)\r\n" +
                           "[13:05:07.044] via the macro (Z_LogTests.cpp, " + std::to_string(__LINE__ - 3) + ")\r\n";
    EXPECT_EQ(Get("decorated.txt"), expected);
}

TEST_F(ZLogTest, TheLevelFilter) {
    Z_LogHandle two = Z_LogOpen(Path("two.txt"), 2, false, false);
    Z_LogHandle all = Z_LogOpen(Path("all.txt"), -1, false, false);
    ASSERT_NE(two, 0u);
    ASSERT_NE(all, 0u);
    // A limit of 2 lets through levels up to and including 2, negative ones too, so 3 and 1000 are
    // dropped; a limit of -1 lets everything through.
    for (int32_t level : {2, 1, -5, 3, 1000, INT32_MIN}) {
        Z_String text;
        text.AssignInt(level);
        Z_LogWrite(two, text, level, Z_String(), Z_String());
        Z_LogWrite(all, text, level, Z_String(), Z_String());
    }
    Z_LogClose(two);
    Z_LogClose(all);
    EXPECT_EQ(Get("two.txt"), Header() + "2\r\n1\r\n-5\r\n-2147483648\r\n");
    EXPECT_EQ(Get("all.txt"), Header() + "2\r\n1\r\n-5\r\n3\r\n1000\r\n-2147483648\r\n");
}

TEST_F(ZLogTest, APathInUseCannotBeOpenedTwice) {
    Z_LogHandle first = Z_LogOpen(Path("net.txt"), -1, false, false);
    ASSERT_NE(first, 0u);
    Z_LogWrite(first, Z_String("one"), 0, Z_String(), Z_String());
    // The name differs only in case and still counts as the same path. The refused open must leave
    // the first log's file and handle working.
    EXPECT_EQ(Z_LogOpen(Path("NET.TXT"), -1, false, false), 0u);
    Z_LogWrite(first, Z_String("two"), 0, Z_String(), Z_String());
    Z_LogClose(first);
    EXPECT_EQ(Get("net.txt"), Header() + "one\r\ntwo\r\n");

    EXPECT_EQ(Z_LogOpen(Path("missing\\..\\..\\"), -1, false, false), 0u);
    EXPECT_EQ(Z_LogOpen(Z_String(), -1, false, false), 0u);
}

TEST_F(ZLogTest, ClosedAndUnknownHandlesDoNothing) {
    Z_LogHandle first = Z_LogOpen(Path("first.txt"), -1, false, false);
    ASSERT_NE(first, 0u);
    Z_LogClose(first);
    // A second close of the same handle must have no effect.
    Z_LogClose(first);
    Z_LogHandle second = Z_LogOpen(Path("second.txt"), -1, false, false);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The stale handle does not reach the log opened after it.
    Z_LogWrite(first, Z_String("stale"), 0, Z_String(), Z_String());
    Z_LogClose(first);
    Z_LogWrite(second, Z_String("fresh"), 0, Z_String(), Z_String());
    Z_LogWrite(0, Z_String("none"), 0, Z_String(), Z_String());
    Z_LogWrite(second + 1000, Z_String("none"), 0, Z_String(), Z_String());
    Z_LogClose(second);
    EXPECT_EQ(Get("first.txt"), Header());
    EXPECT_EQ(Get("second.txt"), Header() + "fresh\r\n");
}

TEST_F(ZLogTest, LinesFromManyThreadsStayWhole) {
    Z_LogHandle log = Z_LogOpen(Path("threads.txt"), -1, false, true);
    ASSERT_NE(log, 0u);
    const int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([log, t] {
            Z_String text;
            for (int i = 0; i < kLines; ++i) {
                text.Format("thread %d line %d with some padding to make it longer", t, i);
                Z_LogWrite(log, text, 0, Z_String("w.cpp"), Z_String("9"));
            }
        });
    }
    for (std::thread& th : threads) th.join();
    Z_LogClose(log);

    std::string all = Get("threads.txt");
    // rfind with position 0 tests only whether the text starts with the header.
    ASSERT_EQ(all.rfind(Header(), 0), 0u);
    std::istringstream in(all.substr(Header().size()));
    std::string line;
    int count = 0;
    std::vector<int> next(kThreads, 0);
    while (std::getline(in, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        // Threads may interleave, but each thread's own lines must appear in the order it wrote
        // them; next[t] is the number expected from thread t.
        EXPECT_EQ(i, next[t]++);
        // getline removes the line feed but keeps the carriage return, so the suffix is 12
        // characters long with it.
        EXPECT_EQ(line.substr(line.size() - 12), " (w.cpp, 9)\r") << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
