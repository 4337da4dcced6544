// The ToolScript registry, dispatcher and argument cursor. One registry
// serves the whole program; it is filled at each level start and emptied when
// the game ends.
#include "Data/ToolScriptExecutor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Data/DatLoader.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_TableReader.h"

namespace {

const char* const SCRIPT_COMMANDS_TABLE = "Data_ScriptCommands";

// Command indices that do nothing by design.
const uint32_t NO_OP_COMMANDS[] = {4, 10, 16, 20, 22, 24, 26, 28, 35, 36, 37, 44, 45, 48, 49, 51, 53};

// The state behind every function here. A command index selects the same position in names and
// handlers, so the two vectors must have equal length before commands are registered or run.
struct ToolScriptRegistry
{
    std::vector<Z_String> names;
    std::vector<ToolScriptHandler> handlers;
    // Borrowed, not copied: the bytes given to SetToolScriptArgs must stay alive until the last
    // pop. There is one cursor, so setting it again loses the earlier position.
    const uint8_t* argCursor = nullptr;
    uint32_t argBytesLeft = 0;
    // Set while a particle emitter's record runs: its owner is then a
    // particle system, not a game object.
    int32_t particleOwner = 0;
    // ClearToolScriptCommands leaves this alone, so the reason for a failure outlives the clean-up
    // after it.
    Z_String lastError;
    uint32_t shutdowns = 0;
};

// The registry is built on the first call, so it exists whenever some function needs it. Nothing
// here locks its fields.
ToolScriptRegistry& Registry()
{
    static ToolScriptRegistry registry;
    return registry;
}

void SetToolScriptError(const Z_String& why)
{
    Registry().lastError = why;
    std::fprintf(stderr, "ToolScript executor: %s\n", why.GetUtf8().c_str());
}

}  // namespace

int32_t ReadToolScriptCommandNames(const Z_String& path)
{
    ToolScriptRegistry& reg = Registry();
    DatTableReader reader;
    if (!reader.Open(path)) {
        Z_String why("the game data file \"");
        why += path;
        why += "\" cannot be read";
        SetToolScriptError(why);
        return 0;
    }
    const int table = reader.FindTable(Z_String(SCRIPT_COMMANDS_TABLE));
    if (table < 0) {
        SetToolScriptError(Z_String("the game data has no \"Data_ScriptCommands\" table"));
        return 0;
    }
    // A FindTable result is a position that also serves GetRowCount and SelectTable; the negative
    // "not found" value is refused above, before the casts to unsigned.
    const uint32_t count = reader.GetRowCount(static_cast<uint32_t>(table));
    if (count == 0) {
        SetToolScriptError(Z_String("the \"Data_ScriptCommands\" table is empty"));
        return 0;
    }
    // These two strings are bound to columns 0 and 1 and take new values with each ReadRow, so
    // they must outlive the loop, and a name has to be copied out before the next row is read.
    Z_String index, name;
    if (!reader.SelectTable(static_cast<uint32_t>(table)) || !reader.BindColumn(0, &index) ||
        !reader.BindColumn(1, &name)) {
        SetToolScriptError(Z_String("the \"Data_ScriptCommands\" table lacks its id and name columns"));
        return 0;
    }
    // The row count comes from the file's directory, which the reader has
    // checked against the file's size, so this allocation is bounded.
    reg.names.assign(count, Z_String());
    uint32_t row = 0;
    while (reader.ReadRow()) {
        // The row test comes first and keeps names[row] within the count allocated above. The id
        // must equal the position: ids 0, 1, 3 fail at row 2, since a command is later found by
        // position alone.
        if (row >= count || index.ToULong() != row) {
            char text[96];
            std::snprintf(text, sizeof text, "row %u of \"Data_ScriptCommands\" is not numbered %u", row, row);
            SetToolScriptError(Z_String(text));
            return 0;
        }
        reg.names[row] = name;
        ++row;
    }
    if (row != count) {
        // The reader stopped before the rows the directory promised: the
        // table's data is damaged.
        SetToolScriptError(Z_String("the \"Data_ScriptCommands\" table ends before its last row"));
        return 0;
    }
    return 1;
}

void ClearToolScriptCommands()
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do. The last
    // error, the shutdown count and the particle flag are kept.
    ToolScriptRegistry& reg = Registry();
    std::vector<Z_String>().swap(reg.names);
    std::vector<ToolScriptHandler>().swap(reg.handlers);
    reg.argCursor = nullptr;
    reg.argBytesLeft = 0;
}

int32_t LoadToolScriptCommands(const Z_String& path)
{
    ToolScriptRegistry& reg = Registry();
    ClearToolScriptCommands();
    // Emptied before reading, so that after a success no older reason is left.
    reg.lastError.Empty();
    if (!ReadToolScriptCommandNames(path)) {
        // Reading may have stored some names before it failed; this drops them, while the reason
        // stays in lastError.
        ClearToolScriptCommands();
        return 0;
    }
    // Sized from the names only after they are complete. The null slots make the dispatcher return
    // 0 until a handler is registered.
    reg.handlers.assign(reg.names.size(), nullptr);
    return 1;
}

void RegisterToolScriptCommand(uint32_t index, ToolScriptHandler handler)
{
    ToolScriptRegistry& reg = Registry();
    if (index < reg.handlers.size())
        reg.handlers[index] = handler;
}

int32_t ToolScriptNoOp(const uint8_t*, uint32_t, void*)
{
    return 0;
}

