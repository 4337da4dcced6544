#include "Tools/ContentCheck/ContentCheck.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Data/DatLoader.h"
#include "Data/GearBuildings.h"
#include "Platform/PlatFile.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "models/AnimationState.h"
#include "models/ModelDescriptor.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_TextTable.h"

namespace {

// The strike commands (a hit with the weapon, with or without an effect) and
// the shot commands (the second or the first weapon's projectile).
constexpr uint32_t kStrikeCommands[] = {0, 1};
constexpr uint32_t kShotCommands[] = {18, 19};
constexpr uint32_t kHealCommands[] = {2};
constexpr int32_t kMeleeState = 0, kShotState = 2;

const std::map<int32_t, const char*>& StateNames()
{
    static const std::map<int32_t, const char*> names = {
        {0, "melee swing"},
        {2, "shot"},
        {3, "death"},
        {4, "thrown death"},
        {5, "death backwards"},
        {10, "idle"},
        {11, "wounded idle"},
        {12, "walk into a building"},
        {13, "climb"},
        {17, "tower ready"},
        {20, "run"},
        {26, "fall to death"},
        {27, "fall"},
        {28, "walk"},
        {29, "limp"},
        {36, "rider's fall"},
        {38, "thrown rider"},
        {48, "ride fast"},
        {53, "ride"},
        {54, "ride wounded"},
        {55, "build"},
        {58, "cut rice"},
        {61, "stand with rice"},
        {64, "carry rice"},
        {65, "stand with water"},
        {66, "draw water"},
        {68, "water a paddy"},
        {70, "carry water"},
        {71, "draw at a well"},
    };
    return names;
}

std::string Narrow(const Z_String& s)
{
    return std::string(s.GetNarrow());
}

std::string Column(int column)
{
    return "C" + std::to_string(column);
}

// The path as a game path below the folder: leading separators name the
// start-up folder, which is the logical current directory here.
std::string BelowFolder(const std::string& path)
{
    size_t i = 0;
    while (i < path.size() && (path[i] == '\\' || path[i] == '/'))
        ++i;
    return path.substr(i);
}

class Checker
{
public:
    explicit Checker(std::vector<ContentProblem>& out) : problems_(out) {}

    void Report(const char* table, int32_t row, int column, const std::string& message)
    {
        problems_.push_back(ContentProblem{table, row, column >= 0 ? Column(column) : std::string(), message});
    }

    bool FileExists(const std::string& path)
    {
        PlatFileInfo info;
        const std::string below = BelowFolder(path);
        return !below.empty() && Plat_GetFileInfo(below.c_str(), &info) && !Plat_IsDirectory(below.c_str());
    }

    // A file the row names: reported when it is missing.
    void NeedFile(const char* table, int32_t row, int column, const std::string& path, const char* what)
    {
        if (!FileExists(path))
            Report(table, row, column, std::string(what) + " \"" + path + "\" is missing");
    }

    // An entry of an archive of the folder; a missing archive is reported once.
    bool ArchiveHas(const std::string& archivePath, bool byName, const std::string& entry)
    {
        auto it = archives_.find(archivePath);
        if (it == archives_.end()) {
            auto archive = std::make_unique<Z_Archive>();
            if (!FileExists(archivePath) || !archive->Open(Z_String(BelowFolder(archivePath).c_str()), byName))
                archive.reset();
            it = archives_.emplace(archivePath, std::move(archive)).first;
        }
        uint32_t index = 0;
        return it->second != nullptr && it->second->FindEntry(Z_String(entry.c_str()), &index);
    }

    // The model file of a Models row, loaded once; null (reported at the
    // referring row) when the row names none or the file does not load.
    const ModelDescriptor* Model(const DatLoader& dat, const char* table, int32_t row, int column, int32_t modelId)
    {
        const auto* models = static_cast<const DatModelsRow*>(dat.FindRow(DAT_Models, modelId));
        if (models == nullptr || models->c1.IsEmpty()) {
            Report(table, row, column, "names model row " + std::to_string(modelId) + ", which names no model file");
            return nullptr;
        }
        const std::string file = "Models/" + Narrow(models->c1);
        auto it = models_.find(file);
        if (it == models_.end()) {
            auto d = std::make_unique<ModelDescriptor>();
            if (!FileExists(file) || !d->Load(Z_String(file.c_str()), nullptr, 0, 1))
                d.reset();
            it = models_.emplace(file, std::move(d)).first;
            if (it->second != nullptr)
                NeedSkins(*it->second, file, table, row, column);
        }
        if (it->second == nullptr)
            Report(table, row, column,
                   "model row " + std::to_string(modelId) + " names \"" + file +
                       "\", which is missing or does not load");
        return it->second.get();
    }

    // A text the row names by id in a text table of Interface/Text; a
    // missing table is reported once, at the first row that names it.
    void NeedText(const char* table, int32_t row, int column, const std::string& textTable, uint32_t id)
    {
        auto it = texts_.find(textTable);
        if (it == texts_.end()) {
            const std::string path = "Interface/Text/" + textTable;
            Z_TextTableHandle handle = Z_LoadTextTable(Z_String(path.c_str()));
            it = texts_.emplace(textTable, TextTable(handle)).first;
            if (handle == nullptr)
                Report(table, row, column, "text table \"" + path + "\" is missing");
        }
        Z_String text;
        if (it->second.handle != nullptr && !Z_GetText(Z_GetTextTable(it->second.handle), text, id))
            Report(table, row, column, "text " + std::to_string(id) + " of \"" + textTable + "\" is missing");
    }

private:
    // A model draws with the skins of its texture sets, which lie beside it;
    // without one it draws flat white. Reported once, at the first row that
    // names the model.
    void NeedSkins(const ModelDescriptor& d, const std::string& file, const char* table, int32_t row, int column)
    {
        if (d.GetTextureSetCount() == 0) {
            Report(table, row, column, "model \"" + file + "\" names no skin (no texture set)");
            return;
        }
        for (uint32_t i = 0; i < d.GetTextureSetCount(); ++i) {
            const TextureSet* set = d.GetTextureSet(i);
            for (uint32_t n = 0; set != nullptr && n < set->GetNameCount(); ++n) {
                const std::string what = "the skin of \"" + file + "\",";
                NeedFile(table, row, column, "Models/" + Narrow(*set->GetName(n)), what.c_str());
            }
        }
    }

    // Holds a loaded text table until the check ends.
    struct TextTable
    {
        explicit TextTable(Z_TextTableHandle h) : handle(h) {}
        TextTable(TextTable&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
        TextTable(const TextTable&) = delete;
        TextTable& operator=(const TextTable&) = delete;
        TextTable& operator=(TextTable&&) = delete;
        ~TextTable() { Z_ReleaseTextTable(handle); }
        Z_TextTableHandle handle;
    };

