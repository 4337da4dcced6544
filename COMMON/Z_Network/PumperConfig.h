// The transport's creation record and the small records it shares with its
// connections and its owner: gather lists, connection identities and events.
#pragma once

#include <cstdint>

#include "z_standard/Z_Log.h"

// A reliable message may be split into at most this many packets of
// maxMessage bytes; it is also the most a receiver puts together.
constexpr uint32_t PUMPER_MAX_FRAGMENTS = 16;
// Header sizes on the wire.
constexpr uint32_t PUMPER_RELIABLE_HEADER = 9;
constexpr uint32_t PUMPER_UNRELIABLE_HEADER = 7;
constexpr uint32_t PUMPER_DIRECT_HEADER = 3;
// The most a connection waits for a disconnect to be acknowledged.
constexpr uint32_t PUMPER_LINGER_LIMIT = 60000;
// Connection requests accepted but not yet confirmed, at most, at one time.
constexpr uint32_t PUMPER_MAX_HALF_OPEN = 4;

struct PumperConfig
{
    uint32_t maxMessage = 256;
    uint32_t maxConnections = 8;
    uint32_t receivesPosted = 4;
    uint32_t ioRecords = 64;
    uint32_t acceptConnections = 1;
    uint32_t allowSameAddress = 1;
    uint32_t requiredPort = 0;
    Z_LogHandle log = 0;
    uint32_t handshakeTimeout = 10000;
    uint32_t handshakeResend = 2000;
    uint32_t disconnectHeadStart = 2000;
    uint32_t sendBlocks = 64;
    uint32_t sendLimit = 48;
    uint32_t receiveLimit = 48;
    uint32_t initialRtt = 250;
    uint32_t rttWeight = 8;
    uint32_t maxRetransmit = 5000;
    uint32_t minAckDelay = 0;
    uint32_t socketMode = 0;
    uint32_t port = 0;
    uint32_t overlappedOps = 64;
    uint32_t pendingWrites = 16;
    uint32_t pendingReads = 48;

    bool IsValid() const
    {
        return maxMessage != 0 && maxMessage <= 0xFFF6u && maxConnections != 0 && maxConnections <= 65535 &&
               receivesPosted != 0 && receivesPosted < ioRecords && ioRecords != 0 && handshakeTimeout != 0 &&
               handshakeResend != 0 && disconnectHeadStart != 0 && sendBlocks != 0 && sendLimit != 0 &&
               receiveLimit != 0 && receiveLimit <= 0x7FFF && socketMode < 4;
    }
};

// One piece of a gather list.
struct PumperSegment
{
    uint32_t length = 0;
    const void* data = nullptr;
    PumperSegment* next = nullptr;
};

// A message as a gather list.
struct PumperChain
{
    uint32_t total = 0;
    PumperSegment* first = nullptr;
    PumperSegment* last = nullptr;
};

// Low 16 bits: the slot index; high 16 bits: the slot's generation.
typedef uint32_t PumperConnId;
constexpr PumperConnId PUMPER_NO_ID = 0xFFFFFFFFu;

// The identity of one end of a connection.
struct PumperIds
{
    uint32_t id = 0;
    uint32_t serial = 0;
    uint32_t key = 0;
    uint32_t firstSequence = 0;
    uint32_t maxMessage = 0;
};

enum : uint32_t {
    PUMPER_EVENT_CONNECTED = 0,
    PUMPER_EVENT_DISCONNECTED = 1,
    PUMPER_EVENT_RECEIVED = 2,
    PUMPER_EVENT_DIRECT = 3,
};

// Disconnect reasons: 0..4 the rejection reasons.
enum : uint32_t {
    PUMPER_REJECT_NO_SLOT = 0,
    PUMPER_REJECT_NOT_ACCEPTING = 1,
    PUMPER_REJECT_SAME_ADDRESS = 2,
    PUMPER_REJECT_UNKNOWN_KIND = 3,
    PUMPER_REJECT_WRONG_PORT = 4,
    PUMPER_REASON_LOCAL_ABORT = 5,
    PUMPER_REASON_PEER_ABORT = 6,
    PUMPER_REASON_LOCAL_CLOSE = 7,
    PUMPER_REASON_PEER_NOTICE = 8,
    PUMPER_REASON_HANDSHAKE_TIMEOUT = 9,
};

struct PumperEvent
{
    uint32_t kind = 0;
    uint32_t connection = 0;
    uint32_t data = 0;
    uint32_t value = 0;
};

typedef void (*PumperCallback)(const PumperEvent& event, void* user);
