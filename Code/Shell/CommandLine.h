// The command-line reader: the whole command line of the process (program name
// included) and the look-up of switches written as "-name value", "+name value"
// or "/name value".
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class CommandLine
{
public:
    // Sets the text from the process command line (see SetProcessCommandLine).
    // Returns 1.
    int Read();
    // Read, then the text in lower case. Returns 1.
    int Load();
    // Sets the text directly (tests, tools).
    void Set(const Z_String& text) { m_Text = text; }
    const Z_String& GetText() const { return m_Text; }

    // 1 and the switch's value when the prefix followed by the name occurs
    // in the text after the program name, its first word (the string class's
    // case rule applies): the value
    // is the text after the first such occurrence up to the next occurrence
    // of the prefix alone, without leading and trailing blanks and then
    // without leading and trailing double quotes. 0 and `out` unchanged
    // otherwise.
    int GetSwitchWithPrefix(const Z_String& prefix, const Z_String& name, Z_String& out) const;
    // GetSwitchWithPrefix with "-", "+" and "/" in this order; the first
    // success answers.
    int GetSwitch(const Z_String& name, Z_String& out) const;

    // The process command line, built by the program's entry from its
    // arguments: arguments joined with single blanks, each one that holds a
    // blank or a tab (or is empty) wrapped in double quotes.
    static void SetProcessCommandLine(int argc, const char* const* argv);
    static void SetProcessCommandLine(const Z_String& text);
    static const Z_String& GetProcessCommandLine();
    static void JoinArguments(int argc, const char* const* argv, Z_String& out);

private:
    int32_t ArgumentsStart() const;

    Z_String m_Text;
};

// The shell's one command line.
extern CommandLine gCommandLine;

// Set by a command-line host or join: the front end goes straight to the
// network game, and the multiplayer set-up takes its default map.
extern int32_t gLaunchedFromCommandLine;
extern int32_t gUseDefaultMap;

// Longest level name taken from the command line.
constexpr uint32_t COMMAND_LINE_MAP_NAME_MAX = 63;
// The UDP port of a hosted game, and of a join that names none.
constexpr uint16_t DEFAULT_GAME_PORT = 7175;

// Loads the command line and applies its switches: "map" (the level to
// start), "Name" (the lobby's player name), "Room" (the name of a hosted
// game), "Port" (the game's UDP port: hosted games listen there, joins by
// address go there), "Host", or "Connect" (a direct network game). Also
// allows the player to skip cinematics and has the level's own objects
// placed. Returns 1.
int ParseCommandLine();
// True when the text can name a level: not empty, at most
// COMMAND_LINE_MAP_NAME_MAX characters, no folder separators, colons, ".."
// or control characters.
bool IsBareFileName(const Z_String& name);