    std::vector<ContentProblem>& problems_;
    std::map<std::string, TextTable> texts_;
    std::map<std::string, std::unique_ptr<Z_Archive>> archives_;
    std::map<std::string, std::unique_ptr<ModelDescriptor>> models_;
};

bool HasState(const ModelDescriptor& d, int32_t state)
{
    const AnimationState* s = d.GetState(static_cast<uint32_t>(state));
    return s != nullptr && s->GetEntryCount() > 0;
}

// Whether every entry of the state carries an event whose command is one of
// the given ones.
template <size_t N>
bool EveryEntryHasEvent(const ModelDescriptor& d, int32_t state, const uint32_t (&commands)[N])
{
    const AnimationState* s = d.GetState(static_cast<uint32_t>(state));
    if (s == nullptr || s->GetEntryCount() == 0)
        return false;
    for (uint32_t e = 0; e < s->GetEntryCount(); ++e) {
        const AnimationEntry* entry = s->GetEntry(e);
        bool found = false;
        for (uint32_t i = 0; entry != nullptr && i < entry->GetEventCount() && !found; ++i) {
            const uint32_t event = entry->GetEventIndex(i);
            const AnimationEvent* ev = d.GetEvent(event);
            const uint8_t* record = d.GetEventCommand(event);
            if (ev == nullptr || record == nullptr || ev->GetCommandSize() < 4)
                continue;
            const uint32_t command = record[0] | (record[1] << 8) | (record[2] << 16) | (uint32_t(record[3]) << 24);
            for (uint32_t c : commands)
                found = found || command == c;
        }
        if (!found)
            return false;
    }
    return true;
}

constexpr int32_t kHerdHorse = 82;

bool IsPeasant(int32_t kind)
{
    return kind == 5 || kind == 24 || kind == 36 || kind == 40 || kind == 51;
}
// The warhorse and the wild horse carry riders and never start a fight of
// their own (the herd horse kicks).
bool IsHorse(int32_t kind)
{
    return kind == 79 || kind == 81;
}

void NeedEffect(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t effect,
                const char* what);

// A kind that holds a healing spell (4, 11, 16) in a command slot casts it
// on hurt allies: the spell's row must give it a reach and a cast state,
// and that state of the kind's model must carry the heal's event, or the
// cast plays and heals nobody.
void CheckSpellSlots(const DatLoader& dat, Checker& c, const DatUnitsRow& u, const ModelDescriptor* d)
{
    const int columns[5] = {54, 55, 56, 88, 89};
    const int32_t commands[5] = {u.c54, u.c55, u.c56, u.c88, u.c89};
    for (int slot = 0; slot < 5; ++slot) {
        const int32_t spell = commands[slot];
        if (spell != 4 && spell != 11 && spell != 16)
            continue;
        const std::string name = "holds spell " + std::to_string(spell);
        const auto* row = static_cast<const DatSpellsRow*>(dat.FindRow(DAT_Spells, spell));
        float range = 0.0f;
        if (row != nullptr)
            std::memcpy(&range, &row->c1, sizeof range);
        if (row == nullptr || !(range > 0.0f)) {
            c.Report("Data_Units", u.id, columns[slot], name + ", whose row gives it no range (Data_Spells C1)");
            continue;
        }
        const int32_t state = static_cast<int32_t>(row->c7);
        if (d != nullptr && !EveryEntryHasEvent(*d, state, kHealCommands))
            c.Report("Data_Units", u.id, columns[slot],
                     name + ": the cast (state " + std::to_string(state) + ") of model \"" +
                         Narrow(d->GetFileName()) + "\" has no heal event");
        NeedEffect(dat, c, "Data_Spells", spell, 4, row->c4, "mark on the healed unit");
    }
}

void CheckUnits(const DatLoader& dat, Checker& c)
{
    const char* table = "Data_Units";
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        if (u.c15 != -1) {
            if (const ModelDescriptor* d = c.Model(dat, table, u.id, 15, u.c15)) {
                std::vector<int32_t> wanted = ContentUnitStates();
                if (static_cast<int32_t>(u.c94) != -1)
                    wanted.insert(wanted.end(), ContentRiderStates().begin(), ContentRiderStates().end());
                if (IsPeasant(u.id))
                    wanted.insert(wanted.end(), ContentPeasantStates().begin(), ContentPeasantStates().end());
                for (int32_t s : wanted)
                    if (!HasState(*d, s))
                        c.Report(table, u.id, 15,
                                 "model \"" + Narrow(d->GetFileName()) + "\" has no state " + std::to_string(s) + " (" +
                                     ContentStateName(s) + ")");
                // A kind that fights hand to hand lands its blows through
                // the swing's strike; one with a second weapon through the
                // shot's event.
                if (u.c97 != 0 && !IsHorse(u.id) && HasState(*d, kMeleeState) &&
                    !EveryEntryHasEvent(*d, kMeleeState, kStrikeCommands))
                    c.Report(table, u.id, 15,
                             "model \"" + Narrow(d->GetFileName()) +
                                 "\": the melee swing (state 0) has no strike event");
                // Peasants fight with their tools and the herd horse kicks.
                if ((IsPeasant(u.id) || u.id == kHerdHorse) && u.firstWeapon == -1 && u.secondWeapon == -1)
                    c.Report(table, u.id, 21, "the kind fights but carries no weapon (C21, C22)");
                if (u.secondWeapon != -1 && HasState(*d, kShotState) &&
                    !EveryEntryHasEvent(*d, kShotState, kShotCommands))
                    c.Report(table, u.id, 15,
                             "model \"" + Narrow(d->GetFileName()) + "\": the shot (state 2) has no shot event");
                CheckSpellSlots(dat, c, u, d);
            }
        }
        for (int column : {3, 4}) {
            const Z_String& team = column == 3 ? u.c3 : u.c4;
            if (!team.IsEmpty())
                c.NeedFile(table, u.id, column, Narrow(team), "team texture");
        }
        if (!u.c60.IsEmpty())
            c.NeedFile(table, u.id, 60, "Interface/uvas/Console/" + Narrow(u.c60), "console icon");
    }
}

// A unit kind that another table can bring into the game must have a model.
void NeedUnitModel(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t kind)
{
    if (kind < 0)
        return;
    const auto* u = static_cast<const DatUnitsRow*>(dat.FindRow(DAT_Units, kind));
    if (u == nullptr)
        c.Report(table, row, column, "names unit kind " + std::to_string(kind) + ", which has no row");
    else if (u->c15 == -1)
        c.Report(table, row, column,
                 "names unit kind " + std::to_string(kind) + ", which has no model (Data_Units C15)");
    else if (u->c3.IsEmpty() && !IsHorse(kind) && kind != 82)
        c.Report(table, row, column,
                 "names unit kind " + std::to_string(kind) +
                     ", which has no team texture (Data_Units C3): its units would not show whose they are");
}

void CheckUnitSources(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetStartingArmiesCount(); ++i) {
        const DatStartingArmiesRow& r = dat.GetStartingArmiesRows()[i];
        const uint32_t kinds[8] = {r.c1, r.c2, r.c3, r.c4, r.c5, r.c6, r.c7, r.c8};
        for (int k = 0; k < 8; ++k)
            NeedUnitModel(dat, c, "Data_StartingArmies", r.id, k + 1, static_cast<int32_t>(kinds[k]));
    }
    for (uint32_t i = 0; i < dat.GetUnitAndBattleGearCount(); ++i) {
        const DatUnitAndBattleGearRow& r = dat.GetUnitAndBattleGearRows()[i];
        NeedUnitModel(dat, c, "Data_UnitAndBattleGear", r.id, 1, static_cast<int32_t>(r.c1));
    }
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        NeedUnitModel(dat, c, "Data_Units", u.id, 94, static_cast<int32_t>(u.c94));
    }
}

void CheckBuildings(const DatLoader& dat, Checker& c)
{
    const char* table = "Data_Buildings";
    for (uint32_t i = 0; i < dat.GetBuildingsCount(); ++i) {
        const DatBuildingsRow& b = dat.GetBuildingsRows()[i];
        if (b.modelId == -1)
            continue;  // no building of this id
        c.Model(dat, table, b.id, 2, b.modelId);
        // Team textures lie beside the model.
        if (!b.c12.IsEmpty())
            c.NeedFile(table, b.id, 12, "Models/" + Narrow(b.c12), "team texture");
        if (!b.c13.IsEmpty())
            c.NeedFile(table, b.id, 13, "Models/" + Narrow(b.c13), "team texture");
        if (!b.iconName.IsEmpty())
            c.NeedFile(table, b.id, 67, "Interface/uvas/Console/" + Narrow(b.iconName), "console icon");
        const int32_t outputs[6] = {b.trainOutput0, b.trainOutput1, b.trainOutput2,
                                    b.trainOutput3, b.trainOutput4, b.trainOutput5};
        for (int k = 0; k < 6; ++k)
            if (outputs[k] > 0)
                NeedUnitModel(dat, c, table, b.id, 30 + 4 * k, outputs[k]);
        // A batch turns the building's docked units into one unit of its
        // own clan (kinds of clan 1 every clan fields).
        if (b.batchOutput >= 0 && b.batchSize > 0) {
            NeedUnitModel(dat, c, table, b.id, 76, b.batchOutput);
            const auto* out = static_cast<const DatUnitsRow*>(dat.FindRow(DAT_Units, b.batchOutput));
            const int32_t outClan = out != nullptr ? static_cast<int32_t>(out->c2) : b.clan;
            if (outClan != b.clan && outClan != 1)
                c.Report(table, b.id, 76,
                         "the batch makes unit kind " + std::to_string(b.batchOutput) + " of clan " +
                             std::to_string(outClan) + ", not of the building's clan " + std::to_string(b.clan));
        }
        // Technique buttons name controls that teach a technique.
        const int techniqueColumns[3] = {79, 80, 87};
        const uint32_t techniques[3] = {b.c79, b.c80, b.c87};
        for (int k = 0; k < 3; ++k) {
            const int32_t control = static_cast<int32_t>(techniques[k]);
            if (control == -1)
                continue;
            const auto* row = static_cast<const DatControlsRow*>(dat.FindRow(DAT_Controls, control));
            if (row == nullptr || row->c5 == -1)
                c.Report(table, b.id, techniqueColumns[k],
                         "names control " + std::to_string(control) +
                             " as a technique button, which teaches no technique (Data_Controls C5)");
        }
        // Foundation decals are laid from a material's image: the material
        // names a texture (whose file the materials' own check requires).
        const uint32_t foundations[9] = {b.c3, b.c4, b.c5, b.c6, b.c7, b.c8, b.c9, b.c10, b.c11};
        for (int k = 0; k < 9; ++k) {
            const int32_t material = static_cast<int32_t>(foundations[k]);
            if (material < 0)
                continue;
            const auto* m = static_cast<const DatMaterialsRow*>(dat.FindRow(DAT_Materials, material));
            if (m == nullptr || m->c2.IsEmpty())
                c.Report(table, b.id, 3 + k,
                         "names material " + std::to_string(material) +
                             " as its foundation, which names no texture (Data_Materials C2)");
        }
    }
}

