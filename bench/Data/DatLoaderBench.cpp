// DatLoader::Load of a full game-data file: every table with a row for every
// id below its bound, as the compiler writes the default file.

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Data/DatLoader.h"
#include "z_standard/Z_TableWriter.h"

namespace {

// Builds a complete data file in memory from the loader's own table descriptions, saves it in a
// new temporary folder, and times loading it and reading entries from it. FullImage makes the
// bytes, WriteImage stores them and returns the path, and each benchmark keeps its own file in a
// static path.
std::vector<uint8_t> FullImage()
{
    DatTableWriter w;
    // Turns the table list around: directory index to table number, with -1 where no table claims
    // the slot.
    std::vector<int> byIndex(DAT_MIN_DIRECTORY, -1);
    for (int n = 0; n < DAT_TABLE_COUNT; ++n)
        byIndex[DatLoader::GetTableInfo(n).directoryIndex] = n;
    for (uint32_t i = 0; i < DAT_MIN_DIRECTORY; ++i)
    {
        // Tables are added in directory order, so an unclaimed slot gets a one-column filler to
        // keep the later tables at their indices.
        if (byIndex[i] < 0)
        {
            w.AddTable("Data_Spare" + std::to_string(i), {{"Id", DAT_TYPE_INT32}});
            continue;
        }
        const DatTableInfo& info = DatLoader::GetTableInfo(byIndex[i]);
        const std::string layout = info.layout;
        std::vector<DatColumnDef> cols;
        for (size_t c = 0; c < layout.size(); ++c)
            cols.push_back({"C" + std::to_string(c),
                            layout[c] == 'S'   ? DAT_TYPE_STRING
                            : layout[c] == 'F' ? DAT_TYPE_FLOAT
                            : layout[c] == 'B' ? DAT_TYPE_UINT8
                                               : DAT_TYPE_INT32});
        const int t = w.AddTable(info.name, cols);
        for (int id = 0; id < info.idBound; ++id)
        {
            std::vector<DatCell> row;
            // Column 0 holds the id and other non-text columns hold 1: row 7 of a layout "ISF"
            // becomes 7, "Name7", 1.
            for (size_t c = 0; c < layout.size(); ++c)
                row.push_back(layout[c] == 'S' ? DatCell::Text("Name" + std::to_string(id))
                                               : DatCell::Int(c == 0 ? id : 1));
            w.AddRow(t, row);
        }
    }
    return w.Build();
}

std::string WriteImage()
{
    char dir[] = "/tmp/ot_dat_bench_XXXXXX";
    if (!mkdtemp(dir))
        return std::string();
    const std::string path = std::string(dir) + "/Orvane Tessel.Dat";
    DatTableWriter::SaveFile(path, FullImage());
    return path;
}

void BM_DatLoaderLoad(benchmark::State& state)
{
    // Static, so the file is written once, outside the timed loop, even when the library calls
    // this function again to settle its iteration count.
    static const std::string path = WriteImage();
    DatLoader loader;
    for (auto _ : state)
    {
        if (!loader.Load(Z_String(path.c_str())))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loader.GetUnitsCount());
    }
}
BENCHMARK(BM_DatLoaderLoad)->Unit(benchmark::kMillisecond);

void BM_DatLoaderAccessor(benchmark::State& state)
{
    static const std::string path = WriteImage();
    DatLoader loader;
    loader.Load(Z_String(path.c_str()));
    int32_t id = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(loader.GetSounds(id));
        // Cycles through ids 0 to 1077, then starts over.
        id = id + 1 == 1078 ? 0 : id + 1;
    }
}
BENCHMARK(BM_DatLoaderAccessor);

} // namespace
