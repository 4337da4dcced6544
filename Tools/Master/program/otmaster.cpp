// otmaster: the list server of the game's Internet play, for a LAN party or
// the tests. Usage: otmaster --settings FILE
// The settings file holds a [Master] section (Address, ListPort,
// HeartbeatPort, HostTimeout in seconds) and a [Games] section of
// "name = key" lines. It prints one line per event and runs until it is
// ended by a signal.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tools/Master/MasterServer.h"

namespace {
volatile std::sig_atomic_t sStop = 0;
void OnSignal(int)
{
    sStop = 1;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string settings;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else {
            fprintf(stderr, "usage: otmaster --settings FILE\n");
            return 2;
        }
    }
    if (settings.empty()) {
        fprintf(stderr, "usage: otmaster --settings FILE\n");
        return 2;
    }
    MasterServerConfig config;
    std::string error;
    if (!config.Load(settings, error)) {
        fprintf(stderr, "otmaster: %s\n", error.c_str());
        return 1;
    }
    MasterServer server;
    if (!server.Start(config, error)) {
        fprintf(stderr, "otmaster: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    server.SetLog([](const std::string& line) {
        printf("%s\n", line.c_str());
        fflush(stdout);
    });
    printf("otmaster: list port %u heartbeat port %u\n", server.GetListPort(), server.GetHeartbeatPort());
    fflush(stdout);
    while (!sStop)
        server.Step(50);
    return 0;
}