// Gear that a unit kind may take at a building, and gear the computer
// players ask for, is fitted at the building kind of its type: that kind
// must stand in the game, with a model.
void NeedGearBuilding(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t gear)
{
    if (gear <= 0)
        return;  // gear 0 is no gear
    const DatBattleGearRow* g = dat.GetBattleGear(gear);
    if (g == nullptr) {
        c.Report(table, row, column, "names gear " + std::to_string(gear) + ", which has no row");
        return;
    }
    const int32_t type = static_cast<int32_t>(g->c4);
    const int32_t kind = GearFittingBuilding(type);
    if (kind == -1)
        return;
    const DatBuildingsRow* b = dat.GetBuildings(kind);
    if (b == nullptr || b->modelId == -1)
        c.Report(table, row, column,
                 "names gear " + std::to_string(gear) + " (type " + std::to_string(type) +
                     "), fitted at building kind " + std::to_string(kind) + ", which has no model (Data_Buildings C2)");
}

void CheckGearBuildings(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        const int32_t gears[3] = {u.c100, u.c101, u.c102};
        for (int k = 0; k < 3; ++k)
            NeedGearBuilding(dat, c, "Data_Units", u.id, 100 + k, gears[k]);
    }
    for (uint32_t i = 0; i < dat.GetUnitAndBattleGearCount(); ++i) {
        const DatUnitAndBattleGearRow& r = dat.GetUnitAndBattleGearRows()[i];
        NeedGearBuilding(dat, c, "Data_UnitAndBattleGear", r.id, 2, r.c2);
    }
}

// A kind's computer-player entries: C1 names the entry of the kind without
// gear and C2..C4 the entries of the kind with its first, second and third
// battle gear (Data_Units C100..C102), in that order: the planner looks a
// requested gear up by its place among the kind's gears, so an entry in
// another column is never found and a war party asking for it waits in vain.
void CheckUnitEntries(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetUnitToUnitAndBattleGearCount(); ++i) {
        const DatUnitToUnitAndBattleGearRow& r = dat.GetUnitToUnitAndBattleGearRows()[i];
        const int32_t entries[4] = {static_cast<int32_t>(r.c1), static_cast<int32_t>(r.c2),
                                    static_cast<int32_t>(r.c3), static_cast<int32_t>(r.c4)};
        const auto* u = static_cast<const DatUnitsRow*>(dat.FindRow(DAT_Units, r.id));
        for (int k = 0; k < 4; ++k) {
            if (entries[k] == -1)
                continue;
            const auto* e = static_cast<const DatUnitAndBattleGearRow*>(dat.FindRow(DAT_UnitAndBattleGear, entries[k]));
            const int32_t gear = k == 0 || u == nullptr ? -1 : k == 1 ? u->c100 : k == 2 ? u->c101 : u->c102;
            if (e == nullptr) {
                c.Report("Data_UnitToUnitAndBattleGear", r.id, 1 + k,
                         "names entry " + std::to_string(entries[k]) + ", which has no row");
            } else if (static_cast<int32_t>(e->c1) != r.id || e->c2 != gear) {
                c.Report("Data_UnitToUnitAndBattleGear", r.id, 1 + k,
                         "names entry " + std::to_string(entries[k]) + " (unit kind " +
                             std::to_string(static_cast<int32_t>(e->c1)) + ", gear " + std::to_string(e->c2) +
                             ") where the entry of unit kind " + std::to_string(r.id) + " with gear " +
                             std::to_string(gear) + " belongs");
            }
        }
    }
}

void CheckObjectsAndProjectiles(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetObjectsCount(); ++i) {
        const DatObjectsRow& o = dat.GetObjectsRows()[i];
        if (o.c2 != -1)
            c.Model(dat, "Data_Objects", o.id, 2, o.c2);
    }
    for (uint32_t i = 0; i < dat.GetStaticObjectsCount(); ++i) {
        const DatStaticObjectsRow& s = dat.GetStaticObjectsRows()[i];
        if (static_cast<int32_t>(s.c2) != -1)
            c.Model(dat, "Data_StaticObjects", s.id, 2, static_cast<int32_t>(s.c2));
    }
    for (uint32_t i = 0; i < dat.GetProjectilesCount(); ++i) {
        const DatProjectilesRow& p = dat.GetProjectilesRows()[i];
        if (p.c2 == 2 && p.c3 != -1)
            c.Model(dat, "Data_Projectiles", p.id, 3, p.c3);
    }
    for (uint32_t i = 0; i < dat.GetModelsCount(); ++i) {
        const DatModelsRow& m = dat.GetModelsRows()[i];
        if (!m.c1.IsEmpty())
            c.NeedFile("Data_Models", m.id, 1, "Models/" + Narrow(m.c1), "model file");
    }
}

// A weapon a unit may fight with must have a row that was written: the
// compiler writes every id below the table's bound, and an unwritten one
// reaches nothing (no range, C9) and hurts nothing (C1, C4).
void NeedWeapon(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t weapon,
                const std::string& what)
{
    if (weapon < 0)
        return;
    const auto* w = static_cast<const DatWeaponsRow*>(dat.FindRow(DAT_Weapons, weapon));
    if (w == nullptr)
        c.Report(table, row, column, what + " names weapon " + std::to_string(weapon) + ", which has no row");
    else if (!(w->c9 > 0.0f) || (w->c1 == 0.0f && w->c4 == 0.0f))
        c.Report(table, row, column,
                 what + " names weapon " + std::to_string(weapon) +
                     ", a row that was never written (no range C9 or no damage C1, C4)");
}

// The raven (unit kind 34) shoots the weapon of as many ravens as it sends:
// rows 101, 102 and 103.
constexpr int32_t kRavenKind = 34;
constexpr int32_t kRavenWeapons[3] = {101, 102, 103};

// Every weapon a unit's choice may name: its kind's two weapons, the
// raven's flights, and the weapon an ability (a gear's or a kind's innate
// one) puts in the hands of its holder.
void CheckWeaponChoices(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        if (u.c15 == -1)
            continue;  // no model: the kind never comes into a game
        NeedWeapon(dat, c, "Data_Units", u.id, 21, u.firstWeapon, "the first weapon");
        NeedWeapon(dat, c, "Data_Units", u.id, 22, u.secondWeapon, "the second weapon");
        if (u.id == kRavenKind)
            for (const int32_t w : kRavenWeapons)
                NeedWeapon(dat, c, "Data_Units", u.id, 22, w,
                           "the flight of " + std::to_string(w - 100) + " raven" + (w > 101 ? "s" : ""));
    }
    for (uint32_t i = 0; i < dat.GetAbilitiesCount(); ++i) {
        const DatAbilitiesRow& a = dat.GetAbilitiesRows()[i];
        if (!a.c1.IsEmpty() && a.c104 > 0)
            NeedWeapon(dat, c, "Data_Abilities", a.id, 104, a.c104, "the ability's weapon");
    }
}

// A hit adds its weapon's rate (C2) to a struck building's fire, so only
// fire weapons (damage type 3) may carry one: a sword or an arrow with a
// rate would set a town alight blow by blow.
void CheckWeapons(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetWeaponsCount(); ++i) {
        const DatWeaponsRow& w = dat.GetWeaponsRows()[i];
        if (w.c2 != 0.0f && w.c15 != 3)
            c.Report("Data_Weapons", w.id, 2,
                     "carries fire (" + std::to_string(w.c2) + ") without being a fire weapon (damage type " +
                         std::to_string(w.c15) + ", not 3)");
    }
    CheckWeaponChoices(dat, c);
}

