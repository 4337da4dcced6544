// Pre-game records: who may change what, the host's colour correction, the
// start and its conditions, records after the start, malformed records, and
// the builders' texts.
#include "AI/AIPlayerProfileManager.h"
#include "support/LobbyFixture.h"

namespace {

class LobbyCommandsTest : public LobbyTest
{};

TEST_F(LobbyCommandsTest, AClientChangesOnlyItsOwnSlotAndNothingThatOnlyTheHostMay)
{
    // One attempt: who sends it, the builder of its record, and a probe that tells from the shared
    // state whether it took effect.
    struct Case
    {
        const char* what;
        int32_t sender;
        std::function<void(NetCommandBuffer&)> build;
        std::function<bool()> changed;
        bool expectChanged;
    };
    // Shared by two cases, so the same change is seen refused for a client and accepted for the
    // host.
    auto colour2 = [] { return gGameSetup.m_Slots[2].m_Colour == 6; };
    const Case cases[] = {
        {"another player's colour", 1, [](NetCommandBuffer& b) { b.SendSlotColour(6, 2); }, colour2, false},
        {"another player's name", 1, [](NetCommandBuffer& b) { b.SendSlotName(Z_String("Mallory"), 2); },
         [] { return gGameSetup.m_Slots[2].m_Name.IsEqual(Z_String("Mallory")); }, false},
        {"another player's readiness", 1, [](NetCommandBuffer& b) { b.SendSlotReady(0, 2); },
         [] { return gGameSetup.m_Slots[2].m_bReady == 0; }, false},
        {"the army level", 1, [](NetCommandBuffer& b) { b.SendOptionC8(3); },
         [] { return gGameSetup.m_ArmyLevel == 3; }, false},
        {"a slot's state", 1, [](NetCommandBuffer& b) { b.SendSlotState(SLOT_STATE_CLOSED, 2); },
         [] { return gGameSetup.m_Slots[2].m_SlotState == SLOT_STATE_CLOSED; }, false},
        {"the map", 1, [](NetCommandBuffer& b) { b.SendMap(Z_String("Other.kdk")); },
         [] { return gGameSetup.m_MapName.IsEqual(Z_String("Other.kdk")); }, false},
        {"the start", 1, [](NetCommandBuffer& b) { b.SendStartGame(); }, [] { return gGameSetup.m_StartNetTurn != 0; },
         false},
        {"a kick of the host", 1, [](NetCommandBuffer& b) { b.SendKick(0); },
         [] { return !gNetGameManager.IsPlayerPresent(0); }, false},
        {"its own colour", 1, [](NetCommandBuffer& b) { b.SendSlotColour(6, 1); },
         [] { return gGameSetup.m_Slots[1].m_Colour == 6; }, true},
        {"the host: another player's colour", 0, [](NetCommandBuffer& b) { b.SendSlotColour(6, 2); }, colour2, true},
        {"the host: the army level", 0, [](NetCommandBuffer& b) { b.SendOptionC8(3); },
         [] { return gGameSetup.m_ArmyLevel == 3; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each slot gets its own number as colour, so 6 is free in every case. The values set
        // below differ from those the cases send, or a refused change would look like an accepted
        // one.
        for (uint32_t s = 0; s < 3; ++s)
            UseSlot(s, static_cast<uint16_t>(s));
        gGameSetup.m_Slots[2].m_Name = Z_String("Carol");
        gGameSetup.m_ArmyLevel = 1;
        gGameSetup.m_MapName = Z_String("Start.kdk");
        // The bytes are built without a sender; the right to change something is judged when Run
        // processes them for c.sender.
        const std::vector<uint8_t> records = Built(c.build);
        ASSERT_FALSE(records.empty());
        const uint32_t refused = GetRefusedLobbyRecords();
        // The record is consumed either way: the sender stays.
        EXPECT_EQ(Run(c.sender, records), 1);
        EXPECT_EQ(c.changed(), c.expectChanged);
        // The counter is compared with its value before the run, because it goes on counting from
        // case to case.
        EXPECT_EQ(GetRefusedLobbyRecords() - refused, c.expectChanged ? 0u : 1u);
        EXPECT_EQ(Loads(), 0u);
        // Clears what an accepted case changed before the next one sets up its slots.
        gGameSetup.Reset();
    }
}

TEST_F(LobbyCommandsTest, TheHostCorrectsAColourTakenByAnotherSlotToTheLowestFreeOne)
{
    // The second argument is the slot's colour: slots 0, 1 and 2 hold 0, 3 and 5.
    UseSlot(0, 0);
    UseSlot(1, 3);
    UseSlot(2, 5);
    EXPECT_EQ(Run(1, Built([](NetCommandBuffer& b) { b.SendSlotColour(3, 1); })), 1);
    uint32_t size = 0;
    gNetCommandBuffer.GetData(&size);
    EXPECT_EQ(size, 0u) << "a colour of its own needs no correction";
    // The clashing colour is first taken as sent, so two slots hold 3 until the host's correction
    // has run.
    EXPECT_EQ(Run(2, Built([](NetCommandBuffer& b) { b.SendSlotColour(3, 2); })), 1);
    EXPECT_EQ(gGameSetup.m_Slots[2].m_Colour, 3);
    // The correction travels as a record of the host's next turn packet.
    const uint8_t* data = gNetCommandBuffer.GetData(&size);
    // Copied before the buffer is reset, since the pointer refers to the buffer's own data.
    const std::vector<uint8_t> correction(data, data + size);
    // Colour 0 belongs to slot 0, so 1 is the lowest free one for slot 2.
    EXPECT_EQ(correction, Bytes().U16(LOBBYCMD_SLOT_COLOUR).U16(2).U16(1).Data());
    gNetCommandBuffer.Reset();
    EXPECT_EQ(Run(0, correction), 1);
    EXPECT_EQ(gGameSetup.m_Slots[2].m_Colour, 1);

    struct Case
    {
        uint16_t colour, slot, expected;
    };
    // Slots 0..2 hold 0, 3, 1; slot 5 is unused with colour 2.
    gGameSetup.m_Slots[5].m_Colour = 2;
    // Colour 2 is free because an unused slot does not hold its colour. Slot 1 may keep its own 3.
    // For slot 4 both 3 and 0 are taken, and the lowest free value is 2. Slot 0 asks for 1, which
    // slot 2 holds, and gets its own 0 back, since a slot does not block itself.
    for (const Case& c : {Case{2, 3, 2}, Case{3, 1, 3}, Case{3, 4, 2}, Case{0, 4, 2}, Case{1, 0, 0}})
        EXPECT_EQ(FindFreeSlotValue(c.colour, c.slot), c.expected) << c.colour << " for slot " << c.slot;
}

TEST_F(LobbyCommandsTest, TheStartNeedsTwoReadySlotsAndNotJustOneTeam)
{
    struct Case
    {
        const char* what;
        // The index is the slot, the value its team. Team 0 means no team, so two slots of team 0
        // are opponents, while two of team 2 have nobody to play against.
        std::vector<uint16_t> teams;
        uint32_t notReady;  // a slot that is not ready; 9: none
        bool starts;
    };
    const Case cases[] = {
        {"two slots of team 2", {2, 2}, 9, false}, {"two slots without a team", {0, 0}, 9, true},
        {"teams 1 and 2", {1, 2}, 9, true},        {"one slot", {0}, 9, false},
        {"a slot not ready", {0, 0, 1}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted start leaves its net turn in the set-up, and the next case's start would
        // then count as one after the start.
        gGameSetup.Reset();
        // Set to 1 so that the start's clearing of it can be seen; a refused start must leave it.
        gGameSetup.m_PlaceLevelObjects = 1;
        for (uint32_t s = 0; s < c.teams.size(); ++s)
            UseSlot(s, static_cast<uint16_t>(s), c.teams[s], s == c.notReady ? 0 : 1);
        m_Lobby.Clear();
        // The record carries the start net turn, 77, and then the game seed.
        const std::vector<uint8_t> start = Bytes().U16(LOBBYCMD_START_GAME).U32(77).U32(0xC0FFEE).Data();
        EXPECT_EQ(Run(0, start), 1);
        EXPECT_EQ(Loads(), c.starts ? 1u : 0u);
        // A refused start gives the room its buttons back; a start closes the
        // room before the level loads.
        if (c.starts) {
            EXPECT_EQ(m_Lobby.Count("EnableRoomButtons"), 0u);
            // An assertion that stops the test, because the lines below index the list.
            ASSERT_EQ(m_Lobby.Lines().size(), 2u);
            EXPECT_EQ(m_Lobby.Lines()[0], "CloseTopScreen");
            EXPECT_EQ(m_Lobby.Lines()[1], "LoadLevel");
        } else {
            EXPECT_EQ(m_Lobby.Lines(), std::deque<std::string>{"EnableRoomButtons 1"});
        }
        EXPECT_EQ(gGameSetup.m_StartNetTurn, c.starts ? 77u : 0u);
        EXPECT_EQ(gGameSetup.m_GameSeed == 0xC0FFEE, c.starts);
        EXPECT_EQ(gGameSetup.m_PlaceLevelObjects, c.starts ? 0u : 1u);
        // A second start changes nothing.
        EXPECT_EQ(Run(0, Bytes().U16(LOBBYCMD_START_GAME).U32(99).U32(1).Data()), 1);
        // After an accepted start the game has already begun, and after a refused one the slots
        // still do not qualify, so the number of loads stays in both cases.
        EXPECT_EQ(Loads(), c.starts ? 1u : 0u);
    }
}

TEST_F(LobbyCommandsTest, RecordsAfterTheStartAreConsumedWithoutEffectExceptAKick)
{
    UseSlot(0, 0);
    UseSlot(1, 1, 2);
    // A start net turn other than 0 marks the game as started, so no real start is needed here.
    gGameSetup.m_StartNetTurn = 40;
    gGameSetup.m_ArmyLevel = 1;
    std::vector<uint8_t> records = Built([](NetCommandBuffer& b) {
        b.SendSlotTeam(4, 1);
        b.SendLobbyChat(Z_String("late"));
        b.SendOptionC8(2);
        b.SendGameName(Z_String("Renamed"));
        b.SendSlotState(SLOT_STATE_CLOSED, 1);
    });
    // All five records travel in one run. The result 1 shows that each was consumed at its right
    // size and that the sender was not dropped.
    EXPECT_EQ(Run(0, records), 1);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_Team, 2);
    EXPECT_TRUE(ChatLines(m_Lobby).empty());
    EXPECT_EQ(gGameSetup.m_ArmyLevel, 1);
    EXPECT_TRUE(gGameSetup.m_GameName.IsEmpty());
    EXPECT_EQ(gGameSetup.m_Slots[1].m_SlotState, SLOT_STATE_HUMAN);
    // The kick of the local player still takes it out of the session.
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendKick(0); })), 1);
    EXPECT_FALSE(gNetGameManager.GetSession().IsActive());
}

