/*
 * Compiles the basic tables and the caller's extra ones into one image and loads it in place of
 * the data loaded before.
 */
#include "support/InterfaceTestData.h"

#include <cstdint>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"

bool LoadInterfaceTestData(const std::map<std::string, std::string>& extra)
{
    std::string hotKeys;
    for (int c = 0; c < 156; ++c)
        hotKeys += "row " + std::to_string(c) + " C4=" + std::to_string(155 - c) + "\n";
    std::map<std::string, std::string> sources = {
        {"Data_HotKeys", hotKeys},
        {"Data_WorldVariables", "row 0 C11=25 C12=50\n"},
    };
    // An extra table replaces the basic one of the same name whole: a new Data_WorldVariables
    // loses C11 and C12 unless it repeats them.
    for (const auto& [name, text] : extra)
        sources[name] = text;
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error))
        return false;
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}