// The abilities the game creates or reads by number need rows of their own:
// the compiler writes every id below the table's bound, so one without a
// name was never written and would do nothing where the game fires it.
void CheckNamedAbilities(const DatLoader& dat, Checker& c)
{
    for (const auto& [id, use] : kNamedAbilities) {
        const auto* a = static_cast<const DatAbilitiesRow*>(dat.FindRow(DAT_Abilities, id));
        if (a == nullptr || a->c1.IsEmpty())
            c.Report("Data_Abilities", id, 1, std::string("the game fires this ability (") + use + "), which has no row");
    }
}

// An ability a unit kind or a gear names must have a row: the compiler
// writes every id below the table's bound, so one without a name was never
// written and the unit would carry an ability that does nothing.
bool HasAbilityRow(const DatLoader& dat, int32_t id)
{
    const auto* a = static_cast<const DatAbilitiesRow*>(dat.FindRow(DAT_Abilities, id));
    return a != nullptr && !a->c1.IsEmpty();
}

// Each hero a keep calls (the keeps' first four pairs, and clan 0's kind 110)
// stands with its innate ability on (Data_Units C93), wears gear of its own
// (C98) and may take gear at its clan's gear house (C100..C102); every
// ability a unit kind or a gear names has its row.
void CheckHeroes(const DatLoader& dat, Checker& c)
{
    std::vector<int32_t> heroes;
    for (const int32_t keep : {5, 29, 45, 58}) {
        const DatBuildingsRow* b = dat.GetBuildings(keep);
        if (b == nullptr || b->modelId == -1)
            continue;
        const int32_t pairs[4] = {b->trainOutput0, b->trainOutput1, b->trainOutput2, b->trainOutput3};
        for (const int32_t kind : pairs)
            if (kind >= 85 && kind <= 115)
                heroes.push_back(kind);
        if (keep == 5)
            heroes.push_back(110);
    }
    for (const int32_t kind : heroes) {
        const DatUnitsRow* u = dat.GetUnits(kind);
        if (u == nullptr)
            continue;
        if (u->c93 < 0)
            c.Report("Data_Units", kind, 93, "the keep calls this hero, which has no innate ability");
        if (u->c98 <= 0)
            c.Report("Data_Units", kind, 98, "the keep calls this hero, which wears no gear of its own");
        if (u->c100 <= 0 && u->c101 <= 0 && u->c102 <= 0)
            c.Report("Data_Units", kind, 100, "the keep calls this hero, which may take no gear at a building");
    }
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        if (u.c93 >= 0 && !HasAbilityRow(dat, u.c93))
            c.Report("Data_Units", u.id, 93,
                     "names ability " + std::to_string(u.c93) + " as its innate ability, which has no row");
        const DatBattleGearRow* own = u.c98 > 0 ? dat.GetBattleGear(u.c98) : nullptr;
        if (u.c98 > 0 && (own == nullptr || static_cast<int32_t>(own->c3) < 0))
            c.Report("Data_Units", u.id, 98,
                     "names gear " + std::to_string(u.c98) + " as its own, which grants no ability");
    }
    for (uint32_t i = 0; i < dat.GetBattleGearCount(); ++i) {
        const DatBattleGearRow& g = dat.GetBattleGearRows()[i];
        const int32_t ability = static_cast<int32_t>(g.c3);
        if (ability >= 0 && !HasAbilityRow(dat, ability))
            c.Report("Data_BattleGear", g.id, 3,
                     "grants ability " + std::to_string(ability) + ", which has no row");
    }
}

// A watchtower's special costs its clan's C42 of the tower's power and
// searches the square of half-side C44 around it: left at 0, the special
// would be free and would find nothing. Clan 2's is the lightning; clans
// with a tower ability have theirs.
void CheckTowerSpecials(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetClansCount(); ++i) {
        const DatClansRow& clan = dat.GetClansRows()[i];
        if (clan.id != 2 && TowerAbilityOfClan(clan.id) == -1)
            continue;
        if (!(clan.c42 > 0.0f))
            c.Report("Data_Clans", clan.id, 42, "the clan's tower special costs nothing: its cost is unset");
        if (!(clan.c44 > 0.0f))
            c.Report("Data_Clans", clan.id, 44, "the clan's tower special searches no ground: its range is unset");
    }
}

// A technique is paid in the points its clan earns (Data_Clans C26: Yang,
// else Yin); priced in the other kind, its clan could never research it.
void CheckTechniques(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetTechniquesCount(); ++i) {
        const DatTechniquesRow& t = dat.GetTechniquesRows()[i];
        const auto* clan = static_cast<const DatClansRow*>(dat.FindRow(DAT_Clans, t.c4));
        if (t.c4 < 0 || clan == nullptr)
            continue;
        const bool yang = t.c1 != 0;
        if (yang != (clan->c26 != 0))
            c.Report("Data_Techniques", t.id, 1,
                     std::string("is priced in ") + (yang ? "Yang" : "Yin") + " points, which clan " +
                         std::to_string(t.c4) + " does not earn (Data_Clans C26)");
    }
}

// An effect a row names must be an effect row with a particle system (whose
// file the effects' own check looks for): a row of nothing but defaults
// shows nothing where the table means a spark, a trail or a splash.
void NeedEffect(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t effect,
                const char* what)
{
    if (effect < 0)
        return;
    const auto* e = static_cast<const DatEffectsRow*>(dat.FindRow(DAT_Effects, effect));
    if (e == nullptr)
        c.Report(table, row, column, std::string("names effect ") + std::to_string(effect) + " as its " + what +
                                         ", which has no row");
    else if (e->c2.IsEmpty())
        c.Report(table, row, column, std::string("names effect ") + std::to_string(effect) + " as its " + what +
                                         ", whose row names no particle system (Data_Effects C2)");
}

// The effects of projectiles (launch, trail, hits by material, landings by
// ground, expiry) and of blows on units (by damage type), and the decal a
// projectile leaves.
void CheckEffectReferences(const DatLoader& dat, Checker& c)
{
    static const char* const kProjectileEffects[13] = {
        "launch effect",         "trail effect",          "hit effect (material 1)", "hit effect (material 0)",
        "hit effect (material 2)", "hit effect (material 3)", "ground effect (terrain 0)", "ground effect (terrain 3)",
        "ground effect (terrain 2)", "ground effect (water)", "ground effect (terrain 1)", "ground effect (terrain 4)",
        "expiry effect"};
    for (uint32_t i = 0; i < dat.GetProjectilesCount(); ++i) {
        const DatProjectilesRow& p = dat.GetProjectilesRows()[i];
        const int32_t effects[13] = {p.c26,
                                     p.c27,
                                     static_cast<int32_t>(p.c28),
                                     static_cast<int32_t>(p.c29),
                                     static_cast<int32_t>(p.c30),
                                     static_cast<int32_t>(p.c31),
                                     static_cast<int32_t>(p.c32),
                                     static_cast<int32_t>(p.c33),
                                     static_cast<int32_t>(p.c34),
                                     static_cast<int32_t>(p.c35),
                                     static_cast<int32_t>(p.c36),
                                     static_cast<int32_t>(p.c37),
                                     static_cast<int32_t>(p.c38)};
        for (int k = 0; k < 13; ++k)
            NeedEffect(dat, c, "Data_Projectiles", p.id, 26 + k, effects[k], kProjectileEffects[k]);
        const int32_t decal = static_cast<int32_t>(p.c84);
        if (decal >= 0) {
            const auto* row = static_cast<const DatDecalsRow*>(dat.FindRow(DAT_Decals, decal));
            if (row == nullptr)
                c.Report("Data_Projectiles", p.id, 84, "names decal " + std::to_string(decal) + ", which has no row");
            else if (row->c2 == 0 && row->c3 == 0 && row->c4 == 0 && row->c5 == 0)
                c.Report("Data_Projectiles", p.id, 84,
                         "names decal " + std::to_string(decal) + ", whose row has no size (Data_Decals C2..C5)");
        }
    }
    // The decals the game lays by number (lightning's scorches) are
    // written: the table has a row for every id below its bound, so a row of
    // nothing but defaults (no size) is a decal that was never written.
    for (const int32_t decal : {3, 4, 5}) {
        const auto* row = static_cast<const DatDecalsRow*>(dat.FindRow(DAT_Decals, decal));
        if (row == nullptr || (row->c2 == 0 && row->c3 == 0 && row->c4 == 0 && row->c5 == 0))
            c.Report("Data_Decals", decal, 2,
                     "the game lays this decal (a lightning strike's scorch), whose row has no size");
    }
    // A decal row that draws something lays the image of its material.
    for (uint32_t i = 0; i < dat.GetDecalsCount(); ++i) {
        const DatDecalsRow& d = dat.GetDecalsRows()[i];
        if (d.c2 == 0 && d.c3 == 0 && d.c4 == 0 && d.c5 == 0)
            continue;
        const int32_t material = static_cast<int32_t>(d.c1);
        const auto* m = static_cast<const DatMaterialsRow*>(dat.FindRow(DAT_Materials, material));
        if (m == nullptr || m->c2.IsEmpty())
            c.Report("Data_Decals", d.id, 1,
                     "names material " + std::to_string(material) + ", which names no texture (Data_Materials C2)");
    }
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        const uint32_t effects[6] = {u.c23, u.c24, u.c25, u.c26, u.c27, u.c28};
        for (int k = 0; k < 6; ++k)
            NeedEffect(dat, c, "Data_Units", u.id, 23 + k, static_cast<int32_t>(effects[k]), "hit effect");
    }
    for (const auto& [effect, name] : ContentEffects()) {
        const auto* e = static_cast<const DatEffectsRow*>(dat.FindRow(DAT_Effects, effect));
        if (e == nullptr || e->c2.IsEmpty())
            c.Report("Data_Effects", effect, 2,
                     std::string("the game starts this effect (") + name + "), whose row names no particle system");
    }
}