// A malformed record differs from a refused one: a refused record is consumed and Run gives 1,
// while a malformed one gives 0 and costs even the host its place.
TEST_F(LobbyCommandsTest, MalformedRecordsDropTheirSender)
{
    const struct
    {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"level 5", Bytes().U16(LOBBYCMD_SLOT_LEVEL).U16(0).U16(5).Data()},
        {"clan code 1", Bytes().U16(LOBBYCMD_SLOT_CLAN).U16(0).U16(1).U32(0).Data()},
        {"clan code 10", Bytes().U16(LOBBYCMD_SLOT_CLAN).U16(0).U16(10).U32(0).Data()},
        {"slot 8", Bytes().U16(LOBBYCMD_SLOT_TEAM).U16(8).U16(1).Data()},
        {"slot state 4", Bytes().U16(LOBBYCMD_SLOT_STATE).U16(1).U16(4).Data()},
        {"chat without its terminator", Bytes().U16(LOBBYCMD_CHAT).U16('a').U16('b').Data()},
        {"a name past 19 characters",
         [] {
             // Writes 21 characters and a terminator, so the length alone is at fault.
             Bytes b;
             b.U16(LOBBYCMD_SLOT_NAME).U16(0);
             for (int i = 0; i < 21; ++i)
                 b.U16('x');
             return b.U16(0).Data();
         }()},
        {"a computer player of a non-finite trait",
         [] {
             Bytes b;
             // The first of the eleven traits is not a number. The loop fills the other ten with
             // 1.0, and value, name and terminator follow in proper form, so nothing else can
             // cause the rejection.
             b.U16(LOBBYCMD_SLOT_AI_PROFILE).U16(1).F32(std::numeric_limits<float>::quiet_NaN());
             for (int i = 1; i < 11; ++i)
                 b.F32(1.0f);
             return b.U32(0).U16('A').U16(0).Data();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(0, c.record), 0);
        // The player's presence is tested after an update of the session that follows the failed
        // run.
        gNetGameManager.Update();
        EXPECT_FALSE(gNetGameManager.IsPlayerPresent(0));
        // The dropped player has to be present again for the next case, so the fixture is rebuilt
        // in place. Ending on SetUp also leaves a state that the framework's own TearDown can take
        // down.
        TearDown();
        SetUp();
    }
}

