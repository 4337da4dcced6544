// The command-line reader.
#include "Shell/CommandLine.h"

#include <string>

#include "Game/GlobalObjects.h"
#include "Interface/PlayerProfileManager.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/Lobby.h"
#include "Game/GameSetup.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/NetGameManager.h"

CommandLine gCommandLine;

int32_t gLaunchedFromCommandLine = 0;
int32_t gUseDefaultMap = 0;

namespace {

Z_String& ProcessLine()
{
    static Z_String line;
    return line;
}

}  // namespace

int CommandLine::Read()
{
    m_Text = GetProcessCommandLine();
    return 1;
}

int CommandLine::Load()
{
    Read();
    m_Text.MakeLower();
    return 1;
}

// Where the arguments begin: after the program name, the text's first word
// (in double quotes when it holds a blank). The program's own path is never
// searched for switches: a folder named "web-hosting" is not "-host".
int32_t CommandLine::ArgumentsStart() const
{
    const int32_t n = static_cast<int32_t>(m_Text.GetLength());
    int32_t i = 0;
    if (n > 0 && m_Text[0] == u'"') {
        i = m_Text.Find(u'"', 1);
        return i < 0 ? n : i + 1;
    }
    while (i < n && m_Text[i] != u' ' && m_Text[i] != u'\t')
        ++i;
    return i;
}

int CommandLine::GetSwitchWithPrefix(const Z_String& prefix, const Z_String& name, Z_String& out) const
{
    const Z_String key = prefix + name;
    const int32_t from = ArgumentsStart();
    const int32_t at = from < static_cast<int32_t>(m_Text.GetLength()) ? m_Text.Find(key, from) : -1;
    if (at < 0)
        return 0;
    Z_String value = m_Text;
    value.RightFrom(at + static_cast<int32_t>(key.GetLength()));
    const int32_t next = value.Find(prefix);
    if (next == 0)
        value.Assign(u"");
    else if (next > 0)
        value.Left(next - 1);
    value.TrimLeft(Z_String(u" \t"));
    value.TrimRight(Z_String(u" \t"));
    value.TrimLeft(Z_String(u"\""));
    value.TrimRight(Z_String(u"\""));
    out = value;
    return 1;
}

int CommandLine::GetSwitch(const Z_String& name, Z_String& out) const
{
    static const char16_t* const kPrefixes[] = {u"-", u"+", u"/"};
    for (const char16_t* p : kPrefixes)
        if (GetSwitchWithPrefix(Z_String(p), name, out))
            return 1;
    return 0;
}

void CommandLine::JoinArguments(int argc, const char* const* argv, Z_String& out)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        // The program's path in the game's own path form: its folder names
        // must not look like "/name" switches.
        if (i == 0)
            for (char& ch : arg)
                if (ch == '/')
                    ch = '\\';
        if (i > 0)
            line += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    out.AssignUtf8(line.c_str());
}

void CommandLine::SetProcessCommandLine(int argc, const char* const* argv)
{
    JoinArguments(argc, argv, ProcessLine());
}

void CommandLine::SetProcessCommandLine(const Z_String& text)
{
    ProcessLine() = text;
}

const Z_String& CommandLine::GetProcessCommandLine()
{
    return ProcessLine();
}

bool IsBareFileName(const Z_String& name)
{
    const uint32_t n = name.GetLength();
    if (n == 0 || n > COMMAND_LINE_MAP_NAME_MAX)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = name[static_cast<int32_t>(i)];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':')
            return false;
        if (c == u'.' && i + 1 < n && name[static_cast<int32_t>(i + 1)] == u'.')
            return false;
    }
    return true;
}

int ParseCommandLine()
{
    gCommandLine.Load();
    Z_String value;

    // A level name from outside names a file in the levels folder only.
    if (gCommandLine.GetSwitch(Z_String(u"map"), value) && IsBareFileName(value))
        gGameSetup.m_MapName = value;

    BattleScriptInterface::EnableUserSkip();

    value.Empty();
    if (gCommandLine.GetSwitch(Z_String(u"Name"), value) && !value.IsEmpty())
        PlayerProfileManager::SetPlayerName(value);

    value.Empty();
    gCommandLine.GetSwitch(Z_String(u"Room"), value);
    gRoomName = value;

    // "Port": the game's UDP port, where a hosted game listens and where
    // joins by address go (the default when it is missing or does not fit
    // 16 bits).
    Z_String portText;
    gCommandLine.GetSwitch(Z_String(u"Port"), portText);
    int32_t port = portText.ToLong();
    if (port <= 0 || port > 0xFFFF)
        port = DEFAULT_GAME_PORT;
    gNetGameManager.SetHostPort(static_cast<uint16_t>(port));
    GameBrowser::SetGamePort(static_cast<uint16_t>(port));

    Z_String host, connect;
    const int hasHost = gCommandLine.GetSwitch(Z_String(u"Host"), host);
    const int hasConnect = gCommandLine.GetSwitch(Z_String(u"Connect"), connect);
    if (hasHost || hasConnect) {
        InterfaceManager::SetDirectLaunch(1);
        gLaunchedFromCommandLine = 1;
        gUseDefaultMap = 1;
        if (hasHost) {
            gGameSetup.GameType = 1;
        } else {
            gGameSetup.GameType = 2;
            if (connect.ToLong() != 0)
                gGameSetup.m_HostAddress.SetIP(2, connect, static_cast<uint16_t>(port));
        }
    }

    gGameSetup.m_PlaceLevelObjects = 1;
    return 1;
}
