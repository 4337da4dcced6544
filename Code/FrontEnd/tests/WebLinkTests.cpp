// Web links and the version check: the opener gets the address as its one
// argument (recorded by a stand-in opener), only http and https addresses
// open, and a version service answer naming a newer version offers it and
// opens the download page.
#include "support/ScreenScratchFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FrontEnd/HttpGet.h"
#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/PatchCheck.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/WebLink.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"
#include "Game/GlobalObjects.h"

namespace {

// An opener that writes each argument on a line of its record file.
class RecordedOpener
{
public:
    RecordedOpener()
    {
        // The process id keeps test programs that run at the same time from sharing a script or a
        // record.
        const std::string base = "/tmp/ot-opener-" + std::to_string(getpid());
        m_Script = base + ".sh";
        m_Record = base + ".txt";
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // anything can run it. One line per argument makes a split or shell-expanded address show
        // up as a different record.
        std::ofstream(m_Script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_Record
                                << "'\n";
        chmod(m_Script.c_str(), 0700);
        // A record left behind by an earlier process with the same id would otherwise pass for
        // this test's.
        unlink(m_Record.c_str());
        WebLink::SetOpener(m_Script);
    }
    ~RecordedOpener()
    {
        WebLink::SetOpener("");
        unlink(m_Script.c_str());
        unlink(m_Record.c_str());
    }
    std::string Recorded() const
    {
        // The record is written by another process, so it is read only after the reaping; sooner,
        // it could be absent or half written. A record that was never made reads as an empty
        // string.
        WebLink::ReapChildren(true);
        std::ifstream in(m_Record);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string m_Script;
    std::string m_Record;
};

}  // namespace

TEST(WebLinkTest, AddressReachesTheOpenerAsOneArgument)
{
    RecordedOpener opener;
    // The characters &, ;, $( ) and the backquotes all mean something to a shell, so the exact
    // match below holds only if no shell interprets the address on its way.
    EXPECT_EQ(GotoURL("https://example.invalid/a?b=1&c=$(id);d`id`", 5), 1);
    EXPECT_EQ(opener.Recorded(), "https://example.invalid/a?b=1&c=$(id);d`id`\n");
}

TEST(WebLinkTest, OnlyHttpAddressesOfPrintableCharactersOpen)
{
    RecordedOpener opener;
    const struct
    {
        const char* address;
        int result;
    } cases[] = {
        {"http://a", 1}, {"HTTPS://a/b", 1}, {"file:///etc/passwd", 0}, {"-x", 0},
        {"http://", 0},  {"http://a b", 0},  {"http://a\nb", 0},        {"javascript:x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebLink::IsOpenable(c.address) ? 1 : 0, c.result) << c.address;
    EXPECT_EQ(GotoURL(nullptr, 5), 0);
    // The prefix adds seven characters to MAX_ADDRESS letters, so the address is too long whatever
    // the limit is.
    EXPECT_EQ(GotoURL(("http://" + std::string(WebLink::MAX_ADDRESS, 'a')).c_str(), 5), 0);
    // A good address still gives 0 when the opener cannot be started, so the result covers more
    // than the address check. This comes last because it replaces the recording script.
    WebLink::SetOpener("/nonexistent/opener");
    EXPECT_EQ(GotoURL("http://a", 5), 0);
}

namespace {

// The numbers start at values that no case below expects (-1, -1 and 1), so a field the callback
// never set cannot pass by chance.
struct Delivered
{
    int calls = 0;
    int newer = -1;
    int lockout = -1;
    std::string name;
    uint32_t fileId = 1;
    std::string url;
};
// The callback is a plain function, so what it receives reaches the test through this shared
// object, which has to be reset before each delivery.
Delivered sDelivered;

void Record(int newer, int lockout, const std::string& name, uint32_t fileId, const std::string& url, int)
{
    // Counted, not flagged, so that a second delivery of the same answer fails the test too.
    ++sDelivered.calls;
    sDelivered.newer = newer;
    sDelivered.lockout = lockout;
    sDelivered.name = name;
    sDelivered.fileId = fileId;
    sDelivered.url = url;
}

}  // namespace

TEST(PatchCheckTest, AnswersAreReadAsTheServiceSaysThem)
{
    const struct
    {
        // Non-zero marks a failed request: the last case's body names a newer version, yet nothing
        // is taken from it.
        int result;
        const char* body;
        // Keys absent from the answer read as 0 or empty. With newver 0 the name is dropped as
        // well, although the third body gives 1.00.
        int newer, lockout;
        const char* name;
        uint32_t fileId;
        const char* url;
    } cases[] = {
        {0, "\\newver\\1\\newvername\\1.00\\lockout\\1\\fpfileid\\42\\dlurl\\http://h/p", 1, 1, "1.00", 42,
         "http://h/p"},
        {0, "\\newver\\1\\newvername\\1.00", 1, 0, "1.00", 0, ""},
        {0, "\\newver\\0\\newvername\\1.00", 0, 0, "", 0, ""},
        {0, "nothing", 0, 0, "", 0, ""},
        {1, "\\newver\\1", 0, 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        sDelivered = Delivered();
        DeliverVersionAnswer(c.result, c.body, Record, 0);
        EXPECT_EQ(sDelivered.calls, 1) << c.body;
        EXPECT_EQ(sDelivered.newer, c.newer) << c.body;
        EXPECT_EQ(sDelivered.lockout, c.lockout) << c.body;
        EXPECT_EQ(sDelivered.name, c.name) << c.body;
        EXPECT_EQ(sDelivered.fileId, c.fileId) << c.body;
        EXPECT_EQ(sDelivered.url, c.url) << c.body;
    }
    sDelivered = Delivered();
    // The address is 7 + 200 = 207 characters long and is delivered cut to 100.
    DeliverVersionAnswer(0, "\\newver\\1\\dlurl\\http://" + std::string(200, 'u'), Record, 0);
    EXPECT_EQ(sDelivered.url.size(), 100u);
    std::string body;
    // The body is what follows the blank line, and it counts only after a 200 status line: a 404
    // and a bare body are both refused.
    EXPECT_TRUE(HttpGet::ParseAnswer("HTTP/1.1 200 OK\r\nA: b\r\n\r\n\\newver\\1", body));
    EXPECT_EQ(body, "\\newver\\1");
    EXPECT_FALSE(HttpGet::ParseAnswer("HTTP/1.1 404 Not Found\r\n\r\n\\newver\\1", body));
    EXPECT_FALSE(HttpGet::ParseAnswer("\\newver\\1", body));
}

TEST(PatchCheckTest, NewerVersionFromTheServiceIsOfferedAndOpensTheDownloadPage)
{
    PlatFakeClockScope clock(1000);
    RecordedOpener opener;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    // Port 0 lets the system pick a free port, which is read back below for the settings.
    const PlatSocketHandle listen = PlatTcp_Listen(loopback, 0);
    ASSERT_NE(listen, PLAT_INVALID_SOCKET);
    InternetSettings settings;
    settings.versionServer = "127.0.0.1";
    settings.versionPort = PlatSocket_GetSockPort(listen);
    InternetSettings::Set(settings);

    ASSERT_EQ(
        CheckForNewVersion(PATCH_PRODUCT_ID, gVersionText.GetNarrow(), PATCH_DISTRIBUTION_ID, OnPatchCheckResult, 0, 0),
        1);
    PlatSocketHandle peer = PLAT_INVALID_SOCKET;
    std::string request;
    // One thread plays both ends, so each pass steps the check and then gives the service its
    // turn. The sleeps bound the wait: 4000 passes of 250 microseconds are at least one second.
    for (int i = 0; i < 4000 && !MessageBoxScreen::IsUp(); ++i) {
        StepPatchCheck();
        if (peer == PLAT_INVALID_SOCKET)
            peer = PlatTcp_Accept(listen, nullptr, nullptr);
        // The request may come in pieces and is gathered up to the blank line that ends its
        // headers. After that this branch is not entered again, so the answer goes out once and
        // the closed peer is not read.
        if (peer != PLAT_INVALID_SOCKET && request.find("\r\n\r\n") == std::string::npos) {
            char buffer[512];
            const int got = PlatTcp_Recv(peer, buffer, sizeof buffer);
            if (got > 0)
                request.append(buffer, static_cast<size_t>(got));
            if (request.find("\r\n\r\n") != std::string::npos) {
                const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                           "\\newver\\1\\newvername\\9.00\\fpfileid\\0\\dlurl\\http://127.0.0.1/update";
                PlatTcp_Send(peer, answer.data(), answer.size());
                // The answer has no Content-Length, so closing the connection is what marks the
                // end of its body.
                PlatSocket_Close(peer);
            }
        }
        usleep(250);
    }
    // Searching backwards from position 0 can match only at the start, so this checks the request
    // line and leaves the headers open.
    EXPECT_EQ(request.rfind("GET /motd/vercheck.asp?productid=10461&versionuniqueid=0.99&distid=0 HTTP/1.0\r\n", 0), 0u)
        << request;
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetKind(), 2);
    EXPECT_EQ(std::string(MessageBoxScreen::GetText().GetNarrow() ? MessageBoxScreen::GetText().GetNarrow() : ""),
              std::string(SettingsTexts::Text(340).GetNarrow() ? SettingsTexts::Text(340).GetNarrow() : ""));
    EXPECT_TRUE(GetPatchOffer().promptActive);
    // Button 0 accepts the offer; the test below declines with button 1.
    MessageBoxScreen::Press(0);
    EXPECT_FALSE(GetPatchOffer().promptActive);
    EXPECT_EQ(opener.Recorded(), "http://127.0.0.1/update\n");
    PlatSocket_Close(listen);
    // The settings are shared by the whole program, so later tests must not find them pointing at
    // the closed listener.
    InternetSettings::Set(InternetSettings());
}

class PatchOfferTest : public FrontEndTest
{};

TEST_F(PatchOfferTest, OwnVersionOrNoNewerVersionShowsNothingAndDecliningGoesToTheMainMenu)
{
    UseMainMenu();
    // The browser the check ran from.
    WriteScreen("Game_Browser", "version 2\nbutton id=1 w=0.2 h=0.05\n");
    Z_Screen* browser = static_cast<Z_Screen*>(FrontEndScreens::Load(SCREEN_GAME_BROWSER));
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(InterfaceManager::OpenScreen(browser), 1);
    // The offer is one shared object, so whatever an earlier test left in it is cleared first.
    GetPatchOffer() = PatchOffer();
    // Each of these two calls meets only half of the condition: the first is flagged newer but
    // names the running version, the second names another version but is not flagged.
    OnPatchCheckResult(1, 0, gVersionText.GetNarrow(), 0, "http://a", 0);
    OnPatchCheckResult(0, 0, "9.00", 0, "http://a", 0);
    EXPECT_FALSE(GetPatchOffer().pending);
    EXPECT_EQ(Top(), browser);
    OnPatchCheckResult(1, 0, "9.00", 0, "http://a", 0);
    EXPECT_TRUE(GetPatchOffer().pending);
    MessageBoxScreen::Press(1);
    EXPECT_FALSE(GetPatchOffer().promptActive);
    // Declined: the main menu alone, the browser gone.
    ASSERT_NE(MainMenuScreen(), nullptr);
    EXPECT_EQ(Top(), MainMenuScreen());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 1u);
}
