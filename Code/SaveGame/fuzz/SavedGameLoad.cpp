// A whole saved game from any bytes, read and checked as a load's first
// phase does (nothing of a running game is touched), over small game data
// whose every unit kind exists. The reader either accepts the file or
// refuses it with a reason, within its allocation budget.
#include "Data/DatLoader.h"
#include "SaveGame/SavedGameFiles.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

bool StartSavedGameFuzz()
{
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
    };
    static std::vector<uint8_t> image;
    std::string error;
    return GdcCompile(sources, image, error) && gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = StartSavedGameFuzz();
    if (!ready)
        std::abort();
    FuzzAllocationBudget budget(size, 10, 20u << 20);
    std::string error;
    const bool accepted = CheckSavedGameBytes(data, static_cast<uint32_t>(size), &error);
    if (!accepted && error.empty())
        std::abort();  // a refusal always says why
    return 0;
}
