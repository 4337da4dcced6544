// One game turn of the world's objects on a 256 x 256-cell level made by the
// level writer: 5,000 static objects (one in twenty burning) and 4,000 world
// objects (rice paddies, plain objects and boulders, one boulder in five
// rolling), with the game's object models from Data/models/objects.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Game/GlobalObjects.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "support/GameDataFixture.h"
#include "z_standard/Z_Random.h"

namespace {

// Times StaticObjectManager::Update and ObjectManager::Update together on one world kept for the
// process. The Fixture constructor prepares that world in order: model files, game data naming
// them, level, spatial indices, static objects, then world objects. Each iteration first pushes
// the chosen boulders that have come to rest, then moves the shared time on by 100 and updates
// both managers. The pushes are inside the timed part.
const char* kLevel = R"(
size 256 256
height flat 6
height noise 5 1.5 20
height hill 256 256 90 12
start 40 40
start 470 470
)";

// Game data with the rows the objects read.
std::vector<uint8_t> GameData()
{
    GameDataFixture f;
    std::vector<std::vector<DatCell>> objects;
    for (int32_t id = 0; id < 57; ++id) {
        std::vector<DatCell> row = GameDataFixture::DefaultRow(DAT_Objects, id);
        // World object kinds use their own number as model row; kind 6 has no model.
        row[2] = DatCell::Int(id == 6 ? -1 : id);  // model
        row[6] = DatCell::Int(id == 41 ? 1000 : 100);  // maximum amount
        for (int c = 12; c <= 17; ++c)
            row[c] = DatCell::Real(1.0);
        objects.push_back(row);
    }
    f.rows[DAT_Objects] = objects;
    std::vector<std::vector<DatCell>> statics;
    for (int32_t id = 0; id < 71; ++id) {
        std::vector<DatCell> row = GameDataFixture::DefaultRow(DAT_StaticObjects, id);
        const bool marker = id == 61 || id == 66 || id == 70;
        // Static kinds take model rows from 100 up, clear of the 57 rows of the world objects:
        // kind 10 uses row 110, the pine, and kind 12 row 112, an outcrop. The three marker kinds
        // store all bits set, which is -1 as a signed number.
        row[2] = DatCell::Bits(marker ? 0xFFFFFFFFu : static_cast<uint32_t>(100 + id));
        row[6] = DatCell::Bits(20000);  // hit points
        row[7] = DatCell::Real(0.001);    // burn rate
        row[9] = DatCell::Int(marker ? 0 : 1);
        row[10] = DatCell::Int(1);
        for (int c = 11; c <= 16; ++c)
            row[c] = DatCell::Real(1.0);
        row[19] = DatCell::Int(id == 10 ? 1 : 0);
        row[20] = DatCell::Bits(1);
        statics.push_back(row);
    }
    f.rows[DAT_StaticObjects] = statics;
    std::vector<DatCell> climate = GameDataFixture::DefaultRow(DAT_Climates, 0);
    climate[1] = DatCell::Bits(0);
    climate[2] = DatCell::Bits(1000);
    climate[3] = DatCell::Bits(5);
    climate[5] = DatCell::Bits(5000);
    climate[6] = DatCell::Bits(1);
    f.rows[DAT_Climates] = {climate};
    // Models: boulders for the boulders and plain objects, the paddy for the
    // paddies, pines and outcrops for the scenery.
    std::vector<std::vector<DatCell>> models;
    for (int32_t id = 0; id < 376; ++id) {
        std::vector<DatCell> row = GameDataFixture::DefaultRow(DAT_Models, id);
        // The first match wins, so the paddy must be tested before the general id < 57 case, and
        // row 110 before the outcrop that takes all the rest.
        const char* name = id == WORLD_KIND_RICE_PADDY ? "rice_paddy.mdl"
                           : id < 57                   ? "boulder.mdl"
                           : id == 110                 ? "pine.mdl"
                                                       : "outcrop.mdl";
        row[1] = DatCell::Text(name);
        models.push_back(row);
    }
    f.rows[DAT_Models] = models;
    return f.Build();
}