void NeedSoundEvent(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t event);

// A weapon's blows show and sound by what they strike: the weapon-effect
// row a weapon names has its effects and sound events, and is a row that
// was written (an unwritten one holds nothing but zeros, which would name
// effect 0 and sound 0 for every blow).
void CheckWeaponEffects(const DatLoader& dat, Checker& c)
{
    static const char* const kWhat[4] = {"telling blow's effect", "telling blow's sound", "glancing blow's effect",
                                         "blow's sound"};
    static const int32_t kMaterial[4] = {1, 0, 2, 3};
    for (uint32_t i = 0; i < dat.GetWeaponsCount(); ++i) {
        const DatWeaponsRow& w = dat.GetWeaponsRows()[i];
        const int32_t row = static_cast<int32_t>(w.c30);
        if (row == -1)
            continue;
        const auto* r = static_cast<const DatWeaponEffectsRow*>(dat.FindRow(DAT_WeaponEffects, row));
        if (r == nullptr) {
            c.Report("Data_Weapons", w.id, 30, "names weapon effect " + std::to_string(row) + ", which has no row");
            continue;
        }
        const int32_t columns[16] = {r->c1, r->c2,  r->c3,  r->c4,  r->c5,  r->c6,  r->c7,  r->c8,
                                     r->c9, r->c10, r->c11, r->c12, r->c13, r->c14, r->c15, r->c16};
        bool written = false;
        for (const int32_t v : columns)
            written = written || v != 0;
        if (!written) {
            c.Report("Data_Weapons", w.id, 30,
                     "names weapon effect " + std::to_string(row) + ", a row that was never written");
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            const std::string what = std::string(kWhat[k % 4]) + " (material " + std::to_string(kMaterial[k / 4]) + ")";
            if (k % 2 == 0)
                NeedEffect(dat, c, "Data_WeaponEffects", row, k + 1, columns[k], what.c_str());
            else
                NeedSoundEvent(dat, c, "Data_WeaponEffects", row, k + 1, columns[k]);
        }
    }
}

// A magic object the game places must have a row of its own (a name) in
// Data_MagicObjects, with a model that loads when it names one.
void NeedMagicObject(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t kind,
                     const std::string& what)
{
    const auto* m = static_cast<const DatMagicObjectsRow*>(dat.FindRow(DAT_MagicObjects, kind));
    if (m == nullptr || m->c1.IsEmpty())
        c.Report(table, row, column,
                 what + " magic object " + std::to_string(kind) + ", which has no row in Data_MagicObjects");
    else if (m->c2 != -1)
        c.Model(dat, "Data_MagicObjects", m->id, 2, m->c2);
}

// The magic objects that named abilities place, those the game places by
// number (the stir of a disturbed forest, 3, the mark a shot leaves, 5, and
// the warden of a full clan-0 dock, 29) and those the docks of the other
// clans summon (Data_Buildings C72).
void CheckMagicObjects(const DatLoader& dat, Checker& c)
{
    for (const int32_t kind : {3, 5, 29})
        NeedMagicObject(dat, c, "Data_MagicObjects", kind, -1, kind, "the game places");
    for (uint32_t i = 0; i < dat.GetBuildingsCount(); ++i) {
        const DatBuildingsRow& b = dat.GetBuildingsRows()[i];
        const int32_t kind = static_cast<int32_t>(b.c72);
        if (b.modelId != -1 && b.dockUnitKind != -1 && b.clan != 0 && kind != -1)
            NeedMagicObject(dat, c, "Data_Buildings", b.id, 72, kind, "summons");
    }
    for (uint32_t i = 0; i < dat.GetAbilitiesCount(); ++i) {
        const DatAbilitiesRow& a = dat.GetAbilitiesRows()[i];
        if (a.c1.IsEmpty() || a.c170 < 0)
            continue;
        NeedMagicObject(dat, c, "Data_Abilities", a.id, 170, a.c170, "places");
    }
}

// A sound event another row names must play at least one sound.
void NeedSoundEvent(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t event)
{
    if (event < 0)
        return;
    const auto* e = static_cast<const DatSoundEventsRow*>(dat.FindRow(DAT_SoundEvents, event));
    if (e == nullptr || e->c5 == -1)
        c.Report(table, row, column, "names sound event " + std::to_string(event) + ", which plays no sound");
}

// What a grove does: its two sounds play, and what flies out of its tree
// is a creature with a model that carries no weapon (a row left empty would
// let out five soldiers of kind 0). Row -1: nothing flies out.
void CheckForestAlerts(const DatLoader& dat, Checker& c)
{
    const char* table = "Data_ForestAlerts";
    for (uint32_t i = 0; i < dat.GetForestAlertsCount(); ++i) {
        const DatForestAlertsRow& r = dat.GetForestAlertsRows()[i];
        NeedSoundEvent(dat, c, table, r.id, 2, static_cast<int32_t>(r.c2));
        NeedSoundEvent(dat, c, table, r.id, 3, static_cast<int32_t>(r.c3));
        const int32_t lifeRow = static_cast<int32_t>(r.c4);
        if (lifeRow < 0)
            continue;
        const auto* life = static_cast<const DatAmbientLifeRow*>(dat.FindRow(DAT_AmbientLife, lifeRow));
        const std::string names = "names ambient-life row " + std::to_string(lifeRow);
        if (life == nullptr) {
            c.Report(table, r.id, 4, names + ", which has no row");
            continue;
        }
        const int32_t kind = static_cast<int32_t>(life->c1);
        const auto* u = static_cast<const DatUnitsRow*>(dat.FindRow(DAT_Units, kind));
        if (u == nullptr || u->c15 == -1)
            c.Report(table, r.id, 4,
                     names + ", whose unit kind " + std::to_string(kind) + " has no model (Data_Units C15)");
        else if (u->firstWeapon != -1 || u->secondWeapon != -1)
            c.Report(table, r.id, 4,
                     names + ", whose unit kind " + std::to_string(kind) +
                         " carries a weapon: a disturbed grove would let out fighters");
    }
}

