// The command-line reader.
#include "Shell/CommandLine.h"

#include <string>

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

int CommandLine::GetSwitchWithPrefix(const Z_String& prefix, const Z_String& name, Z_String& out) const
{
    const Z_String key = prefix + name;
    const int32_t at = m_Text.Find(key);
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
