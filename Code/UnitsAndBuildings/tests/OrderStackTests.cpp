/*
 * Orders are pushed, queued, popped, saved and copied here, and the resulting stacks are compared
 * with the expected kinds, current order first. An OrderHandler holds one unit's stack above a
 * base order, and its nodes come from the pool that OrderManager shares among all handlers, so the
 * pool has to be initialised before a handler gets its base. Most tests need no unit and work on a
 * bare handler; the last one updates a real unit, because the check of the order's kind is reached
 * through the unit's update.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "UnitsAndBuildings/OrderHandler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitTestSupport.h"
#include "z_standard/Z_File.h"

namespace {

// The target goes into the payload word at offset 20, the first one. Payload words are shared
// between kinds: a move keeps its goal's x in the same place, so the target only means something
// for kinds that have one.
Order Make(int32_t kind, int32_t priority = 1, int32_t target = 0)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = priority;
    o.SetInt(20, target);
    return o;
}

// The kinds on the stack from the current order down to the base.
std::vector<int32_t> Kinds(const OrderHandler& h)
{
    // Index 0 is the current order and the last index is the base, so a stack that has its base
    // never gives an empty list.
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < h.GetSize(); ++i)
        kinds.push_back(h.GetOrderByIndex(i)->order.m_Kind);
    return kinds;
}

// The pool is shared state, so each test opens and closes its own. A failed Init is fatal in
// SetUp, and the test body is then skipped.
class OrderStackTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(OrderManager::Init(), 1); }
    void TearDown() override { OrderManager::Shutdown(); }
};

// The save test registers the first callback in the manager's table and leaves the second out, to
// show how each of them is saved.
int32_t TestCallback(Unit*, float, int32_t) { return 0; }
int32_t StrangerCallback(Unit*, float, int32_t) { return 1; }

TEST_F(OrderStackTest, EdgeCases)
{
    struct Case {
        const char* name;
        // Where a case checks two operations, the answers are packed into one number: for idle and
        // then roam, 0 * 10 + 1 = 1 means the first was refused and the second taken, while the
        // opposite would give 10.
        std::function<int32_t(OrderHandler&)> act;  // the answer of the last operation
        int32_t answer;
        std::vector<int32_t> kinds;  // current first
    };
    const Case cases[] = {
        {"idle given to a bare base answers 0",
         [](OrderHandler& h) { return h.QueueOrder(Make(ORDER_IDLE)); }, 0, {ORDER_IDLE}},
        {"a move given while dismounting runs after the dismount",
         [](OrderHandler& h) {
             // The dismount is not interrupted: the queued move goes beneath it, above the base.
             h.QueueOrder(Make(ORDER_DISMOUNT));
             return h.QueueOrder(Make(ORDER_MOVE));
         },
         1, {ORDER_DISMOUNT, ORDER_MOVE, ORDER_IDLE}},
        {"a hard order keeps running; a base kind takes the base's place",
         [](OrderHandler& h) {
             h.QueueOrder(Make(ORDER_REAR_UP));
             return h.QueueOrder(Make(ORDER_ROAM));
         },
         1, {ORDER_REAR_UP, ORDER_ROAM}},
        {"mounting the same horse again keeps one mount order",
         [](OrderHandler& h) {
             h.QueueOrder(Make(ORDER_MOUNT, 1, 0x4005));
             // The target is the same but the priority differs, 3 against 1, and that still
             // doesn't make a second mount order.
             return h.QueueOrder(Make(ORDER_MOUNT, 3, 0x4005));
         },
         1, {ORDER_MOUNT, ORDER_IDLE}},
        {"a dying unit refuses a move",
         [](OrderHandler& h) {
             h.PushOrder(Make(ORDER_DIE), 0);
             return h.PushOrder(Make(ORDER_MOVE), 0);
         },
         0, {ORDER_DIE, ORDER_IDLE}},
        {"a dying unit still takes the stack-clearing order",
         [](OrderHandler& h) {
             h.PushOrder(Make(ORDER_DIE), 0);
             return h.PushOrder(Make(ORDER_CLEAR_ALL), 0);
         },
         1, {ORDER_CLEAR_ALL, ORDER_DIE, ORDER_IDLE}},
        {"queue-behind runs after everything on the stack",
         [](OrderHandler& h) {
             h.PushOrder(Make(ORDER_GUARD), 0);
             h.PushOrder(Make(ORDER_MOVE), 0);
             // The pushes leave the move above the guard. The attack goes in directly above the
             // base, below both of them.
             return h.QueueBehind(Make(ORDER_ATTACK));
         },
         1, {ORDER_MOVE, ORDER_GUARD, ORDER_ATTACK, ORDER_IDLE}},
        {"queue-behind refuses a base kind",
         [](OrderHandler& h) {
             h.PushOrder(Make(ORDER_MOVE), 0);
             return h.QueueBehind(Make(ORDER_ROAM));
         },
         0, {ORDER_MOVE, ORDER_IDLE}},
        {"push refuses idle but takes roam",
         [](OrderHandler& h) { return h.PushOrder(Make(ORDER_IDLE), 0) * 10 + h.PushOrder(Make(ORDER_ROAM), 0); },
         1, {ORDER_ROAM, ORDER_IDLE}},
        {"the eleventh node of a stack is refused",
         [](OrderHandler& h) {
             // The base takes one node and the nine guards fill the stack to its ten, so the push
             // after them is the one refused.
             for (int i = 0; i < 9; ++i)
                 EXPECT_EQ(h.PushOrder(Make(ORDER_GUARD), 0), 1) << i;
             return h.PushOrder(Make(ORDER_MOVE), 0);
         },
         0, {4, 4, 4, 4, 4, 4, 4, 4, 4, ORDER_IDLE}},
        {"popping never takes the base",
         [](OrderHandler& h) {
             h.PushOrder(Make(ORDER_MOVE), 0);
             h.PopCurrent();
             // The first pop removed the move. This one finds only the base and leaves it, so the
             // size stays 1.
             h.PopCurrent();
             return h.GetSize();
         },
         1, {ORDER_IDLE}},
    };
    for (const Case& c : cases) {
        // Emptying the pool first makes the used count below belong to this case's stack alone.
        OrderManager::FreeAll();
        OrderHandler h;
        ASSERT_EQ(h.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 1);
        EXPECT_EQ(c.act(h), c.answer) << c.name;
        EXPECT_EQ(Kinds(h), c.kinds) << c.name;
        // Each order on the stack holds exactly one pool node. A refused order that kept its node
        // would show up here as a higher count.
        EXPECT_EQ(OrderManager::GetUsedCount(), static_cast<uint32_t>(h.GetSize())) << c.name;
    }
}

TEST_F(OrderStackTest, ClearingAndKillingAndThePool)
{
    OrderHandler h;
    ASSERT_EQ(h.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE, 4)), 1);  // hold fire
    h.PushOrder(Make(ORDER_MOVE), 0);
    h.ClearOrders();
    EXPECT_EQ(h.GetSize(), 1);
    // Clearing keeps the base node but puts its priority back from 4 to 1, so the unit doesn't
    // stay on hold fire.
    EXPECT_EQ(h.GetCurrent()->order.m_Priority, 1);
    // Unlike clearing, killing takes the base as well and returns its node to the pool.
    h.Kill();
    EXPECT_EQ(h.GetSize(), 0);
    EXPECT_EQ(h.PushOrder(Make(ORDER_MOVE), 0), 0);  // a killed stack takes nothing
    EXPECT_EQ(h.QueueOrder(Make(ORDER_MOVE)), 0);
    EXPECT_EQ(OrderManager::GetUsedCount(), 0u);

    // Stacks of ten nodes for a full unit pool use the whole order pool: one
    // node more is refused.
    std::vector<std::unique_ptr<OrderHandler>> stacks;
    for (uint32_t i = 0; i < ORDER_POOL_SIZE / UNIT_ORDER_CAPACITY; ++i) {
        // The handlers are held by pointer so that they keep their addresses while the vector
        // grows.
        stacks.push_back(std::make_unique<OrderHandler>());
        ASSERT_EQ(stacks.back()->SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 1);
        for (int k = 0; k < 9; ++k)
            ASSERT_EQ(stacks.back()->PushOrder(Make(ORDER_GUARD), 0), 1);
    }
    EXPECT_EQ(OrderManager::GetFreeCount(), 0u);
    OrderHandler last;
    // With no free node left, a handler can't even get its base.
    EXPECT_EQ(last.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 0);
    stacks[7]->PopCurrent();
    EXPECT_EQ(last.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 1);  // the freed node is reused
}

TEST_F(OrderStackTest, CallbacksRunAroundTransitionsAndFollowUpsRunFirst)
{
    // The log is declared before the handler and so outlives it. The callbacks capture nothing and
    // reach it through the user pointer.
    struct Log {
        std::vector<int32_t> starts, resumes;
    } log;
    OrderHandler h;
    ASSERT_EQ(h.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 1);
    h.SetStartCallback(
        [](OrderNode*, int32_t kind, Order* followUp, void* user, const Order*) {
            static_cast<Log*>(user)->starts.push_back(kind);
            // Returning 0 adds nothing. Returning 1 puts the order written to followUp on top of
            // the new one, so the face runs before the attack.
            if (kind != ORDER_ATTACK)
                return 0;
            *followUp = Make(ORDER_FACE);  // face first, then attack
            return 1;
        },
        &log);
    h.SetResumeCallback(
        [](OrderNode*, int32_t kind, Order*, void* user, OrderNode*) {
            static_cast<Log*>(user)->resumes.push_back(kind);
            return 0;
        },
        &log);
    EXPECT_EQ(h.QueueOrder(Make(ORDER_ATTACK)), 1);
    EXPECT_EQ(Kinds(h), (std::vector<int32_t>{ORDER_FACE, ORDER_ATTACK, ORDER_IDLE}));
    EXPECT_EQ(log.starts, (std::vector<int32_t>{ORDER_ATTACK}));  // the follow-up runs no callback
    h.PopCurrent();
    h.ClearOrders();
    // Taking away the face uncovers the attack, which is resumed, not started again. After the
    // clearing as well, the log holds one more start, with kind -1, and no resume for the idle
    // base.
    EXPECT_EQ(log.resumes, (std::vector<int32_t>{ORDER_ATTACK}));
    EXPECT_EQ(log.starts, (std::vector<int32_t>{ORDER_ATTACK, -1}));
}

TEST_F(OrderStackTest, SavedMoveCallbacksTravelAsTableIndices)
{
    // A function's address means nothing to a later process, so a save holds the callback's slot
    // in this table. The callback has to be registered before saving for the slot to be found.
    OrderManager::SetCallback(ORDER_CALLBACK_PICK_UP, TestCallback);
    OrderHandler h;
    ASSERT_EQ(h.SetBaseOrder(UNIT_ORDER_CAPACITY, Make(ORDER_IDLE)), 1);
    Order known = Make(ORDER_MOVE);
    known.SetDoneCallback(TestCallback, 7);
    Order stranger = Make(ORDER_MOVE);
    stranger.SetDoneCallback(StrangerCallback, 9);
    h.PushOrder(known, 0);
    h.PushOrder(stranger, 0);

    const Z_String path((::testing::TempDir() + "orders.bin").c_str());
    Z_File out;
    ASSERT_TRUE(out.OpenWrite(path));
    ASSERT_EQ(h.Save(out), 1);
    ASSERT_TRUE(out.Close());
    uint8_t buffer[4096];
    const uint32_t size = Z_LoadFile(path, buffer, sizeof buffer);
    // The file is a 12 byte head, three order records and 4 closing bytes.
    ASSERT_EQ(size, 12u + 3 * ORDER_BYTES + 4);
    // The stranger's saved record names no callback.
    int32_t savedIndex;
    // Records run from the base upwards, the reverse of the handler's indices: idle is record 0,
    // the known move 1 and the stranger 2. The callback's index sits 56 bytes into a record.
    memcpy(&savedIndex, buffer + 12 + 2 * ORDER_BYTES + 56, 4);
    EXPECT_EQ(savedIndex, -1);
    memcpy(&savedIndex, buffer + 12 + ORDER_BYTES + 56, 4);
    EXPECT_EQ(savedIndex, ORDER_CALLBACK_PICK_UP);

    OrderHandler loaded;
    Z_File in;
    ASSERT_TRUE(in.OpenBlock(buffer, size));
    ASSERT_EQ(loaded.Load(in), 1);
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded.GetOrderByIndex(0)->order.GetDoneCallback(), nullptr);
    // The argument is saved on its own and survives even though its callback was dropped.
    EXPECT_EQ(loaded.GetOrderByIndex(0)->order.GetDoneArgument(), 9);
    EXPECT_EQ(loaded.GetOrderByIndex(1)->order.GetDoneCallback(), &TestCallback);

    // A record whose kind is outside the table is refused.
    const int32_t bad = 48;
    // The kind is the first word of a record, so this spoils the base order, the first one read.
    memcpy(buffer + 12, &bad, 4);
    Z_File corrupt;
    ASSERT_TRUE(corrupt.OpenBlock(buffer, size));
    EXPECT_EQ(loaded.Load(corrupt), 0);
    // The handler held three orders from the good load. A refused load leaves it empty and does
    // not bring them back.
    EXPECT_EQ(loaded.GetSize(), 0);
}

TEST_F(OrderStackTest, OrderImagesCopyOnlyTheWordsTheirKindUses)
{
    const struct {
        int32_t kind;
        uint32_t lastCopied;  // last payload offset copied (0: none)
    } cases[] = {{ORDER_MOVE, 44}, {ORDER_ATTACK, 40}, {ORDER_GUARD, 32}, {ORDER_MOUNT, 20},
                 {ORDER_GATHER_RICE, 28}, {ORDER_PLACE_BUILDING, 72}, {ORDER_HORSE, 24}, {ORDER_DIE, 0}};
    for (const auto& c : cases) {
        Order o = Make(c.kind, 2);
        o.m_bDirect = 1;
        // Each of the 14 payload words holds its own offset, so a word that is skipped or copied
        // to the wrong place shows up. For ORDER_HORSE, 20 and 24 must come through and 28 onwards
        // must read 0; for ORDER_DIE, even 20 must read 0.
        for (uint32_t offset = 20; offset <= 72; offset += 4)
            o.SetInt(offset, static_cast<int32_t>(offset));
        OrderSyncImage image;
        image.Fill(o);
        EXPECT_EQ(image.GetImage().m_Priority, 2);
        EXPECT_EQ(image.GetImage().m_bDirect, 1);
        for (uint32_t offset = 20; offset <= 72; offset += 4)
            EXPECT_EQ(image.GetImage().GetInt(offset), offset <= c.lastCopied ? static_cast<int32_t>(offset) : 0)
                << c.kind << " at " << offset;
    }
}

using OrderStackDeathTest = UnitFixture;

TEST_F(OrderStackDeathTest, AnOrderKindOutsideTheTableIsFatal)
{
    // This Make is the fixture's, which creates a unit; it hides the order-building function of
    // the same name above.
    Unit* u = Make(3, 0);
    ASSERT_NE(u, nullptr);
    // The stop's message goes to the log and standard error, not to a box
    // that waits for a click on a display.
    setenv("OT_HEADLESS", "1", 1);
    for (int32_t kind : {33, 48, 1000}) {
        u->GetCurrentOrder()->m_Kind = kind;
        // The update runs in a child process, so the stop ends only the child and the loop can go
        // on with the same unit. The message is matched as a pattern, in which the dot fits any
        // character.
        EXPECT_DEATH(u->Update(100), "Invalid Order.") << kind;
    }
    // The unit in this process still carries the last bad kind, 1000. It gets a valid one back
    // before the fixture is torn down.
    u->GetCurrentOrder()->m_Kind = ORDER_IDLE;
}

}  // namespace
