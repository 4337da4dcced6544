// Records files: any text is parsed into records or refused with a message,
// within the allocation budget.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Headless/HeadlessGame.h"
#include "z_standard/fuzz/FuzzAllocationBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A record is a fixed 88-byte entry with its bytes or numbers beside it: the
    // shortest line ("0 stop") is 7 bytes, and a file out of turn order is
    // sorted through a buffer of as many entries again.
    FuzzAllocationBudget budget(size, 32, 128 * 1024);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<HeadlessRecord> records;
    std::string error;
    ParseHeadlessRecords(text, &records, &error);
    return 0;
}