TEST_F(LobbyCommandsTest, NamesAndLevelsFollowTheSlotLevelsOption)
{
    UseSlot(0, 0);
    UseSlot(1, 1);
    // Three records in one run: a first name, a change of that name and a level. The two names
    // make one chat line each, the level none.
    EXPECT_EQ(Run(1, Built([](NetCommandBuffer& b) {
                      b.SendSlotName(Z_String("Ann"), 1);
                      b.SendSlotName(Z_String("Bea"), 1);
                      b.SendSlotLevel(4, 1);
                  })),
              1);
    std::vector<RecordedChat> chat = ChatLines(m_Lobby);
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0].text, "Ann ");
    // The line about a change starts with the old name and has the new one further on. Its sender
    // is -1, as it comes from no player.
    EXPECT_EQ(chat[1].text.find("Ann "), 0u);
    EXPECT_NE(chat[1].text.find(" Bea"), std::string::npos);
    EXPECT_EQ(chat[1].sender, -1);
    // The requested level is kept beside the one in effect. While slot levels are off the
    // effective level is 2; switching them on brings the requested 4 into effect, and switching
    // them off returns to 2 without losing the request.
    EXPECT_EQ(gGameSetup.m_Slots[1].m_RequestedLevel, 4u);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_EffectiveLevel, 2u);
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendSlotLevels(1); })), 1);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_EffectiveLevel, 4u);
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendSlotLevels(0); })), 1);
    EXPECT_EQ(gGameSetup.m_Slots[1].m_EffectiveLevel, 2u);
    // Two lines came from the names, and switching the option on and off added two more.
    EXPECT_EQ(ChatLines(m_Lobby).size(), 4u);
    // The local player's own first name makes no line.
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendSlotName(Z_String("Host"), 0); })), 1);
    EXPECT_EQ(ChatLines(m_Lobby).size(), 4u);
}

