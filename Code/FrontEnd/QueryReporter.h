// The reporting of a hosted game to the public server list: the one query
// responder of the program, started for a hosted Internet game, stepped every
// frame, stopped when the game starts or the session closes. State-change
// notices reach the list server at most once every 30 s; a notice asked for
// sooner waits for the next frame step after that.
#pragma once

#include <cstdint>
#include <string>

#include "FrontEnd/QueryResponder.h"

class QueryReporter
{
public:
    static bool IsActive();
    // Starts the responder with the set name, key, base port and callbacks.
    static void Start();
    // The game's state changed (players, settings): the list learns it.
    static void NotifyStateChanged();
    // The responder's result of the shut-down (0).
    static int Stop();
    // Per frame: the responder's step and a pending notice.
    static void Think();
    // Kind 0 basic, 1 info, 2 rules, 3 players; other kinds are ignored.
    static void SetCallback(int kind, QueryReplyCallback callback);
    static void SetGameName(const std::string& name);
    static void SetGameKey(const std::string& key);
    static void SetQueryPort(int port);
    // The running responder (null when stopped).
    static QueryResponder* GetResponder();
    // How often the state was reported changed (tests).
    static uint32_t GetNotifyCount();
};

// Starts the reporting of a hosted game: the game name, the game key of the
// settings, the base query port and the four reply callbacks below; nothing
// when the settings name no list server.
void StartQueryReporting();

// The replies of the hosted game, from the game set-up.
void ReportBasic(char* buffer, int size, int user);
void ReportInfo(char* buffer, int size, int user);
void ReportRules(char* buffer, int size, int user);
void ReportPlayers(char* buffer, int size, int user);
