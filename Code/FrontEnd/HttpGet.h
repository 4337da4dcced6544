// A GET of an http address that never blocks the frame: Start opens the
// connection, Step (once per frame) sends the request and gathers the
// answer, and the callback is called once with 0 and the body of a 200
// answer, or with a non-zero result (no connection, a refused or cut answer,
// an answer over the size bound, or no answer within the time-out).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/PlatSocket.h"

typedef void (*HttpGetCallback)(int result, const std::string& body, void* user);

class HttpGet
{
public:
    static constexpr size_t MAX_ANSWER = 16384;
    static constexpr uint32_t TIMEOUT_MS = 10000;

    ~HttpGet() { Cancel(); }
    // host: a name or a dotted address; path: beginning with "/". False (and
    // no callback) when the host cannot be resolved or no socket is made.
    bool Start(const std::string& host, uint16_t port, const std::string& path, HttpGetCallback callback, void* user);
    void Step();
    bool IsRunning() const { return m_Socket != PLAT_INVALID_SOCKET; }
    void Cancel();
    // The body of an answer: the text after the head of a "200" status line;
    // false for any other answer.
    static bool ParseAnswer(const std::string& answer, std::string& body);

private:
    void Finish(int result, const std::string& body);

    PlatSocketHandle m_Socket = PLAT_INVALID_SOCKET;
    bool m_Connected = false;
    std::string m_Request;
    std::string m_Answer;
    uint32_t m_Started = 0;
    HttpGetCallback m_Callback = nullptr;
    void* m_User = nullptr;
};