TEST_F(LobbyCommandsTest, SlotStatesFollowWhoIsConnected)
{
    UseSlot(0, 0);
    UseSlot(1, 0);
    // Colour 0 is already held by slot 0, so the computer player below cannot keep it and is moved
    // to 1.
    gGameSetup.m_Slots[3].m_Colour = 0;
    // The connected local player keeps its slot open or not.
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendSlotState(SLOT_STATE_OPEN, 0); })), 1);
    EXPECT_EQ(gGameSetup.m_Slots[0].m_SlotState, SLOT_STATE_HUMAN);
    EXPECT_EQ(gGameSetup.m_Slots[0].m_bUsed, 1u);
    // An empty slot becomes a computer player with a free colour.
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendSlotState(SLOT_STATE_COMPUTER, 3); })), 1);
    // A reference, so the checks after the second run read the slot's new state.
    const GameSetupSlot& computer = gGameSetup.m_Slots[3];
    EXPECT_EQ(computer.m_SlotState, SLOT_STATE_COMPUTER);
    EXPECT_EQ(computer.m_bUsed, 1u);
    EXPECT_EQ(computer.m_bReady, 1u);
    EXPECT_EQ(computer.m_Colour, 1);
    EXPECT_NE(computer.m_Name.Find(Z_String("3")), -1);
    // Closed, and a human player only where one is connected.
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) {
                      b.SendSlotState(SLOT_STATE_CLOSED, 3);
                      b.SendSlotState(SLOT_STATE_HUMAN, 4);
                  })),
              1);
    EXPECT_EQ(computer.m_SlotState, SLOT_STATE_CLOSED);
    EXPECT_EQ(computer.m_bUsed, 0u);
    // Nobody is connected in slot 4, so the request for a human player leaves it open.
    EXPECT_EQ(gGameSetup.m_Slots[4].m_SlotState, SLOT_STATE_OPEN);
}

// Separators of either kind, a drive colon and control characters are refused, while blanks and
// brackets are accepted. In the last name the hex escape takes in the letter b as well, so the
// character is 0x1B.
TEST_F(LobbyCommandsTest, MapNamesFromTheHostAreBareNames)
{
    const struct
    {
        const char* name;
        bool taken;
    } cases[] = {{"Test Crossing (4).kdk", true},
                 {"..\\Levels\\x.kdk", false},
                 {"../x.kdk", false},
                 {"C:map.kdk", false},
                 {"a\x01b.kdk", false}};
    for (const auto& c : cases) {
        // Set again for each case, so that a name taken earlier cannot pass for the present one.
        gGameSetup.m_MapName = Z_String("Start.kdk");
        // A refused name still gives 1: the record is consumed and the host keeps its place.
        EXPECT_EQ(Run(0, Built([&](NetCommandBuffer& b) { b.SendMap(Z_String(c.name)); })), 1) << c.name;
        EXPECT_EQ(gGameSetup.m_MapName.IsEqual(Z_String(c.name)), c.taken) << c.name;
    }
}

