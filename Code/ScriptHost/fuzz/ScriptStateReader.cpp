// Reads the input as the scheduler's queued event calls followed by event
// records, as a saved game holds them, and tests every record read.

#include <cstddef>
#include <cstdint>

#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "z_standard/Z_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    BattleScriptScheduler::Reset();
    if (!BattleScriptScheduler::Load(file))
        return 0;
    for (;;) {
        ScriptEventRecord record;
        if (!record.Load(file))
            break;
        CheckScriptEvent(&record, nullptr, 0);
        CheckScriptEvent(&record, nullptr, 1);
    }
    BattleScriptScheduler::Reset();
    return 0;
}