void CheckSounds(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetSoundsCount(); ++i) {
        const DatSoundsRow& s = dat.GetSoundsRows()[i];
        if (!s.c1.IsEmpty() && !c.ArchiveHas("Sound/SFX.KPX", false, Narrow(s.c1)))
            c.Report("Data_Sounds", s.id, 1, "sound \"" + Narrow(s.c1) + "\" is not in Sound/SFX.KPX");
    }
    for (uint32_t i = 0; i < dat.GetSpeechFXCount(); ++i) {
        const DatSpeechFXRow& s = dat.GetSpeechFXRows()[i];
        if (!s.c1.IsEmpty() && !c.ArchiveHas("Sound/SPEECHFX.KPX", true, Narrow(s.c1)))
            c.Report("Data_SpeechFX", s.id, 1, "speech \"" + Narrow(s.c1) + "\" is not in Sound/SPEECHFX.KPX");
    }
    for (uint32_t i = 0; i < dat.GetSoundEventsCount(); ++i) {
        const DatSoundEventsRow& e = dat.GetSoundEventsRows()[i];
        const int32_t pairs[10] = {e.c5, e.c7, e.c9, e.c11, e.c13, e.c15, e.c17, e.c19, e.c21, e.c23};
        for (int k = 0; k < 10 && pairs[k] != -1; ++k) {
            const auto* s = static_cast<const DatSoundsRow*>(dat.FindRow(DAT_Sounds, pairs[k]));
            if (s == nullptr || s->c1.IsEmpty())
                c.Report("Data_SoundEvents", e.id, 5 + 2 * k,
                         "names sound " + std::to_string(pairs[k]) + ", which names no file");
        }
    }
    // Music: each track in each theme.
    for (uint32_t i = 0; i < dat.GetMusicCount(); ++i) {
        const DatMusicRow& m = dat.GetMusicRows()[i];
        if (m.c1.IsEmpty())
            continue;
        for (uint32_t t = 0; t < dat.GetThemesCount(); ++t) {
            const Z_String& theme = dat.GetThemesRows()[t].c1;
            if (theme.IsEmpty())
                continue;
            const std::string file = Narrow(m.c1) + "_" + Narrow(theme) + ".wav";
            if (!c.ArchiveHas("Sound/Music.KPX", false, file))
                c.Report("Data_Music", m.id, 1, "track \"" + file + "\" is not in Sound/Music.KPX");
        }
    }
    // The clans' sounds: sound events, except the speech rows of C18, C19,
    // C21 and C22; C20 and C23 are never read.
    for (uint32_t i = 0; i < dat.GetClanSFXCount(); ++i) {
        const DatClanSFXRow& r = dat.GetClanSFXRows()[i];
        const uint32_t columns[24] = {r.c1,  r.c2,  r.c3,  r.c4,  r.c5,  r.c6,  r.c7,  r.c8,
                                      r.c9,  r.c10, r.c11, r.c12, r.c13, r.c14, r.c15, r.c16,
                                      r.c17, r.c18, r.c19, r.c20, r.c21, r.c22, r.c23, r.c24};
        for (int col = 1; col <= 24; ++col) {
            const int32_t v = static_cast<int32_t>(columns[col - 1]);
            if (col == 20 || col == 23)
                continue;
            if (col == 18 || col == 19 || col == 21 || col == 22) {
                const auto* s = static_cast<const DatSpeechFXRow*>(dat.FindRow(DAT_SpeechFX, v));
                if (v >= 0 && (s == nullptr || s->c1.IsEmpty()))
                    c.Report("Data_ClanSFX", r.id, col,
                             "names speech row " + std::to_string(v) + ", which names no file");
            } else {
                NeedSoundEvent(dat, c, "Data_ClanSFX", r.id, col, v);
            }
        }
    }
    // The sounds the game plays by number.
    for (const auto& [sound, name] : ContentSoundRows()) {
        const auto* s = static_cast<const DatSoundsRow*>(dat.FindRow(DAT_Sounds, sound));
        if (s == nullptr || s->c1.IsEmpty())
            c.Report("Data_Sounds", sound, 1, std::string("the game plays this sound (") + name + "), which names no file");
    }
    // The events the game plays by number.
    for (const auto& [event, name] : ContentSoundEvents()) {
        const auto* e = static_cast<const DatSoundEventsRow*>(dat.FindRow(DAT_SoundEvents, event));
        if (e == nullptr || e->c5 == -1)
            c.Report("Data_SoundEvents", event, 5,
                     std::string("the game plays this event (") + name + "), which plays no sound");
    }
    for (uint32_t i = 0; i < dat.GetProjectilesCount(); ++i) {
        const DatProjectilesRow& p = dat.GetProjectilesRows()[i];
        const uint32_t sounds[12] = {
            static_cast<uint32_t>(p.c39), p.c40, p.c41, p.c42, p.c43, p.c44, p.c45, p.c46, p.c47, p.c48, p.c49, p.c50};
        for (int k = 0; k < 12; ++k)
            NeedSoundEvent(dat, c, "Data_Projectiles", p.id, 39 + k, static_cast<int32_t>(sounds[k]));
    }
}

// Each dialogue actor's archive under Sound/Dialogue holds its text table
// and a voice "NAME_LLLL.wav" for every line of that table.
void CheckDialogue(const DatLoader& dat, Checker& c)
{
    for (uint32_t i = 0; i < dat.GetDialogueResourcesCount(); ++i) {
        const DatDialogueResourcesRow& r = dat.GetDialogueResourcesRows()[i];
        if (r.c1.IsEmpty())
            continue;
        const std::string archive = "Sound/Dialogue/" + Narrow(r.c2);
        const std::string name = Narrow(r.c1);
        if (!c.FileExists(archive)) {
            c.Report("Data_DialogueResources", r.id, 2, "archive \"" + archive + "\" is missing");
            continue;
        }
        const Z_MountHandle mount = Z_MountArchive(Z_String(BelowFolder(archive).c_str()));
        const Z_TextTableHandle table = mount != nullptr ? Z_LoadTextTable(r.c1) : nullptr;
        if (table == nullptr) {
            c.Report("Data_DialogueResources", r.id, 1, "text table \"" + name + "\" is not in " + archive);
        } else {
            for (const Z_TextTableEntry& e : Z_GetTextTable(table)->m_Entries) {
                char voice[32];
                std::snprintf(voice, sizeof voice, "_%04u.wav", e.m_Id);
                if (!c.ArchiveHas(archive, false, name + voice))
                    c.Report("Data_DialogueResources", r.id, 1,
                             "line " + std::to_string(e.m_Id) + " has no voice \"" + name + voice + "\" in " + archive);
            }
        }
        Z_ReleaseTextTable(table);
        Z_UnmountArchive(mount);
    }
}

void CheckInterface(const DatLoader& dat, Checker& c)
{
    // The ground shadows' images (units, horses, world objects): without
    // one a shadow is a black square over whole ground cells.
    for (int32_t id : {36, 37}) {
        const auto* m = static_cast<const DatMaterialsRow*>(dat.FindRow(DAT_Materials, id));
        if (m == nullptr || m->c2.IsEmpty())
            c.Report("Data_Materials", id, 2, "names no shadow image");
        else
            c.NeedFile("Data_Materials", id, 2, "Textures/" + Narrow(m->c1) + "/" + Narrow(m->c2), "shadow image");
    }
    // Every material that names a texture: the image must be there.
    for (uint32_t i = 0; i < dat.GetMaterialsCount(); ++i) {
        const DatMaterialsRow& m = dat.GetMaterialsRows()[i];
        if (!m.c2.IsEmpty())
            c.NeedFile("Data_Materials", m.id, 2, "Textures/" + Narrow(m.c1) + "/" + Narrow(m.c2), "texture");
    }
    for (uint32_t i = 0; i < dat.GetScreensCount(); ++i) {
        const DatScreensRow& s = dat.GetScreensRows()[i];
        if (!s.c1.IsEmpty())
            c.NeedFile("Data_Screens", s.id, 1, Narrow(s.c1), "screen");
    }
    for (uint32_t i = 0; i < dat.GetCursorsCount(); ++i) {
        const DatCursorsRow& r = dat.GetCursorsRows()[i];
        const Z_String* files[4] = {&r.c1, &r.c2, &r.c3, &r.c4};
        for (int k = 0; k < 4; ++k)
            if (!files[k]->IsEmpty())
                c.NeedFile("Data_Cursors", r.id, k + 1, "Interface/Cursors/" + Narrow(*files[k]), "cursor");
    }
    for (uint32_t i = 0; i < dat.GetEffectsCount(); ++i) {
        const DatEffectsRow& e = dat.GetEffectsRows()[i];
        if (!e.c2.IsEmpty())
            c.NeedFile("Data_Effects", e.id, 2, "Effects/" + Narrow(e.c2), "particle system");
    }
}

// The texts the tables name by id: the key configuration's command and
// category names, the detail levels' names in the options, and the console
// tooltip rows that the console's controls name.
// A tooltip row (rows the table's bound leaves out do not exist) and its
// text in "Console_ToolTips".
void NeedTip(const DatLoader& dat, Checker& c, const char* table, int32_t row, int column, int32_t tip,
             const std::string& why)
{
    const auto* r = static_cast<const DatConsoleToolTipsRow*>(dat.FindRow(DAT_ConsoleToolTips, tip));
    if (r == nullptr)
        c.Report(table, row, column, why + "tooltip row " + std::to_string(tip) + ", which does not exist");
    else
        c.NeedText("Data_ConsoleToolTips", r->id, 1, "Console_ToolTips", r->c1);
}

