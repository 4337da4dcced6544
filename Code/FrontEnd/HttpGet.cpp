/*
 * Runs one HTTP GET at a time as a small state machine that its owner advances. Start resolves the
 * host, opens the socket and builds the request; each Step then checks the time-out, waits for the
 * connection, sends, and later gathers the answer. Every outcome within Step goes through Finish.
 * The open socket doubles as the running flag, and Cancel ends a request silently.
 */
#include "FrontEnd/HttpGet.h"

#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"

bool HttpGet::Start(const std::string& host, uint16_t port, const std::string& path, HttpGetCallback callback,
                    void* user)
{
    // An earlier request is dropped without its callback, even when this Start then fails.
    Cancel();
    uint8_t ip[4];
    if (!PlatSocket_ResolveIPv4(host.c_str(), ip))
        return false;
    m_Socket = PlatTcp_Connect(ip, port);
    if (m_Socket == PLAT_INVALID_SOCKET)
        return false;
    m_Connected = false;
    m_Request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    m_Answer.clear();
    m_Started = PlatTime_GetTickCount();
    m_Callback = callback;
    m_User = user;
    return true;
}

void HttpGet::Cancel()
{
    if (m_Socket != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_Socket);
    m_Socket = PLAT_INVALID_SOCKET;
    m_Callback = nullptr;
}

void HttpGet::Finish(int result, const std::string& body)
{
    const HttpGetCallback callback = m_Callback;
    void* user = m_User;
    // Cancel clears the callback, hence the copies above. With the old socket already closed, the
    // callback may call Start again on this object.
    Cancel();
    if (callback)
        callback(result, body, user);
}

void HttpGet::Step()
{
    if (m_Socket == PLAT_INVALID_SOCKET)
        return;
    if (PlatTime_GetTickCount() - m_Started > TIMEOUT_MS) {
        Finish(1, std::string());
        return;
    }
    if (!m_Connected) {
        const int state = PlatTcp_ConnectState(m_Socket);
        if (state < 0)
            Finish(1, std::string());
        if (state <= 0)
            return;
        m_Connected = true;
    }
    if (!m_Request.empty()) {
        const int sent = PlatTcp_Send(m_Socket, m_Request.data(), m_Request.size());
        if (sent < 0) {
            Finish(1, std::string());
            return;
        }
        // A send may take only part of the request; the rest goes in later Steps, and receiving
        // waits until nothing is left.
        m_Request.erase(0, static_cast<size_t>(sent));
        return;
    }
    for (int round = 0; round < 8; ++round) {
        char buffer[2048];
        const int got = PlatTcp_Recv(m_Socket, buffer, sizeof buffer);
        if (got < 0) {
            if (PlatSocket_GetLastError() != PLAT_WSAEWOULDBLOCK)
                Finish(1, std::string());
            return;
        }
        // The end of the stream marks the end of the answer; no length header is read.
        if (got == 0) {
            std::string body;
            const bool ok = ParseAnswer(m_Answer, body);
            Finish(ok ? 0 : 1, body);
            return;
        }
        if (m_Answer.size() + static_cast<size_t>(got) > MAX_ANSWER) {
            Finish(1, std::string());
            return;
        }
        m_Answer.append(buffer, static_cast<size_t>(got));
    }
}

bool HttpGet::ParseAnswer(const std::string& answer, std::string& body)
{
    body.clear();
    const size_t lineEnd = answer.find("\r\n");
    const size_t headEnd = answer.find("\r\n\r\n");
    if (lineEnd == std::string::npos || headEnd == std::string::npos || answer.compare(0, 5, "HTTP/") != 0)
        return false;
    // In "HTTP/1.0 200 OK" the first space is at index 8, so the compared code starts at 9.
    const size_t space = answer.find(' ');
    if (space == std::string::npos || space > lineEnd || answer.compare(space + 1, 3, "200") != 0)
        return false;
    body = answer.substr(headEnd + 4);
    return true;
}
