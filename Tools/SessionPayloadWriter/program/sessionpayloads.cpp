// sessionpayloads: writes well-formed session payloads of every type, framed
// as the session fuzzers read them, and address texts and serialised
// addresses, as fuzzing seeds.
//   sessionpayloads <seed folder>   (the folder that holds Z_Network_* seeds)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/ToolArgs/ToolArgs.h"
#include "Z_Network/NetAddress.h"
#include "Z_Network/SessionPTP.h"

// Each payload is built in memory as a type byte followed by chained fields, then gets a two-byte
// record header giving its length and receiver, and goes to a file named after its table row.
// Connection payloads are also joined in table order into one long seed, and a file transfer
// exists only as a joined seed, so that later records meet what earlier ones left behind. Address
// seeds go to a third folder with no record header. Failed writes are gathered in one flag, which
// decides the exit code at the end.
const char kToolUsage[] = "usage: sessionpayloads <seed folder>\n";

namespace {

typedef std::vector<uint8_t> Bytes;

struct Payload {
    Bytes b;
    // The type goes in on construction, so it is the first byte whatever is chained after it.
    explicit Payload(uint8_t type) { b.push_back(type); }
    // Low byte first, and bits above the sixteenth are dropped: 2 becomes 02 00. Like the other
    // appenders it returns the payload itself, so calls chain and a closing .b copies the bytes
    // out before the temporary dies.
    Payload& U16(uint32_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Payload& U32(uint32_t v)
    {
        // Shifting by 0, 8, 16 and 24 puts the low byte first on any host: 256 becomes 00 01 00
        // 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Payload& U64(uint64_t v)
    {
        // The low half goes first, which keeps all eight bytes in rising order: 1000 becomes E8 03
        // and six zeros.
        U32(static_cast<uint32_t>(v));
        return U32(static_cast<uint32_t>(v >> 32));
    }
    Payload& Text(const char* s, bool terminated = false)
    {
        // One byte past strlen is the string's own zero, so "Map.kdk" adds eight bytes when
        // terminated and seven otherwise.
        b.insert(b.end(), s, s + strlen(s) + (terminated ? 1 : 0));
        return *this;
    }
    // Must not be given this payload's own b, since growing the vector may move the bytes being
    // read.
    Payload& Raw(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// Writes the file; a failure names its path on standard error.
bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    // The file is closed after a short write too.
    if (f != nullptr && fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "sessionpayloads: cannot write %s\n", path.c_str());
    return ok;
}

// One record of the connection-payload fuzzer: 10-bit length, the receiver
// in the flags' low bits, no clock step.
Bytes ConnectionRecord(const Bytes& payload, uint32_t receiver)
{
    Bytes r;
    r.push_back(static_cast<uint8_t>(payload.size()));
    // The "ids" payload of 9 bytes for receiver 2 gets the header 09 08; 300 bytes would give 2C
    // 09. A payload has to stay below 1024 bytes, or the header no longer matches the body.
    r.push_back(static_cast<uint8_t>(((payload.size() >> 8) & 3) | (receiver << 2)));
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

// Here the length has a single byte and the receiver the whole second one, so a payload may hold
// at most 255 bytes.
Bytes DirectRecord(const Bytes& payload, uint32_t receiver)
{
    Bytes r;
    r.push_back(static_cast<uint8_t>(payload.size()));
    r.push_back(static_cast<uint8_t>(receiver));
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    // Checked before the argument count, so a mistyped option is named instead of only drawing the
    // usage text.
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("sessionpayloads", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 2) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    const std::string top = argv[1];
    const std::string conn = top + "/Z_Network_SessionPayloads", direct = top + "/Z_Network_SessionDirect",
                      text = top + "/Z_Network_NetAddressText";
    // The result is ignored because the folder may exist from an earlier run; if it could not be
    // made, the writes into it fail and report that. Only the last level is created, so the seed
    // folder itself must exist.
    for (const std::string& d : {conn, direct, text})
        mkdir(d.c_str(), 0755);

    NetAddress local;
    local.SetIP(2, Z_String("127.0.0.1"), 7175);
    // Sized from the address once it is set. These bytes serve twice, inside the "player_list"
    // payload and as a seed of their own.
    Bytes serialised(local.GetSerializedSize());
    local.Serialize(serialised.data(), static_cast<uint32_t>(serialised.size()));
    const Bytes vote = {0x04};

    // The name becomes the file name for rows written singly, so it must be unique within its
    // folder.
    struct Named {
        const char* name;
        Bytes payload;
        uint32_t receiver;  // 0 host, 1 joined player, 2 joining client
    };
    // Row order matters: it is also the order of the records in "all_in_a_row".
    const Named connection[] = {
        {"parameters", Payload(SESSION_MSG_PARAMETERS).U32(1).U32(1).U32(8).U32(256).U32(256).U32(256).U32(256).U32(256).U32(4).b, 0},
        {"player_data", Payload(SESSION_MSG_PLAYER_DATA).Text("player").b, 0},
        {"introduce", Payload(SESSION_MSG_INTRODUCE).U32(2).U32(1).b, 1},
        {"ids", Payload(SESSION_MSG_IDS).U32(1).U32(0).b, 2},
        {"host_data", Payload(SESSION_MSG_HOST_DATA).Text("host").b, 2},
        {"session_data", Payload(SESSION_MSG_SESSION_DATA).Text("data").b, 1},
        {"session_name", Payload(SESSION_MSG_SESSION_NAME).Text("Game").b, 1},
        {"player_list", Payload(SESSION_MSG_PLAYER_LIST).U32(1).U16(2).Raw(serialised).b, 2},
        {"enter", Payload(SESSION_MSG_ENTER).U32(1).U32(50).b, 1},
        {"introduce_answer", Payload(SESSION_MSG_INTRODUCE_ANSWER).U32(42).b, 1},
        {"data_answer", Payload(SESSION_MSG_DATA_ANSWER).Text("peer").b, 1},
        {"report", Payload(SESSION_MSG_REPORT).U32(1).U32(42).b, 0},
        {"leaving", Payload(SESSION_MSG_LEAVING).U32(0xFFFFFFFFu).b, 0},
        {"vote", Payload(SESSION_MSG_VOTE).U32(40).U32(8).Raw(vote).b, 0},
        {"relay", Payload(SESSION_MSG_RELAY).U32(1).U32(41).Text("turn").b, 1},
        {"given_up", Payload(SESSION_MSG_GIVEN_UP).U32(1).U32(42).b, 1},
        {"message", Payload(SESSION_MSG_MESSAGE).Text("hello").b, 0},
        {"turn_data", Payload(SESSION_MSG_TURN_DATA).Text("commands").b, 0},
        {"file_offer", Payload(SESSION_MSG_FILE_OFFER).U32(3).U64(1000).U32(0).U32(0).Text("Map.kdk", true).b, 0},
        {"file_accept", Payload(SESSION_MSG_FILE_ACCEPT).U32(3).b, 0},
        {"file_reject", Payload(SESSION_MSG_FILE_REJECT).U32(3).U32(1).b, 0},
        {"file_chunk", Payload(SESSION_MSG_FILE_CHUNK).U32(3).Text("chunk").b, 0},
        {"file_cancel", Payload(SESSION_MSG_FILE_CANCEL).U32(3).U32(1).b, 0},
    };
    // A whole transfer to the joined player (which accepts every offer):
    // the offer of ten bytes, then chunks of six and four.
    const Named transfer[] = {
        {"offer", Payload(SESSION_MSG_FILE_OFFER).U32(5).U64(10).U32(0).U32(0).Text("Sent.kdk", true).b, 1},
        {"chunk", Payload(SESSION_MSG_FILE_CHUNK).U32(5).Raw({1, 2, 3, 4, 5, 6}).b, 1},
        {"last", Payload(SESSION_MSG_FILE_CHUNK).U32(5).Raw({7, 8, 9, 10}).b, 1},
    };
    bool ok = true;
    Bytes all;
    for (const Named& n : connection) {
        const Bytes r = ConnectionRecord(n.payload, n.receiver);
        // Write stands left of ok, so an earlier failure does not keep later seeds from being
        // written.
        ok = Write(conn + "/" + n.name, r) && ok;
        all.insert(all.end(), r.begin(), r.end());
    }
    ok = Write(conn + "/all_in_a_row", all) && ok;
    // The transfer's records are written only together, in order, as the chunks belong to the
    // offer before them.
    Bytes whole;
    for (const Named& n : transfer) {
        const Bytes r = ConnectionRecord(n.payload, n.receiver);
        whole.insert(whole.end(), r.begin(), r.end());
    }
    ok = Write(conn + "/file_transfer", whole) && ok;

    const Named connectionless[] = {
        {"search", Payload(SESSION_MSG_SEARCH).Raw({0}).U32(1).U32(1).b, 0},
        {"search_answer", Payload(SESSION_MSG_SEARCH_ANSWER).U32(1).U32(1).U32(0).Text("Game").b, 1},
        {"direct", Payload(SESSION_MSG_DIRECT).Text("note").b, 1},
        {"ping", Payload(SESSION_MSG_PING).U32(0).b, 0},
        {"ping_answer", Payload(SESSION_MSG_PING_ANSWER).U32(0).b, 1},
    };
    for (const Named& n : connectionless)
        ok = Write(direct + "/" + n.name, DirectRecord(n.payload, n.receiver)) && ok;

    // A text seed is one leading byte, the same number SetIP takes first for that kind of address,
    // then the characters without a closing zero: nine bytes here.
    Bytes ip = {2};
    ip.insert(ip.end(), {'1', '0', '.', '0', '.', '0', '.', '5'});
    const char ipx[] = "00-00-00-00,01-02-03-04-05-06";
    Bytes ipxText = {1};
    ipxText.insert(ipxText.end(), ipx, ipx + strlen(ipx));
    NetAddress node;
    node.SetIP(1, Z_String(ipx), 7175);
    Bytes ipxSerialised(node.GetSerializedSize());
    node.Serialize(ipxSerialised.data(), static_cast<uint32_t>(ipxSerialised.size()));
    // An earlier failure does not skip these four, but a failure among them skips the ones after
    // it.
    ok = Write(text + "/ip_text", ip) && Write(text + "/ipx_text", ipxText) && Write(text + "/ip_serialised", serialised) &&
         Write(text + "/ipx_serialised", ipxSerialised) && ok;
    if (!ok) {
        fprintf(stderr, "sessionpayloads: could not write the seeds\n");
        return 1;
    }
    return 0;
}