// The console's build buttons, of the four skins.
bool IsBuildButton(int32_t id)
{
    return (id >= 762 && id <= 774) || (id >= 790 && id <= 802) || (id >= 818 && id <= 829) || (id >= 845 && id <= 856);
}

void CheckTexts(const DatLoader& dat, Checker& c)
{
    // The tips the console shows by number, and the tips that name unit and
    // building kinds (0, every row's default, names none).
    for (const auto& [tip, name] : ContentTipRows())
        NeedTip(dat, c, "Data_ConsoleToolTips", tip, 1, tip, std::string("the console shows this tip (") + name + "): ");
    // Every kind the game can show (one with a model) has a name: the
    // console's tooltips and information area show it.
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& r = dat.GetUnitsRows()[i];
        if (static_cast<int32_t>(r.c57) > 0)
            NeedTip(dat, c, "Data_Units", r.id, 57, static_cast<int32_t>(r.c57), "names ");
        else if (r.c15 != -1)
            c.Report("Data_Units", r.id, 57, "the kind has a model but no name tooltip row");
    }
    for (uint32_t i = 0; i < dat.GetBuildingsCount(); ++i) {
        const DatBuildingsRow& r = dat.GetBuildingsRows()[i];
        if (static_cast<int32_t>(r.c55) > 0)
            NeedTip(dat, c, "Data_Buildings", r.id, 55, static_cast<int32_t>(r.c55), "names ");
        else if (r.modelId != -1)
            c.Report("Data_Buildings", r.id, 55, "the kind has a model but no name tooltip row");
        if (static_cast<int32_t>(r.c56) > 0)
            NeedTip(dat, c, "Data_Buildings", r.id, 56, static_cast<int32_t>(r.c56), "names ");
    }
    for (uint32_t i = 0; i < dat.GetHotKeysCount(); ++i) {
        const DatHotKeysRow& r = dat.GetHotKeysRows()[i];
        c.NeedText("Data_HotKeys", r.id, 3, "Key_Commands", r.c3);
    }
    for (uint32_t i = 0; i < dat.GetHotKeyGroupsCount(); ++i) {
        const DatHotKeyGroupsRow& r = dat.GetHotKeyGroupsRows()[i];
        c.NeedText("Data_HotKeyGroups", r.id, 1, "Key_Commands", r.c1);
    }
    for (uint32_t i = 0; i < dat.GetGameLODCount(); ++i) {
        const DatGameLODRow& r = dat.GetGameLODRows()[i];
        c.NeedText("Data_GameLOD", r.id, 2, "Front_End", r.c2);
    }
    for (uint32_t i = 0; i < dat.GetControlsCount(); ++i) {
        const DatControlsRow& r = dat.GetControlsRows()[i];
        // A build button's tooltip is titled with its title row.
        if (IsBuildButton(r.id) && static_cast<int32_t>(r.c2) >= 0 && static_cast<int32_t>(r.c3) < 0)
            c.Report("Data_Controls", r.id, 3, "the build button of building kind " + std::to_string(r.c2) +
                                                   " names no title tooltip row");
        const uint32_t tips[2] = {r.c3, r.c4};
        for (int k = 0; k < 2; ++k) {
            if (static_cast<int32_t>(tips[k]) < 0)
                continue;
            const auto* tip = static_cast<const DatConsoleToolTipsRow*>(
                dat.FindRow(DAT_ConsoleToolTips, static_cast<int32_t>(tips[k])));
            if (tip == nullptr)
                c.Report("Data_Controls", r.id, 3 + k,
                         "names tooltip row " + std::to_string(tips[k]) + ", which does not exist");
            else
                c.NeedText("Data_ConsoleToolTips", tip->id, 1, "Console_ToolTips", tip->c1);
        }
    }
}

// The levels of the Levels folder: ground that has a texture everywhere, and
// water bodies that hold water (ground below their level).
void CheckLevels(std::vector<ContentProblem>& problems)
{
    std::vector<PlatDirEntry> entries;
    std::string folder;
    if (!Plat_ResolvePath("Levels", folder) || !Plat_ListDirectory(folder.c_str(), entries))
        return;
    Terrain_SetResourceLoading(false);
    for (const PlatDirEntry& e : entries) {
        if (e.isDirectory || e.name.size() < 4 || !Plat_EqualNoCase(e.name.c_str() + e.name.size() - 4, ".kdk"))
            continue;
        const std::string path = "Levels/" + e.name;
        auto report = [&](const std::string& message) {
            problems.push_back(ContentProblem{path, -1, "", path + ": " + message});
        };
        std::string bytes;
        if (Plat_ReadHostFile((folder + "/" + e.name).c_str(), &bytes) != PLAT_HOST_READ_OK ||
            bytes.size() > LEVEL_MAX_FILE_BYTES) {
            report("cannot be read");
            continue;
        }
        auto level = std::make_unique<Level>();
        if (!level->LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String(path.c_str())) ||
            level->GetTerrain() == nullptr) {
            report("does not load");
            continue;
        }
        const Terrain& t = *level->GetTerrain();
        const int32_t textures = static_cast<int32_t>(t.GetBlockValues().m_TextureNames.size());
        uint32_t bare = 0;
        std::map<uint32_t, uint32_t> wet;
        for (uint32_t j = 0; j < t.GetVerticesDown(); ++j)
            for (uint32_t i = 0; i < t.GetVerticesAcross(); ++i) {
                const TerrainVertex& v = t.GetVertex(i, j);
                bare += v.m_Texture < 0 || v.m_Texture >= textures ? 1u : 0u;
                if (v.m_WaterBody != 0)
                    ++wet[v.m_WaterBody];
            }
        if (bare != 0)
            report(std::to_string(bare) + " ground points have no texture (a \"ground\" line is missing?)");
        for (const TerrainWaterBody& w : t.GetWaterBodies())
            if (wet[w.m_Id] == 0)
                report("water body " + std::to_string(w.m_Id) + " holds no water: no ground lies below its level");
        // A water point draws from the water body of the ground it stands on:
        // its pond, or the pond's shore where peasants can walk.
        for (size_t k = 0; k < level->m_WaterPoints.size(); ++k) {
            const WaterPointRecord& w = level->m_WaterPoints[k];
            if (!t.GetWaterBodyAt(w.m_Position[0], w.m_Position[1], nullptr))
                report("water point " + std::to_string(k) + " at " + std::to_string(static_cast<int>(w.m_Position[0])) +
                       " " + std::to_string(static_cast<int>(w.m_Position[1])) + " stands in no water");
        }
    }
}

}  // namespace

std::string FormatContentProblem(const ContentProblem& p)
{
    if (p.row < 0)
        return p.message;
    return p.table + " row " + std::to_string(p.row) + (p.column.empty() ? "" : " " + p.column) + ": " + p.message;
}

const std::vector<int32_t>& ContentUnitStates()
{
    static const std::vector<int32_t> states = {0, 2, 3, 4, 5, 10, 11, 12, 13, 17, 20, 26, 27, 28, 29};
    return states;
}

const std::vector<int32_t>& ContentRiderStates()
{
    static const std::vector<int32_t> states = {36, 38, 48, 53, 54};
    return states;
}

const std::vector<int32_t>& ContentPeasantStates()
{
    static const std::vector<int32_t> states = {55, 58, 61, 64, 65, 66, 68, 70, 71};
    return states;
}

const std::vector<std::pair<int32_t, const char*>>& ContentSoundEvents()
{
    static const std::vector<std::pair<int32_t, const char*>> events = {
        {2, "a console panel opens"},
        {12, "a console button goes down"},
        {13, "a console button comes up"},
        {51, "a boulder strikes"},
        {52, "a boulder falls into water"},
        {54, "a boulder rolls"},
        {55, "a boulder crushes a unit"},
        {57, "the crypt summons"},
        {224, "a clan-0 dock's summons throws up stones"},
        {74, "a building's fire blazes"},
        {75, "a building burns"},
        {76, "a building's fire dies down"},
        {201, "a building of clan 0 collapses"},
        {227, "the statistics finish counting"},
        {228, "the statistics count"},
        {260, "a magic object is hit"},
        {367, "a building of clan 2 collapses"},
        {410, "lightning strikes"},
        {416, "a unit of kind 39 comes out of a building's batch"},
        {428, "a main menu item flies in"},
        {432, "the main menu is left"},
        {433, "the main menu is returned to"},
        {434, "the main menu opens"},
        {435, "the main menu flashes"},
        {436, "the main menu's companion shows"},
        {437, "the main menu's model is lifted"},
        {518, "a building of clan 3 collapses"},
        {601, "a teleport"},
        {649, "a building of clan 5 collapses"},
    };
    return events;
}