TEST_F(LobbyCommandsTest, APlayerWithoutTheChosenMapStaysInTheRoomNotReady)
{
    gGameSetup.m_MapName = Z_String("Start.kdk");
    // Counted beforehand, so the check below sees just what the map record causes.
    const uint32_t flows = m_Feedback.Count("ReturnToMenus");
    EXPECT_EQ(Run(0, Built([](NetCommandBuffer& b) { b.SendMap(Z_String("Nowhere Here (2).kdk")); })), 1);
    // The name is taken although the map is not there.
    EXPECT_STREQ(gGameSetup.m_MapName.GetNarrow(), "Nowhere Here (2).kdk");
    // The room stays (the host's copy can come), its ready marker cleared.
    EXPECT_EQ(m_Feedback.Count("ReturnToMenus"), flows);
    // Looks through all recorded lines, because the call may stand among others.
    bool cleared = false;
    for (const std::string& line : m_Lobby.Lines())
        cleared = cleared || line == "SetMapPresent 0";
    EXPECT_TRUE(cleared);
}

TEST_F(LobbyCommandsTest, BuildersCutTextsToTheirLongestAndComputerPlayersArriveWhole)
{
    // Six alphabets, 156 characters, longer than each of the three limits tested below.
    const Z_String longText(u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk"
                            u"lmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    // Texts are sent as two-byte units: 100 for a chat line after a 2-byte id, 20 for a name after
    // id and slot, and 40 for a map name after 10 bytes of fixed fields. The terminator is among
    // the units, which leaves 19 characters for a name.
    EXPECT_EQ(Built([&](NetCommandBuffer& b) { b.SendLobbyChat(longText); }).size(), 2u + 2u * 100u);
    EXPECT_EQ(Built([&](NetCommandBuffer& b) { b.SendSlotName(longText, 1); }).size(), 4u + 2u * 20u);
    EXPECT_EQ(Built([&](NetCommandBuffer& b) { b.SendMap(longText); }).size(), 10u + 2u * 40u);
    // An empty text builds no record at all, so nothing is sent for it.
    EXPECT_TRUE(Built([](NetCommandBuffer& b) {
                    b.SendLobbyChat(Z_String());
                    b.SendGameName(Z_String());
                }).empty());

    float traits[AIPlayerProfileManager::TRAIT_COUNT];
    // Each trait gets a value of its own, 0.5 to 10.5, so a shifted or swapped one would show.
    for (uint32_t i = 0; i < AIPlayerProfileManager::TRAIT_COUNT; ++i)
        traits[i] = 0.5f + static_cast<float>(i);
    const std::vector<uint8_t> records =
        Built([&](NetCommandBuffer& b) { b.SendSlotAiProfile(2, Z_String("Sly Fox"), traits, 17); });
    // The fixed part is id 2, slot 2, eleven traits of 4 bytes and a value of 4, together 52. "Sly
    // Fox" with its terminator adds 8 units, which makes 68 bytes.
    EXPECT_EQ(records.size(), 52u + 2u * 8u);
    EXPECT_EQ(Run(0, records), 1);
    const GameSetupSlot& slot = gGameSetup.m_Slots[2];
    EXPECT_EQ(slot.m_SlotState, SLOT_STATE_COMPUTER);
    EXPECT_STREQ(slot.m_Name.GetNarrow(), "Sly Fox");
    EXPECT_EQ(slot.m_AiProfileValue, 17u);
    Z_String name;
    float back[AIPlayerProfileManager::TRAIT_COUNT] = {};
    // The traits are not read from the slot itself but through the profile index that the slot
    // received.
    ASSERT_TRUE(AIPlayerProfileManager::GetProfile(slot.m_AiProfileIndex, &name, back));
    EXPECT_STREQ(name.GetNarrow(), "Sly Fox");
    // The last trait stands for the whole array: it is right only if the ten before it had their
    // proper size.
    EXPECT_EQ(back[10], 10.5f);
}

}  // namespace
