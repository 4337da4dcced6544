// The command builders: what each writes, when they write nothing, and the
// early send of a full buffer.
#include "support/LockstepFixture.h"

#include <cmath>
#include <filesystem>

namespace {

// Calls the builders of gNetCommandBuffer and compares the bytes they leave, then overfills the
// buffer and follows the early packet through gNetGameManager to the executors. Written() copies
// the pending bytes without sending them. StartGame() has to come first in tests that expect
// records, since the builders write nothing while the session is still in the lobby's command
// mode. Records gather in the buffer until a turn is sent, and their executors run only when
// ProcessTurns reaches that turn.
std::vector<uint8_t> Written()
{
    uint32_t size = 0;
    const uint8_t* data = gNetCommandBuffer.GetData(&size);
    return std::vector<uint8_t>(data, data + size);
}

using CommandBufferTest = LockstepTest;

TEST_F(CommandBufferTest, BuildersWriteTheirRecordsByteForByte)
{
    StartGame();
    struct Case {
        const char* name;
        void (*build)();
        std::vector<uint8_t> expected;
    };
    // Deliberately not of unit length: the record must carry the four components as given, in the
    // order w, x, y, z.
    const Z_Quaternion q = Z_Quaternion::FromWXYZ(1.0f, 0.0f, 0.5f, 0.0f);
    // The builders are plain function pointers, so their lambdas cannot capture a local; a static
    // can be used without capture.
    static Z_Quaternion sQ;
    sQ = q;
    // A queued command has 0x8000 set in its id, so 9 goes out as 0x8009. The footprint is written
    // as corners, the centre minus and plus the given extents: 100 and 50 with 4 and 2 give 96,
    // 48, 104, 52. A cast with a non-zero third argument sends the point and 0xFFFF for each
    // handle; with 0 it sends the unit's handle and a zero point. A move with either coordinate
    // zero is dropped, and -0 compares equal to 0, while an attack position accepts zeros.
    const Case cases[] = {
        {"target building: floats at odd offsets",
         [] { gNetCommandBuffer.SendTargetBuilding(NETKEY_LSHIFT, 0x4123, 10.5f, -2.0f, 1); },
         Bytes().U16(38).U16(NETKEY_LSHIFT).U16(1).F32(10.5f).F32(-2.0f).U16(0x4123).Data()},
        {"place building: footprint, orientation, queue flag",
         [] { gNetCommandBuffer.SendPlaceBuilding(7, 100.0f, 50.0f, 3.0f, sQ, 4.0f, 2.0f, 1, NETKEY_RSHIFT); },
         Bytes().U16(6 | 0x8000).U16(7).F32(96.0f).F32(48.0f).F32(104.0f).F32(52.0f).F32(3.0f)
             .F32(1.0f).F32(0.0f).F32(0.5f).F32(0.0f).U16(NETKEY_RSHIFT).Data()},
        {"dismount queued", [] { gNetCommandBuffer.SendDismount(1); }, Bytes().U16(9 | 0x8000).Data()},
        {"keep unit: spare word 0", [] { gNetCommandBuffer.SendKeepUnit(); }, Bytes().U16(28).U16(0).Data()},
        {"cast on a point: only the point, no handles",
         [] { gNetCommandBuffer.SendCastAbility(12, 34, 3, 56, 78, 1.5f, 2.5f); },
         Bytes().U16(35).U16(12).U32(3).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).F32(1.5f).F32(2.5f).Data()},
        {"cast on a unit: its handle only",
         [] { gNetCommandBuffer.SendCastAbility(12, 34, 0, 56, 78, 1.5f, 2.5f); },
         Bytes().U16(35).U16(12).U32(0).U16(34).U16(0xFFFF).U16(0xFFFF).F32(0.0f).F32(0.0f).Data()},
        {"building power: ten zero bytes",
         [] { gNetCommandBuffer.SendBuildingPower(9); },
         Bytes().U16(30).U16(9).U32(0).U32(0).U16(0).Data()},
        {"look here", [] { gNetCommandBuffer.SendLookHere(0.25f, 0.75f); },
         Bytes().U16(45).F32(0.25f).F32(0.75f).Data()},
        {"move", [] { gNetCommandBuffer.SendMove(0, -3.0f, 4.0f); }, Bytes().U16(36).U16(0).F32(-3.0f).F32(4.0f).Data()},
        {"move with x 0", [] { gNetCommandBuffer.SendMove(0, 0.0f, 4.0f); }, {}},
        {"move with y -0", [] { gNetCommandBuffer.SendMove(0, 4.0f, -0.0f); }, {}},
        {"move with a NaN", [] { gNetCommandBuffer.SendMove(0, std::nanf(""), 4.0f); }, {}},
        {"attack position at 0 is written", [] { gNetCommandBuffer.SendAttackPosition(0, 0.0f, 0.0f); },
         Bytes().U16(43).U16(0).F32(0.0f).F32(0.0f).Data()},
        {"hero without a slot", [] { gNetCommandBuffer.SendStartHero(-1, 5); }, {}},
        {"hero without a keep", [] { gNetCommandBuffer.SendStartHero(2, NO_OBJECT_HANDLE); }, {}},
        {"technique without a building", [] { gNetCommandBuffer.SendStartTechnique(3, NO_OBJECT_HANDLE); }, {}},
        {"launch without a building", [] { gNetCommandBuffer.SendLaunchAt(NO_OBJECT_HANDLE, 1.0f, 1.0f); }, {}},
    };
    for (const Case& c : cases) {
        // Records append, so without the reset each case would also see the bytes of those before
        // it.
        gNetCommandBuffer.Reset();
        c.build();
        EXPECT_EQ(Written(), c.expected) << c.name;
        // Holds for the cases that write nothing as well: a refused command must not use up space.
        EXPECT_EQ(gNetCommandBuffer.GetWriteOffset() + gNetCommandBuffer.GetSpaceLeft(), NET_COMMAND_RECORD_SPACE);
    }
}

