// The fixture the unit benchmarks share: one model written from its text
// into a folder of the temporary directory, the model system started on that
// folder, game data compiled from the given unit rows and a data row naming
// the model, and the order and unit managers started. Done once a process.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"

// False when any step fails; `modelFile` is the written model's file name.
inline bool PrepareUnitBench(const char* folderName, const char* modelText, const char* modelFile,
                             const char* unitRows)
{
    static bool ready = false;
    if (ready)
        return true;
    const std::string folder = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::create_directories(folder);
    ModelProject project;
    std::string error;
    if (!ParseModelText(modelText, project, error) || !WriteModelFiles(project, folder, error))
        return false;
    if (!GameModels::Start(Z_String(folder.c_str())))
        return false;
    const std::map<std::string, std::string> sources = {
        {"Data_Units", unitRows},
        {"Data_Models", std::string("row 1 C1=\"") + modelFile + "\"\n"},
    };
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1)
        return false;
    ready = OrderManager::Init() && UnitManager::Init();
    return ready;
}