namespace {

// The table check and the handlers, once the names are in.
int32_t RegisterToolScriptHandlers()
{
    // Every native handler has its own row; a shorter table would leave
    // commands that records name without a slot.
    const uint32_t count = ToolScriptExecutor_GetCommandCount();
    // With 53 rows, index 53 would have no slot and RegisterToolScriptCommand would ignore it
    // without a word, so a short table is refused here instead.
    if (count < TOOLSCRIPT_REQUIRED_COMMANDS) {
        char text[128];
        std::snprintf(text, sizeof text, "the \"Data_ScriptCommands\" table has %u rows; the executor needs %u", count,
                      TOOLSCRIPT_REQUIRED_COMMANDS);
        ClearToolScriptCommands();
        SetToolScriptError(Z_String(text));
        return 0;
    }
    // An index with this handler and one with none both give 0 from the dispatcher;
    // ToolScriptExecutor_GetHandler tells them apart.
    for (uint32_t index : NO_OP_COMMANDS)
        RegisterToolScriptCommand(index, ToolScriptNoOp);
    return 1;
}

}  // namespace

int32_t InitToolScriptExecutorFrom(const Z_String& gameDataPath)
{
    if (!LoadToolScriptCommands(gameDataPath))
        return 0;
    return RegisterToolScriptHandlers();
}

int32_t InitToolScriptExecutor(const DatLoader& data)
{
    // The names come from the game data loaded at start-up: its command
    // table's rows by id, 0, 1, 2 ... up to the first id it lacks.
    ToolScriptRegistry& reg = Registry();
    ClearToolScriptCommands();
    reg.lastError.Empty();
    const uint32_t rows = data.GetRowCount(DAT_ScriptCommands);
    // The row count is a sufficient limit, as that many rows hold at most that many different ids.
    // With ids 0, 1, 3 the loop stops at 2 and keeps two names, which the check in
    // RegisterToolScriptHandlers then refuses.
    for (uint32_t id = 0; id < rows; ++id) {
        const auto* row =
            static_cast<const DatScriptCommandsRow*>(data.FindRow(DAT_ScriptCommands, static_cast<int32_t>(id)));
        if (row == nullptr)
            break;
        // No id has been skipped so far, so the name lands at the position equal to its id.
        reg.names.push_back(row->c1);
    }
    reg.handlers.assign(reg.names.size(), nullptr);
    return RegisterToolScriptHandlers();
}

void ShutdownToolScriptExecutor()
{
    ClearToolScriptCommands();
    // Counts calls, even those that find the registry already empty.
    ++Registry().shutdowns;
}

int32_t ExecuteToolScriptCommand(const uint8_t* record, uint32_t size, void* owner)
{
    // The index takes four bytes; this test also keeps size - 4 below from wrapping round.
    if (!record || size < 4)
        return 0;
    const ToolScriptRegistry& reg = Registry();
    const uint32_t index = Z_ReadLE32(record);
    if (index >= reg.handlers.size() || !reg.handlers[index])
        return 0;
    // The handler sees only the arguments: a 12-byte record passes on 8 bytes, starting after the
    // index.
    return reg.handlers[index](record + 4, size - 4, owner);
}

int32_t ExecuteToolScriptParticleCommand(const uint8_t* record, uint32_t size, ParticleSystem* system)
{
    ToolScriptRegistry& reg = Registry();
    // The former value is put back rather than 0, so a particle command run from inside another
    // one does not clear the flag for the outer handler.
    const int32_t outer = reg.particleOwner;
    reg.particleOwner = 1;
    const int32_t result = ExecuteToolScriptCommand(record, size, system);
    reg.particleOwner = outer;
    return result;
}

int32_t ToolScriptOwnerIsParticleSystem()
{
    return Registry().particleOwner;
}

int32_t SetToolScriptArgs(const uint8_t* bytes, uint32_t size)
{
    ToolScriptRegistry& reg = Registry();
    if (!bytes || size == 0) {
        reg.argCursor = nullptr;
        reg.argBytesLeft = 0;
        return 0;
    }
    reg.argCursor = bytes;
    reg.argBytesLeft = size;
    return 1;
}

int32_t PopToolScriptArg(void* out)
{
    ToolScriptRegistry& reg = Registry();
    if (!reg.argCursor || reg.argBytesLeft < 4 || !out)
        return 0;
    // A byte copy works at any alignment. With 10 bytes set, two pops succeed and the third fails,
    // leaving 2 bytes unread.
    std::memcpy(out, reg.argCursor, 4);
    reg.argCursor += 4;
    reg.argBytesLeft -= 4;
    return 1;
}

int32_t PopToolScriptInt(int32_t& out)
{
    uint8_t bytes[4];
    if (!PopToolScriptArg(bytes))
        return 0;
    // Decoded as little-endian whatever the host's byte order; out is written only after a
    // successful pop.
    out = static_cast<int32_t>(Z_ReadLE32(bytes));
    return 1;
}

int32_t PopToolScriptFloat(float& out)
{
    uint8_t bytes[4];
    if (!PopToolScriptArg(bytes))
        return 0;
    out = Z_ReadLEFloat(bytes);
    return 1;
}

uint32_t ToolScriptExecutor_GetCommandCount()
{
    return static_cast<uint32_t>(Registry().names.size());
}

const Z_String* ToolScriptExecutor_GetCommandName(uint32_t index)
{
    const ToolScriptRegistry& reg = Registry();
    // The pointer refers into the names vector and is good only until the registry is next cleared
    // or loaded.
    return index < reg.names.size() ? &reg.names[index] : nullptr;
}

ToolScriptHandler ToolScriptExecutor_GetHandler(uint32_t index)
{
    const ToolScriptRegistry& reg = Registry();
    return index < reg.handlers.size() ? reg.handlers[index] : nullptr;
}

const Z_String& ToolScriptExecutor_GetLastError()
{
    return Registry().lastError;
}

uint32_t ToolScriptExecutor_GetShutdownCount()
{
    return Registry().shutdowns;
}