// The object models, written into a scratch folder and served by the game's
// model system.
void StartModels()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ot_object_turn_bench_models";
    std::filesystem::create_directories(dir);
    // Every entry of the source folder must parse as model text and be written out; a single
    // failure stops the process, so no run is timed with models left out.
    for (const auto& e : std::filesystem::directory_iterator(OT_OBJECT_MODEL_SOURCES)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ModelProject project;
        std::string error;
        if (!ParseModelText(text.str(), project, error) || !WriteModelFiles(project, dir.string(), error))
            std::abort();
    }
    if (!GameModels::Start(Z_String(dir.string().c_str())))
        std::abort();
}

struct Fixture
{
    // Pointers to the boulders kept in motion. ObjectManager may mark one as removed, so m_Removed
    // is checked before each push.
    std::vector<WorldObject*> rolling;
    // Lives in the fixture, not in the benchmark function, so time keeps rising when the library
    // calls that function again on the same world.
    uint32_t now = 1000;
    Fixture()
    {
        Terrain_SetResourceLoading(false);
        StartModels();
        const std::vector<uint8_t> data = GameData();
        if (!gDatLoader.LoadMemory(data.data(), data.size()))
            std::abort();
        std::string error;
        if (!LevelWriter::BuildLevel(kLevel, gLevel, &error))
            std::abort();
        const float w = static_cast<float>(gLevel.GetTerrain()->GetWorldWidth());
        const float h = static_cast<float>(gLevel.GetTerrain()->GetWorldHeight());
        gObjectGridTree.Build(w, h, 5);
        InitProximityIndices(w, h);
        Z_Random r;
        r.Seed(11);
        for (int i = 0; i < 5000; ++i) {
            StaticPlacement p{};
            p.m_Orientation[0] = 1.0f;
            p.m_Position[0] = r.NextFloat(2.0f, w - 2.0f);
            p.m_Position[1] = r.NextFloat(2.0f, h - 2.0f);
            // Every third placement is a pine, the others are outcrops: 1,667 and 3,333 of 5,000.
            p.m_Kind = i % 3 == 0 ? 10 : 12;
            p.m_NameIndex = -1;
            gLevel.m_StaticPlacements.push_back(p);
        }
        // The placements must be in the level by now, as no later step here adds static objects.
        StaticObjectManager::Init(5000);
        uint32_t i = 0;
        Z_List<StaticObject*>::Node* node = nullptr;
        for (StaticObject* s = StaticObjectManager::GetFirst(&node); s != nullptr;
             s = StaticObjectManager::GetNext(&node), ++i)
            if (i % 20 == 0)
                s->m_Fire = 50 << 16;
        if (!ObjectManager::Init())
            std::abort();
        for (int k = 0; k < 4000; ++k) {
            // Gives 2,000 paddies, 1,500 plain objects of kind 20 and 500 boulders.
            const int32_t kind = k < 2000 ? WORLD_KIND_RICE_PADDY : k < 3500 ? 20 : WORLD_KIND_BOULDER;
            const Z_Vector at(r.NextFloat(2.0f, w - 2.0f), r.NextFloat(2.0f, h - 2.0f), 0.0f);
            WorldObject* o = ObjectManager::CreateObject(kind, -1, Z_Matrix(at, Z_Quaternion()), -1);
            if (o == nullptr)
                std::abort();
            // Boulders have k from 3500 to 3999, and every fifth is kept, so 100 of them roll.
            if (kind == WORLD_KIND_BOULDER && k % 5 == 0)
                rolling.push_back(o);
        }
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

void BM_ObjectTurn4000WorldObjects5000StaticObjects(benchmark::State& state)
{
    Fixture& f = Get();
    Z_Random r;
    r.Seed(3);
    for (auto _ : state) {
        for (WorldObject* b : f.rolling)
            if (b->m_AtRest && !b->m_Removed)
                b->Push(Z_Vector(r.NextFloat(-3.0f, 3.0f), r.NextFloat(-3.0f, 3.0f), 0.0f));
        f.now += 100;
        StaticObjectManager::Update(f.now);
        ObjectManager::Update(f.now);
    }
    state.counters["world"] = static_cast<double>(ObjectManager::GetActiveCount());
    state.counters["static"] = static_cast<double>(StaticObjectManager::GetActiveCount());
}
BENCHMARK(BM_ObjectTurn4000WorldObjects5000StaticObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