const std::vector<std::pair<int32_t, const char*>>& ContentEffects()
{
    static const std::vector<std::pair<int32_t, const char*>> effects = {
        {2, "a body raised again"},
        {24, "a shot strikes a static object"},
        {66, "a boulder strikes"},
        {67, "a boulder falls into water"},
        {68, "a boulder rolls"},
        {75, "the crypt summons"},
        {79, "a building of clan 0 collapses"},
        {80, "a building of clan 2 collapses"},
        {81, "a building of clan 3 collapses"},
        {82, "a building of clan 5 collapses"},
        {85, "a tree burns"},
        {149, "a running horse's dust (terrain types 0, 3, 4, 6)"},
        {150, "a running horse's dust (terrain type 1)"},
        {151, "a running horse's dust (terrain type 2)"},
        {152, "a running horse's dust (terrain type 5)"},
        {155, "a body breaks apart"},
        {188, "a body breaks apart, without the maturity option"},
        {197, "a led horse's harness (clans 0 and 3)"},
        {198, "a led horse's harness (clan 2)"},
        {199, "a led horse's harness (clan 5)"},
        {252, "the crypt's summons fall"},
        {278, "a lightning bolt"},
        {279, "a lightning strike"},
        {312, "a shot strikes a magic object"},
        {347, "the game starts"},
        {349, "the raven hides"},
        {352, "the raven shows"},
        {354, "a lightning bolt's end"},
        {356, "a clan-0 dock's summons throws up dust"},
        {357, "a clan-0 dock fills"},
        {388, "a rider mounts"},
        {389, "a rider dismounts"},
        {428, "a teleport"},
        {433, "a burnt tree falls (ground style 0)"},
        {434, "a burnt tree falls (ground style 1)"},
        {435, "a burnt tree falls (ground style 2)"},
        {438, "fire strikes a tree (ground style 0)"},
        {439, "fire strikes a tree (ground style 1)"},
        {440, "fire strikes a tree (ground style 2)"},
        {441, "a blow strikes a tree (ground style 0)"},
        {442, "a blow strikes a tree (ground style 1)"},
        {443, "a blow strikes a tree (ground style 2)"},
        {446, "a tree falls (ground style 0)"},
        {447, "a tree falls (ground style 1)"},
        {448, "a tree falls (ground style 2)"},
        {475, "a unit's dust on land"},
        {513, "a wake in water"},
        {516, "a running wake in water"},
        {542, "the dead rise"},
        {543, "the raiser's glow"},
    };
    return effects;
}

const std::vector<std::pair<int32_t, const char*>>& ContentSoundRows()
{
    static const std::vector<std::pair<int32_t, const char*>> sounds = {
        {289, "the options' sample sound"},
        {781, "the rain"},
    };
    return sounds;
}

const std::vector<std::pair<int32_t, const char*>>& ContentTipRows()
{
    static const std::vector<std::pair<int32_t, const char*>> tips = {
        {82, "the rice cost label"},
        {101, "the water cost label"},
        {104, "the Yang cost label"},
        {105, "the Yang price label"},
        {106, "the Yang total"},
        {107, "the Yin cost label"},
        {108, "the Yin price label"},
        {109, "the Yin total"},
        {36, "a watchtower to man"},
        {98, "a unit the building trains"},
        {99, "nothing for the unit at the building"},
    };
    return tips;
}

const char* ContentStateName(int32_t state)
{
    const auto it = StateNames().find(state);
    return it != StateNames().end() ? it->second : "unnamed";
}

// The console's icons: every icon a row names exists, and everything the
// console shows has one (a unit kind or a building kind with a model, a
// technique a building researches or a button starts, a battle gear that is
// sold or that a unit kind takes); without one its button or portrait is a
// blank square.
void CheckConsoleIcons(const DatLoader& dat, Checker& c)
{
    const std::string folder = "Interface/uvas/Console/";
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        if (u.c15 != -1 && u.c60.IsEmpty())
            c.Report("Data_Units", u.id, 60, "the kind has a model but names no console icon");
    }
    for (uint32_t i = 0; i < dat.GetBuildingsCount(); ++i) {
        const DatBuildingsRow& b = dat.GetBuildingsRows()[i];
        if (b.modelId != -1 && b.iconName.IsEmpty())
            c.Report("Data_Buildings", b.id, 67, "the kind has a model but names no console icon");
    }
    std::vector<bool> shownTechnique(dat.GetTechniquesCount(), false);
    for (uint32_t i = 0; i < dat.GetControlsCount(); ++i) {
        const DatControlsRow& r = dat.GetControlsRows()[i];
        if (r.c5 >= 0 && static_cast<uint32_t>(r.c5) < shownTechnique.size())
            shownTechnique[static_cast<uint32_t>(r.c5)] = true;
    }
    for (uint32_t i = 0; i < dat.GetTechniquesCount(); ++i) {
        const DatTechniquesRow& t = dat.GetTechniquesRows()[i];
        if (!t.c10.IsEmpty())
            c.NeedFile("Data_Techniques", t.id, 10, folder + Narrow(t.c10), "console icon");
        else if (static_cast<int32_t>(t.c11) != -1 || (static_cast<uint32_t>(t.id) < shownTechnique.size() && shownTechnique[static_cast<uint32_t>(t.id)]))
            c.Report("Data_Techniques", t.id, 10, "the technique is researched or offered but names no console icon");
    }
    std::vector<bool> takenGear(dat.GetBattleGearCount(), false);
    for (uint32_t i = 0; i < dat.GetUnitsCount(); ++i) {
        const DatUnitsRow& u = dat.GetUnitsRows()[i];
        for (const int32_t gear : {static_cast<int32_t>(u.c98), static_cast<int32_t>(u.c100),
                                   static_cast<int32_t>(u.c101), static_cast<int32_t>(u.c102)})
            if (gear >= 0 && static_cast<uint32_t>(gear) < takenGear.size())
                takenGear[static_cast<uint32_t>(gear)] = true;
    }
    for (uint32_t i = 0; i < dat.GetBattleGearCount(); ++i) {
        const DatBattleGearRow& g = dat.GetBattleGearRows()[i];
        if (!g.c5.IsEmpty())
            c.NeedFile("Data_BattleGear", g.id, 5, folder + Narrow(g.c5), "console icon");
        else if (g.riceCost != 0 || g.waterCost != 0 || (static_cast<uint32_t>(g.id) < takenGear.size() && takenGear[static_cast<uint32_t>(g.id)]))
            c.Report("Data_BattleGear", g.id, 5, "the gear is sold or taken but names no console icon");
    }
}

std::vector<ContentProblem> CheckGameFolder(const std::string& gameFolder)
{
    std::vector<ContentProblem> problems;
    const std::string before = Plat_GetCurrentDirectory();
    if (!Plat_SetCurrentDirectory(gameFolder.c_str())) {
        problems.push_back(ContentProblem{"", -1, "", "the game folder \"" + gameFolder + "\" is missing"});
        return problems;
    }
    {
        DatLoader dat;
        if (!dat.Load(Z_String("Orvane Tessel.Dat"))) {
            problems.push_back(ContentProblem{"", -1, "", "the game-data file \"Orvane Tessel.Dat\" does not load"});
        } else {
            Checker c(problems);
            CheckUnits(dat, c);
            CheckUnitSources(dat, c);
            CheckBuildings(dat, c);
            CheckGearBuildings(dat, c);
            CheckUnitEntries(dat, c);
            CheckObjectsAndProjectiles(dat, c);
            CheckWeapons(dat, c);
            CheckTechniques(dat, c);
            CheckEffectReferences(dat, c);
            CheckWeaponEffects(dat, c);
            CheckNamedAbilities(dat, c);
            CheckHeroes(dat, c);
            CheckTowerSpecials(dat, c);
            CheckMagicObjects(dat, c);
            CheckSounds(dat, c);
            CheckForestAlerts(dat, c);
            CheckDialogue(dat, c);
            CheckInterface(dat, c);
            CheckTexts(dat, c);
            CheckConsoleIcons(dat, c);
        }
        CheckLevels(problems);
    }
    Plat_SetCurrentDirectory(before.c_str());
    return problems;
}
