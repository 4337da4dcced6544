// The script state written to a file and read back in a fresh process gives
// the same later event turns.
#include "ScriptHostFixture.h"
#include "Game/NamedObjects.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

extern char** environ;

namespace {

using ScriptStateProcessTest = ScriptHostFixture;

constexpr uint32_t kSaveTurn = 6;
constexpr uint32_t kLaterTurns = 20;

// "turn: log entries" for each of the later turns.
std::string RunLaterTurns(const std::function<void()>& turn, uint32_t firstTurn)
{
    std::ostringstream out;
    for (uint32_t t = 0; t < kLaterTurns; ++t) {
        turn();
        BattleScriptInterface* s = nullptr;
        BattleScriptManager::GetInterfaceByIndex(0, s);
        out << firstTurn + t + 1 << ":";
        for (uint32_t i = 0; s != nullptr && i < s->GetScriptGlobal(TEST_GLOBAL_LOG_COUNT); ++i)
            out << " " << std::hex << s->GetScriptGlobal(TEST_GLOBAL_LOG + i) << std::dec;
        out << " p" << BattleScriptScheduler::GetPendingCount() << "\n";
    }
    return out.str();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class ScriptStateChild : public ScriptHostFixture
{
public:
    void TestBody() override {}
    void Advance() { Turn(); }
    using ScriptHostFixture::SetUp;
    using ScriptHostFixture::TearDown;
    uint32_t& TurnCount() { return m_Turn; }
};

TEST(ScriptStateChildTest, ReadsTheSavedStateAndRunsOn)
{
    const char* state = std::getenv("OT_SCRIPT_STATE_FILE");
    const char* output = std::getenv("OT_SCRIPT_STATE_OUTPUT");
    if (state == nullptr || output == nullptr)
        GTEST_SKIP() << "runs as the fresh process of the state test";
    ScriptStateChild child;
    child.SetUp();
    // The game clock stands where it stood at the save.
    for (uint32_t t = 0; t < kSaveTurn; ++t) {
        gGameClock.Tick(t * 100, 100);
        ++child.TurnCount();
    }
    Z_File in;
    ASSERT_TRUE(in.OpenMemory(Z_String(state)));
    ResetMarkerCounter();
    ASSERT_EQ(BattleScriptManager::LoadScripts(in), 1);
    std::ofstream(output) << RunLaterTurns([&child] { child.Advance(); }, kSaveTurn);
    child.TearDown();
}

TEST_F(ScriptStateProcessTest, StateReadInAFreshProcessGivesTheSameLaterEventTurns)
{
    ASSERT_NE(Load(TEST_SCENARIO_SAVE), 0u);
    NamedObjects::Add(Z_String("Gate"), 0x4007);
    BattleScriptManager::AddMapWaypoint(Z_String("Ford"), 10.0f, 20.0f, 1.0f);
    const float eye[3] = {1, 2, 3}, target[3] = {4, 5, 6};
    BattleScriptManager::AddCameraWaypoint(Z_String("Overlook"), eye, target);
    BattleScriptManager::SetCampaignGlobal(7, 77);
    // Timer 1 fires at turn 3 and waits 1 s; timers 2 and 3 fire at turn 5
    // and are queued behind it.
    for (uint32_t t = 0; t < kSaveTurn; ++t)
        Turn();
    ASSERT_EQ(BattleScriptScheduler::GetPendingCount(), 2u);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ot_script_state_" + std::to_string(getpid()) + ".bin")).string();
    const std::string output = path + ".out";
    {
        Z_File out;
        ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
        ResetMarkerCounter();
        EXPECT_EQ(BattleScriptManager::SaveScripts(out), 0);  // refused while the event call waits
        ASSERT_EQ(BattleScriptManager::FinishSuspendedScripts(), 1);
        ASSERT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 0);
        ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
        ResetMarkerCounter();
        ASSERT_EQ(BattleScriptManager::SaveScripts(out), 1);
    }
    const std::string here = RunLaterTurns([this] { Turn(); }, kSaveTurn);
    // The queued calls and timer 4 (turn 19) come after the save.
    EXPECT_NE(here.find("7: 20001 80000001 40000000 20002 p1"), std::string::npos) << here;
    EXPECT_NE(here.find("19: 20001 80000001 40000000 20002 20003 20004 p0"), std::string::npos) << here;

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=ScriptStateChildTest.ReadsTheSavedStateAndRunsOn";
    std::vector<std::string> env = {"OT_SCRIPT_STATE_FILE=" + path, "OT_SCRIPT_STATE_OUTPUT=" + output};
    // The child runs the one test its filter names: a shard of this program
    // (the sanitizer build runs it in shards) must not pass its shard on.
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "GTEST_SHARD_", 12) != 0 && strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self, arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(output), here);
    std::filesystem::remove(path);
    std::filesystem::remove(output);
}