TEST_F(CommandBufferTest, BuildersWriteNothingBeforeTheGameAcceptsCommands)
{
    gNetGameManager.CloseSession();
    // A hosted game starts in the lobby's command mode (whether or not its
    // port is free here).
    gGameSetup.GameType = GAME_TYPE_HOST;
    gNetGameManager.OpenSession(0);
    EXPECT_FALSE(gNetGameManager.IsInGameCommandMode());
    gNetCommandBuffer.Reset();
    gNetCommandBuffer.SendStop();
    gNetCommandBuffer.SendMove(0, 1.0f, 1.0f);
    // The same kind of move writes a record in a running game, so the zero here comes from the
    // mode and not from the arguments.
    EXPECT_EQ(gNetCommandBuffer.GetWriteOffset(), 0u);
}

TEST_F(CommandBufferTest, ARecordThatDoesNotFitSendsTheBufferFirst)
{
    StartGame();
    // Static so that the captureless executors can count in them; they keep their values between
    // runs, hence the explicit zeroing.
    static uint32_t sMoves, sLooks, sPlaces;
    sMoves = sLooks = sPlaces = 0;
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t) {
        ++sMoves;
        return 1;
    });
    NetCommandBuffer::SetExecutor(NETCMD_LOOK_HERE, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t) {
        ++sLooks;
        return 1;
    });
    NetCommandBuffer::SetExecutor(NETCMD_PLACE_BUILDING,
                                  [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t queue) {
                                      EXPECT_EQ(queue, 0u);
                                      ++sPlaces;
                                      return 1;
                                  });
    // A move takes 12 bytes and a look-here 10, so 18 * 12 + 10 = 226 of the 234 bytes are used
    // and 8 are left.
    for (int i = 0; i < 18; ++i)
        gNetCommandBuffer.SendMove(0, 1.0f + i, 2.0f);
    gNetCommandBuffer.SendLookHere(0.5f, 0.5f);
    ASSERT_EQ(gNetCommandBuffer.GetWriteOffset(), 226u);
    ASSERT_EQ(gNetCommandBuffer.GetSpaceLeft(), 8u);
    const uint32_t sentBefore = gNetGameManager.GetSentNetTurn();

    // This record needs 42 bytes: id and building 4, corners 16, height 4, orientation 16,
    // modifier key 2. With 8 left, the 226 waiting bytes go out as a turn of their own and the
    // record starts the emptied buffer, leaving 234 - 42 = 192.
    gNetCommandBuffer.SendPlaceBuilding(1, 10.0f, 10.0f, 0.0f, Z_Quaternion(), 1.0f, 1.0f, 0, 0);
    EXPECT_EQ(gNetGameManager.GetSentNetTurn(), sentBefore + 1);
    EXPECT_EQ(gNetCommandBuffer.GetWriteOffset(), 42u);
    EXPECT_EQ(gNetCommandBuffer.GetSpaceLeft(), 192u);

    // Net turn 0 is the start's empty turn, net turn 1 the early packet; the
    // game log keeps each parsed packet with its length.
    const std::filesystem::path log = ProcessTempPath("ot_overflow_packets");
    // Opened before the turns are processed, because a packet is logged as it is parsed.
    ASSERT_TRUE(gGameLog.OpenWrite(Z_String(log.string().c_str())));
    EXPECT_EQ(gNetGameManager.ProcessTurns(), 1);
    EXPECT_EQ(gNetGameManager.ProcessTurns(), 1);
    gGameLog.Close();
    ASSERT_TRUE(gGameLog.OpenReplay(Z_String(log.string().c_str())));
    uint8_t packet[NET_MESSAGE_BUFFER_SIZE];
    uint32_t length = 0;
    ASSERT_TRUE(gGameLog.ReadTurn(packet, sizeof packet, &length, nullptr));
    // An empty turn is 22 bytes long, so the next packet's length is those 22 plus the records it
    // carries.
    EXPECT_EQ(length, 22u);
    ASSERT_TRUE(gGameLog.ReadTurn(packet, sizeof packet, &length, nullptr));
    EXPECT_EQ(length, 22u + 226u);
    EXPECT_LE(length, TURN_PACKET_MAX);
    gGameLog.Close();
    std::filesystem::remove(log);
    EXPECT_EQ(sMoves, 18u);
    EXPECT_EQ(sLooks, 1u);
    // The record that caused the early send is not part of that packet; it waits in the buffer
    // until the next SendTurn.
    EXPECT_EQ(sPlaces, 0u);
    EXPECT_EQ(gNetGameManager.ProcessTurns(), 0);  // not sent yet
    EXPECT_EQ(gNetGameManager.SendTurn(), 1);
    EXPECT_EQ(gNetGameManager.ProcessTurns(), 1);
    EXPECT_EQ(sPlaces, 1u);
    EXPECT_TRUE(gNetGameManager.IsPlayerPresent(0));
}

TEST_F(CommandBufferTest, OverflowingTwiceInOneFrameSendsTwoPackets)
{
    StartGame();
    const uint32_t sentBefore = gNetGameManager.GetSentNetTurn();
    // 19 records fill 228 of 234 bytes, so the 20th and the 39th each send a full buffer first,
    // and the 39th is left alone with its 12 bytes. No turn is processed in between, so the second
    // send must not depend on the first having run.
    for (int i = 0; i < 2 * 19 + 1; ++i)  // 12-byte records, 19 per packet
        gNetCommandBuffer.SendGuardPosition(0, 1.0f, 1.0f);
    EXPECT_EQ(gNetGameManager.GetSentNetTurn(), sentBefore + 2);
    EXPECT_EQ(gNetCommandBuffer.GetWriteOffset(), 12u);
}

}  // namespace
