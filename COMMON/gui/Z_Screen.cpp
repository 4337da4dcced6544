/*
 * Keeps loaded screens in one shared list and takes each from file bytes to drawn frames. Read
 * fills one pool per control type, m_Controls points into those pools, and showing or activating a
 * control adds the same pointer to a draw or input list. UpdateAndDraw then steps transitions and
 * draws 3D controls, 2D controls, particles, highlights and the tooltip, in that order. Handles
 * and control pointers are addresses of std::list nodes, which stay put while other nodes come and
 * go. InitSystem sets up the renderer objects and the model system, and ShutdownSystem drops the
 * screens before the caches they use.
 */
#include "gui/Z_Screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>

#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"
#include "gui/Z_Font.h"
#include "gui/Z_TextElement.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

namespace {

// A handle is the address of a node in this list, so the container must never move its elements; a
// vector would break every handle when it grew.
std::list<Z_Screen>& ScreenCache()
{
    static std::list<Z_Screen> cache;
    return cache;
}

// Stamped on each screen that reads successfully, so that ReleaseByTag can later drop the whole
// set at once.
int32_t sScreenTag = -1;
uint32_t sInvalidations = 0;
Z_GuiFrame sGuiFrame;
Z_String sLoadError;
Z_RastHandle sScreenVertexBuffer = nullptr;
Z_RastHandle sScreenMaterial = nullptr;

template <class T>
void EraseFrom(std::vector<T*>& list, const Z_Control* control)
{
    // std::remove shifts the kept pointers forward in their old order and erase cuts off the tail.
    // The lists only borrow their controls, so none is destroyed here.
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

}  // namespace

// A laid-out size of 0 by 0 differs from any real screen size, so the first UpdateLayout does its
// work.
Z_Screen::Z_Screen()
    : m_pUser(nullptr),
      m_HighlightsOn(1),
      m_TooltipsOn(1),
      m_HoverTakesFocus(0),
      m_LaidOutWidth(0),
      m_LaidOutHeight(0),
      m_UseCount(0),
      m_LeftPressed(0),
      m_EnterHeld(0),
      m_ResourceTag(-1),
      m_TextTable(nullptr),
      m_OwnedTable(nullptr),
      m_Focus(nullptr),
      m_Hover(nullptr),
      m_Tooltip(nullptr)
{
}

Z_Screen::~Z_Screen()
{
    Clear();
}

// --- Screen cache ----------------------------------------------------------

UVAnimationCache& Z_Screen::GetAnimationCache()
{
    static UVAnimationCache cache;
    return cache;
}

// The use count holds the uses beyond the first: a new screen starts at 0 and a second load of the
// same path makes it 1. Two loads therefore need two calls to Release, the first lowering the
// count to 0 and the second erasing the screen.
Z_ScreenHandle Z_Screen::Load(const Z_String& path, uint32_t relativeNames)
{
    for (Z_Screen& s : ScreenCache())
        if (s.m_Name == path) {
            ++s.m_UseCount;
            return &s;
        }
    std::vector<uint8_t> bytes;
    if (!Z_ReadWholeFile(path, bytes, MAX_FILE_BYTES))
        return nullptr;
    // The screen is built inside the list and read there, because its final address is the handle
    // that callers get.
    ScreenCache().emplace_back();
    Z_Screen& screen = ScreenCache().back();
    screen.m_Name = path;
    Z_String folder;
    path.GetDirectory(folder, true);
    int read = 0;
    try {
        read = screen.Read(bytes.data(), bytes.size(), folder, relativeNames);
    } catch (const std::bad_alloc&) {
        read = 0;  // memory running out refuses the file like any fault in it
    }
    if (!read) {
        // A refused file leaves nothing behind: a later load reads it again.
        std::fprintf(stderr, "Screen %s refused: %s\n", path.GetUtf8().c_str(), sLoadError.GetUtf8().c_str());
        ScreenCache().pop_back();
        return nullptr;
    }
    return &screen;
}

// Addresses are compared without reading through the handle. The handle comes back even when its
// screen has just been erased, so the result only tells that it was found and must not be used as
// a screen.
Z_ScreenHandle Z_Screen::Release(Z_ScreenHandle handle)
{
    auto& cache = ScreenCache();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (&*it == handle) {
            if (it->m_UseCount == 0)
                cache.erase(it);
            else
                --it->m_UseCount;
            return handle;
        }
    return nullptr;
}

// Use counts are ignored: a screen with this tag goes even if several loads still share it.
void Z_Screen::ReleaseByTag(int32_t tag)
{
    ScreenCache().remove_if([tag](const Z_Screen& s) { return s.m_ResourceTag == tag; });
}

void Z_Screen::ReleaseAll()
{
    ScreenCache().clear();
}

Z_Screen* Z_Screen::FromHandle(Z_ScreenHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    for (Z_Screen& s : ScreenCache())
        if (&s == handle)
            return &s;
    return nullptr;
}

uint32_t Z_Screen::GetCachedCount()
{
    return static_cast<uint32_t>(ScreenCache().size());
}

int32_t Z_Screen::SetResourceTag(int32_t tag)
{
    const int32_t old = sScreenTag;
    sScreenTag = tag;
    return old;
}

// Clears only the remembered size. Each screen lays itself out again at its next UpdateLayout,
// even if the resolution is the same.
void Z_Screen::ForgetLayout()
{
    for (Z_Screen& s : ScreenCache()) {
        s.m_LaidOutWidth = 0;
        s.m_LaidOutHeight = 0;
    }
}

// Drops no screen. The counter lets code that keeps its own derived resources notice a change by
// comparing it with the value it saw last.
void Z_Screen::InvalidateCachedResources()
{
    ++sInvalidations;
    ForgetLayout();
}

uint32_t Z_Screen::GetInvalidationCount()
{
    return sInvalidations;
}

int Z_Screen::InitRenderer()
{
    sScreenVertexBuffer = RasterizerCreateVertexBuffer(Z_String("ScreenVertexBuffer"), 0x144, 2000, 0, nullptr, 0, 0);
    sScreenMaterial = Z_MaterialPool::FindOrLoad(Z_String("Z_Screen_Material"), nullptr, 0);
    return (sScreenVertexBuffer != nullptr && sScreenMaterial != nullptr) ? 1 : 0;
}

ModelSystem& Z_Screen::GetModelSystem()
{
    static ModelSystem system;
    return system;
}

int Z_Screen::InitSystem(const Z_String& modelsFolder)
{
    // The interface's models draw their animation choices from streams of
    // their own, never from the simulation's.
    static Z_Random guiRandomA, guiRandomB;
    if (!InitRenderer())
        return 0;
    std::error_code error;
    std::string host;
    if (!Z_GetHostPath(modelsFolder, host))
        return 0;
    // The existence test has to come first: create_directories returns false when the folder is
    // already there, which would otherwise look like a failure.
    if (!std::filesystem::exists(host, error) && !std::filesystem::create_directories(host, error))
        return 0;
    return GetModelSystem().Init(&guiRandomA, &guiRandomB, modelsFolder, 0);
}

// Screens go first because clearing them gives back their uses of the animation cache, which is
// emptied last.
void Z_Screen::ShutdownSystem()
{
    ReleaseAll();
    if (sScreenVertexBuffer)
        RasterizerReleaseVertexBuffer(sScreenVertexBuffer);
    sScreenVertexBuffer = nullptr;
    sScreenMaterial = nullptr;
    GetModelSystem().Shutdown();
    GetAnimationCache().ReleaseAll();
}

// --- Reading ---------------------------------------------------------------

template <class T>
Z_Control* Z_Screen::AddTo(std::list<T>& pool, const T& control)
{
    // The control is copied into a list node, and m_Controls keeps the node's address. Since
    // m_Controls grows in the order of these calls, it decides which control a search finds first
    // when ids or names repeat.
    pool.push_back(control);
    m_Controls.push_back(&pool.back());
    return &pool.back();
}

// Each overload only picks the pool. The returned pointer is the screen's own copy, so later
// changes to the argument have no effect on the screen.
Z_Control* Z_Screen::AddControl(const Z_Picture& c) { return AddTo(m_Pictures, c); }
Z_Control* Z_Screen::AddControl(const Z_Label& c) { return AddTo(m_Labels, c); }
Z_Control* Z_Screen::AddControl(const Z_Button& c) { return AddTo(m_Buttons, c); }
Z_Control* Z_Screen::AddControl(const Z_ProgressBar& c) { return AddTo(m_ProgressBars, c); }
Z_Control* Z_Screen::AddControl(const Z_EditBox& c) { return AddTo(m_EditBoxes, c); }
Z_Control* Z_Screen::AddControl(const Z_ListBox& c) { return AddTo(m_ListBoxes, c); }
Z_Control* Z_Screen::AddControl(const Z_ComboBox& c) { return AddTo(m_ComboBoxes, c); }
Z_Control* Z_Screen::AddControl(const Z_CheckBox& c) { return AddTo(m_CheckBoxes, c); }
Z_Control* Z_Screen::AddControl(const Z_StateButton& c) { return AddTo(m_StateButtons, c); }
Z_Control* Z_Screen::AddControl(const Z_RadioGroup& c) { return AddTo(m_RadioGroups, c); }
Z_Control* Z_Screen::AddControl(const Z_ModelView& c) { return AddTo(m_ModelViews, c); }
Z_Control* Z_Screen::AddControl(const Z_TextButton& c) { return AddTo(m_TextButtons, c); }
Z_Control* Z_Screen::AddControl(const Z_ModelButton& c) { return AddTo(m_ModelButtons, c); }
Z_Control* Z_Screen::AddControl(const Z_EffectView& c) { return AddTo(m_EffectViews, c); }

// Clear relies on this list being complete: a pool missing here would keep its controls after
// m_Controls had been emptied. Tooltips are not controls, and Clear empties them separately.
template <class F>
void Z_Screen::ForEachPool(F f)
{
    f(m_Pictures);
    f(m_Buttons);
    f(m_CheckBoxes);
    f(m_Labels);
    f(m_EditBoxes);
    f(m_ListBoxes);
    f(m_ComboBoxes);
    f(m_StateButtons);
    f(m_RadioGroups);
    f(m_ProgressBars);
    f(m_ModelViews);
    f(m_TextButtons);
    f(m_ModelButtons);
    f(m_EffectViews);
}

Z_Tooltip* Z_Screen::AddElement(const Z_Tooltip& tooltip)
{
    // The lowest id not in use: elements are only ever added here and
    // removed all together, so the ids in use are 0 .. count - 1.
    const int32_t id = static_cast<int32_t>(m_Tooltips.size());
    m_Tooltips.push_back(tooltip);
    m_Tooltips.back().SetId(id);
    return &m_Tooltips.back();
}

Z_Tooltip* Z_Screen::FindElement(int32_t id) const
{
    if (id < 0)
        return nullptr;
    for (const Z_Tooltip& t : m_Tooltips)
        if (t.GetId() == id)
            return const_cast<Z_Tooltip*>(&t);
    return nullptr;
}

// Reads a u32 count and that many records of one type. A control joins the pool before its record
// is read, so a failure leaves a half-read one behind; the caller must then give up the whole
// screen, as Load does.
template <class T>
int Z_Screen::ReadSection(Z_ScreenReadContext& context, std::list<T>& pool)
{
    uint32_t count = 0;
    if (!context.cursor->Get(count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        Z_Control* control = AddTo(pool, T());
        if (!control->LoadRecord(context)) {
            // The general reason is used only when the control has not already given a more exact
            // one.
            if (context.error.IsEmpty())
                context.Refuse(control->GetId(), "its record is cut short");
            return 0;
        }
        control->ResolveTexts(m_TextTable);
        Z_String text("");
        // The branch is chosen at compile time for the pool's type. The base-class test also takes
        // types derived from Z_Label, while the other two match their exact type.
        if constexpr (std::is_base_of_v<Z_Label, T>) {
            if (m_TextTable) {
                Z_GetText(m_TextTable, text, static_cast<Z_Label*>(control)->GetTextId());
                static_cast<Z_Label*>(control)->SetText(text);
            }
        } else if constexpr (std::is_same_v<T, Z_CheckBox>) {
            if (m_TextTable) {
                Z_GetText(m_TextTable, text, static_cast<Z_CheckBox*>(control)->GetLabelTextId());
                static_cast<Z_CheckBox*>(control)->SetLabel(text);
            }
        } else if constexpr (std::is_same_v<T, Z_TextButton>) {
            // Unlike labels and check boxes, a text button has its text set here even without a
            // table.
            auto* button = static_cast<Z_TextButton*>(control);
            if (m_TextTable)
                Z_GetText(m_TextTable, text, button->GetTextId());
            else
                text = Z_String("Aa");
            button->SetText(text);
        }
    }
    return 1;
}

const Z_String& Z_Screen::GetLoadError()
{
    return sLoadError;
}

// Reads the version, the text table name, ten control sections, the tooltips and four more control
// sections. Nothing marks the sections in the data, so their order is the format: swapping two
// calls would read one type's records as another's.
int Z_Screen::Read(const uint8_t* data, size_t size, const Z_String& folder, uint32_t relativeNames)
{
    sLoadError = Z_String("");
    Z_DataCursor cursor(data, size);
    Z_ScreenReadContext context;
    context.cursor = &cursor;
    context.folder = folder;
    context.relativeNames = relativeNames;
    context.animations = &GetAnimationCache();
    if (!cursor.Get(context.version) || context.version == 0)
        return 0;
    Z_String tableName;
    if (!cursor.Get(tableName))
        return 0;
    if (!tableName.IsEmpty()) {
        m_OwnedTable = Z_LoadTextTable(folder + tableName);
        // m_OwnedTable marks the table as this screen's to release, while m_TextTable is the one
        // used for lookups and may also point to a borrowed table.
        m_TextTable = m_OwnedTable;
    }
    context.table = m_TextTable;
    // Names written without a folder are found in the screen's folder while
    // the screen reads; the current directory is given back afterwards, so
    // that what loads later by relative path is found where it was before.
    Z_String previousDirectory;
    Z_GetCurrentDirectory(previousDirectory);
    // The destructor puts the directory back on every way out, including an exception from a
    // section. It holds a reference, so previousDirectory must be declared before it: locals are
    // destroyed in reverse order.
    struct RestoreDirectory {
        const Z_String& previous;
        bool changed;
        ~RestoreDirectory()
        {
            if (changed)
                Z_SetCurrentDirectory(previous);
        }
    } restore{previousDirectory, !folder.IsEmpty()};
    if (!folder.IsEmpty())
        Z_SetCurrentDirectory(folder);
    // The && chain stops at the first failed section, since the cursor is then no longer at the
    // start of a section.
    int ok = ReadSection(context, m_Pictures) && ReadSection(context, m_Buttons) && ReadSection(context, m_Labels) &&
             ReadSection(context, m_EditBoxes) && ReadSection(context, m_ListBoxes) &&
             ReadSection(context, m_ComboBoxes) && ReadSection(context, m_CheckBoxes) &&
             ReadSection(context, m_StateButtons) && ReadSection(context, m_RadioGroups) &&
             ReadSection(context, m_ProgressBars);
    if (ok) {
        // Tooltips have their own loop because they go through AddElement, which numbers them,
        // rather than into m_Controls. A tooltip joins the screen only after it has loaded.
        uint32_t count = 0;
        ok = cursor.Get(count);
        for (uint32_t i = 0; ok && i < count; ++i) {
            Z_Tooltip tooltip;
            ok = tooltip.Load(context);
            if (ok)
                AddElement(tooltip);
        }
    }
    ok = ok && ReadSection(context, m_ModelViews) && ReadSection(context, m_TextButtons) &&
         ReadSection(context, m_ModelButtons) && ReadSection(context, m_EffectViews);
    // Taken over before the failure test, so that a refused screen also gives back the animations
    // bound so far when Load removes it.
    m_Animations = std::move(context.bound);
    if (!ok) {
        sLoadError = context.error.IsEmpty() ? Z_String("the file is cut short") : context.error;
        return 0;
    }
    // Linking waits for the last section, because a followed control may stand in any pool,
    // including one read after its follower.
    LinkByName();
    // Only a screen that was read completely gets the current tag.
    m_ResourceTag = sScreenTag;
    return 1;
}

void Z_Screen::LinkByName()
{
    // The first control of each name, found once for all the links.
    std::map<Z_String, Z_Control*> byName;
    // The map is built at the first link that has a name, so a screen without such links never
    // pays for it. emplace does not replace an existing key, which is what keeps the first control
    // of a repeated name.
    bool named = false;
    auto link = [&](Z_BoneLink& l, auto* control) {
        // Cleared before the early return, so that a copied control without a followed name cannot
        // go on pointing at a control of the screen it was copied from.
        l.control = nullptr;
        if (l.fileControlName.IsEmpty())
            return;
        if (!named) {
            for (Z_Control* c : m_Controls)
                byName.emplace(c->GetName(), c);
            named = true;
        }
        const auto found = byName.find(l.fileControlName);
        // A name that matches no control passes null, so the follower ends up with no control
        // rather than an old one.
        control->Follow(found == byName.end() ? nullptr : found->second, l.fileBoneName);
    };
    for (Z_TextButton& b : m_TextButtons)
        link(const_cast<Z_BoneLink&>(b.GetLink()), &b);
    for (Z_EffectView& v : m_EffectViews)
        link(const_cast<Z_BoneLink&>(v.GetLink()), &v);
}

// Each entry in m_Animations stands for one use and is released once. A borrowed text table is
// only forgotten; just the owned one is released.
void Z_Screen::ReleaseResources()
{
    for (void* a : m_Animations)
        GetAnimationCache().Release(a);
    m_Animations.clear();
    if (m_OwnedTable)
        Z_ReleaseTextTable(m_OwnedTable);
    m_OwnedTable = nullptr;
    m_TextTable = nullptr;
}

void Z_Screen::Clear()
{
    // Particle systems go before the controls: a running system was given the address of its
    // effect view's m_System, so the view must still exist while the system is ended.
    m_Particles.Clear();
    // Images and text of these controls that are still queued are drawn
    // by the elements themselves as they go.
    m_Controls.clear();
    // The lists of borrowed pointers are emptied before the pools that own the controls, so none
    // of them is left pointing at a destroyed control.
    m_Draw2D.clear();
    m_Draw3D.clear();
    m_Input.clear();
    m_Focus = nullptr;
    m_Hover = nullptr;
    m_Tooltip = nullptr;
    ForEachPool([](auto& pool) { pool.clear(); });
    m_Tooltips.clear();
    m_LeftPressed = 0;
    m_HoverTakesFocus = 0;
    m_Callbacks = Z_ScreenCallbacks();
    // Images and table are given back last, once the controls that refer to them are gone.
    ReleaseResources();
}

void Z_Screen::CopyFrom(const Z_Screen& other)
{
    // Without this test, copying a screen onto itself would clear the source first.
    if (&other == this)
        return;
    Clear();
    m_Name = other.m_Name;
    m_UseCount = other.m_UseCount;
    m_HighlightsOn = other.m_HighlightsOn;
    m_TooltipsOn = other.m_TooltipsOn;
    m_ResourceTag = other.m_ResourceTag;
    // Each copy holds its own use of the table and of the images.
    if (other.m_OwnedTable) {
        // Loading the table again by name gives this screen a use of its own to release, so either
        // screen can be cleared first.
        m_OwnedTable = Z_LoadTextTable(other.m_OwnedTable->m_Name);
        m_TextTable = m_OwnedTable;
    } else {
        m_TextTable = other.m_TextTable;
    }
    // As with the table, each image is loaded again by name. Entries the cache no longer knows, or
    // that fail to load, are left out, so m_Animations holds only uses that can be released.
    for (void* a : other.m_Animations)
        if (const UVAnimation* record = GetAnimationCache().Get(a))
            if (void* again = UVAnimation::Load(GetAnimationCache(), record->GetName()))
                m_Animations.push_back(again);
    // Going through AddTo gives m_Controls pointers to the copies. Its order follows the calls
    // below, which put check boxes before labels, whereas Read puts labels first.
    auto copyPool = [this](auto& mine, const auto& theirs) {
        for (const auto& c : theirs)
            AddTo(mine, c);
    };
    copyPool(m_Pictures, other.m_Pictures);
    copyPool(m_Buttons, other.m_Buttons);
    copyPool(m_CheckBoxes, other.m_CheckBoxes);
    copyPool(m_Labels, other.m_Labels);
    copyPool(m_EditBoxes, other.m_EditBoxes);
    copyPool(m_ListBoxes, other.m_ListBoxes);
    copyPool(m_ComboBoxes, other.m_ComboBoxes);
    copyPool(m_StateButtons, other.m_StateButtons);
    copyPool(m_RadioGroups, other.m_RadioGroups);
    copyPool(m_ProgressBars, other.m_ProgressBars);
    copyPool(m_ModelViews, other.m_ModelViews);
    copyPool(m_TextButtons, other.m_TextButtons);
    copyPool(m_ModelButtons, other.m_ModelButtons);
    copyPool(m_EffectViews, other.m_EffectViews);
    // The copy starts with empty draw and input lists. If these flags stayed set, ShowControl and
    // ActivateControl would take the controls as already listed and return at once.
    for (Z_Control* c : m_Controls)
        c->m_Flags &= ~(ZCF_VISIBLE | ZCF_ACTIVE | ZCF_FOCUSED);
    m_Tooltips = other.m_Tooltips;
    for (Z_Tooltip& t : m_Tooltips) {
        // The copied pointer would refer to a control of the other screen.
        t.m_Hovered = nullptr;
        t.UpdateLayout();
    }
    // The pool is made when the copy starts its first effect.
    if (other.m_Particles.GetPoolSize() != 0)
        m_Particles.CopySettings(other.m_Particles);
    // Finds the followed controls again by name among the copies, so that no follower depends on
    // the other screen.
    LinkByName();
}

// --- Controls --------------------------------------------------------------

Z_Control* Z_Screen::FindControl(uint32_t id) const
{
    for (Z_Control* c : m_Controls)
        if (c->GetId() == id)
            return c;
    return nullptr;
}

Z_Control* Z_Screen::FindControlByName(const Z_String& name) const
{
    for (Z_Control* c : m_Controls)
        if (c->GetName() == name)
            return c;
    return nullptr;
}

// Compares addresses only, so null or a control of another screen is turned down without being
// read. The methods below use this as their guard and do nothing for such a control.
bool Z_Screen::Contains(const Z_Control* control) const
{
    return control != nullptr && std::find(m_Controls.begin(), m_Controls.end(), control) != m_Controls.end();
}

// ZCF_VISIBLE is set exactly when the control is in a draw list, which prevents double entries.
// New entries go to the end, so hiding and showing a 2D control again moves it to the end of the
// drawing order.
void Z_Screen::ShowControl(Z_Control* c)
{
    if (!Contains(c) || (c->m_Flags & ZCF_VISIBLE))
        return;
    c->m_Flags |= ZCF_VISIBLE;
    (c->Is3D() ? m_Draw3D : m_Draw2D).push_back(c);
}

void Z_Screen::HideControl(Z_Control* c)
{
    if (!Contains(c) || !(c->m_Flags & ZCF_VISIBLE))
        return;
    c->m_Flags &= ~ZCF_VISIBLE;
    // Erasing from both lists saves asking which one holds the control; the other is left
    // unchanged.
    EraseFrom(m_Draw2D, c);
    EraseFrom(m_Draw3D, c);
}

void Z_Screen::ActivateControl(Z_Control* c)
{
    if (!Contains(c) || (c->m_Flags & ZCF_ACTIVE))
        return;
    c->m_Flags |= ZCF_ACTIVE;
    m_Input.push_back(c);
}

void Z_Screen::DeactivateControl(Z_Control* c)
{
    if (!Contains(c) || !(c->m_Flags & ZCF_ACTIVE))
        return;
    // OnLeave runs while the control still has its active flag and its place in m_Input.
    c->OnLeave();
    c->m_Flags &= ~ZCF_ACTIVE;
    EraseFrom(m_Input, c);
}

void Z_Screen::DisableControl(Z_Control* c)
{
    if (Contains(c) && !c->IsDisabled())
        c->Disable();
}

void Z_Screen::EnableControl(Z_Control* c)
{
    if (Contains(c) && c->IsDisabled())
        c->Enable();
}

void Z_Screen::ShowAll()
{
    // Loops over a copy of the list, as do the three bulk calls that follow, so a change to
    // m_Controls on the way cannot invalidate the iteration.
    for (Z_Control* c : std::vector<Z_Control*>(m_Controls))
        ShowControl(c);
}

void Z_Screen::HideAll()
{
    for (Z_Control* c : std::vector<Z_Control*>(m_Controls))
        HideControl(c);
}

void Z_Screen::ActivateAll()
{
    for (Z_Control* c : std::vector<Z_Control*>(m_Controls))
        ActivateControl(c);
}

void Z_Screen::DeactivateAll()
{
    for (Z_Control* c : std::vector<Z_Control*>(m_Controls))
        DeactivateControl(c);
}

// Reaches every control, active or not, and leaves flags and lists as they are, unlike
// DeactivateAll.
void Z_Screen::LeaveAll()
{
    for (Z_Control* c : m_Controls)
        c->OnLeave();
}

namespace {

uint32_t SecondsToMs(float seconds)
{
    // Written as a negated test so that NaN gives 0 too, along with zero and negative times.
    if (!(seconds > 0.0f))
        return 0;
    // 32 bits of milliseconds end just above 4294967 seconds. Longer times are held at the
    // maximum, because converting a float that does not fit is undefined. An ordinary 1.5 becomes
    // 1500.
    if (seconds >= 4294967.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(seconds * 1000.0f);
}

// Overwrites whatever transition t was running; the old one does not finish first. n must fit the
// from and to arrays, and the callers pass 1, 3 or 4.
void StartTransition(Z_Transition& t, const float* from, const float* to, uint32_t n, float seconds)
{
    t.active = 1;
    t.start = 0;
    t.duration = SecondsToMs(seconds);
    for (uint32_t i = 0; i < n; ++i) {
        t.from[i] = from[i];
        t.to[i] = to[i];
    }
}

}  // namespace

void Z_Screen::MoveControl(Z_Control* c, const Z_Vector& from, const Z_Vector& to, float seconds)
{
    if (!Contains(c))
        return;
    const float f[3] = {from.x, from.y, from.z}, t[3] = {to.x, to.y, to.z};
    StartTransition(c->m_Move, f, t, 3, seconds);
}

void Z_Screen::RotateControl(Z_Control* c, const Z_Quaternion& from, const Z_Quaternion& to, float seconds)
{
    if (!Contains(c))
        return;
    // Both ends are packed with w first, so that each component is paired with its own
    // counterpart.
    const float f[4] = {from.w, from.x, from.y, from.z}, t[4] = {to.w, to.x, to.y, to.z};
    StartTransition(c->m_Rotate, f, t, 4, seconds);
}

void Z_Screen::ScaleControl(Z_Control* c, const Z_Vector& from, const Z_Vector& to, float seconds)
{
    if (!Contains(c))
        return;
    const float f[3] = {from.x, from.y, from.z}, t[3] = {to.x, to.y, to.z};
    StartTransition(c->m_Scale, f, t, 3, seconds);
}

void Z_Screen::FadeControl(Z_Control* c, float from, float to, float seconds)
{
    if (!Contains(c))
        return;
    StartTransition(c->m_Fade, &from, &to, 1, seconds);
}

void Z_Screen::StopTransitions(Z_Control* c)
{
    if (Contains(c))
        c->StopTransitions();
}

void Z_Screen::SetAlphaAll(float factor)
{
    for (Z_Control* c : m_Controls) {
        // The factor is stored as well as applied, because UpdateAndDraw reads m_FadeAlpha to
        // decide whether a highlight may show.
        c->m_FadeAlpha = factor;
        c->SetAlpha(factor);
    }
}

void Z_Screen::UpdateLayout()
{
    if (!RasterizerIsReady() && RastGetScreenSize == nullptr)
        return;
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    // Layout runs only when the size has changed, so calling this every frame is cheap. Controls
    // added after a layout are not laid out here until the size changes or ForgetLayout runs.
    if (w == m_LaidOutWidth && h == m_LaidOutHeight)
        return;
    m_LaidOutWidth = w;
    m_LaidOutHeight = h;
    for (Z_Control* c : m_Controls)
        c->UpdateLayout();
    for (Z_Tooltip& t : m_Tooltips)
        t.UpdateLayout();
}

void Z_Screen::ApplyTextTable()
{
    if (m_TextTable == nullptr)
        return;
    for (Z_Control* c : m_Controls)
        c->ApplyTextTable(m_TextTable);
}

bool Z_Screen::GetText(uint32_t id, Z_String& out) const
{
    return m_TextTable && Z_GetText(m_TextTable, out, id);
}

// The new table is borrowed and must outlive its use here. Passing the table already owned skips
// the release, which would otherwise drop the very table being set. Controls keep their present
// text until ApplyTextTable is called.
void Z_Screen::SetTextTable(const Z_TextTable* table)
{
    if (m_OwnedTable && m_OwnedTable != table)
        Z_ReleaseTextTable(m_OwnedTable);
    m_OwnedTable = nullptr;
    m_TextTable = table;
}

// --- Per frame -------------------------------------------------------------

void Z_Screen::FlushImages()
{
    Z_ImageList::Flush();
}

const Z_GuiFrame& Z_Screen::GetGuiFrame()
{
    return sGuiFrame;
}

void Z_Screen::SetUpGuiFrame()
{
    const Z_Matrix view = gRastViewMatrix;
    RasterizerBuildBillboardMatrix(view);
    sGuiFrame.origin = gRastView.eye;
    gBillboardMatrix.GetQuaternion(sGuiFrame.orientation);
    sGuiFrame.orientation.RotateAxisAngleDegrees(0.0f, 0.0f, 1.0f, 90.0f);
    Z_Vector* axes[3] = {&sGuiFrame.u, &sGuiFrame.v, &sGuiFrame.w};
    for (int i = 0; i < 3; ++i) {
        // Takes the elements four apart: for i = 1, elements 1, 5 and 9 become v. Normalizing
        // removes any scale from the view matrix.
        axes[i]->Set(view.m[i], view.m[4 + i], view.m[8 + i]);
        axes[i]->Normalize();
    }
}

// Each callback runs before the next kind is stepped. A moveFinished callback that starts a
// rotation on the same control therefore sees it take its first step in this same call.
void Z_Screen::StepTransitions(Z_Control* c, uint32_t now)
{
    if (c->StepMove(now) && m_Callbacks.moveFinished)
        m_Callbacks.moveFinished(c, this);
    if (c->StepRotate(now) && m_Callbacks.rotateFinished)
        m_Callbacks.rotateFinished(c, this);
    if (c->StepScale(now) && m_Callbacks.scaleFinished)
        m_Callbacks.scaleFinished(c, this);
    if (c->StepFade(now) && m_Callbacks.fadeFinished)
        m_Callbacks.fadeFinished(c, this);
}

void Z_Screen::UpdateAndDraw(uint32_t timeMs)
{
    if (m_Callbacks.beforeDraw)
        m_Callbacks.beforeDraw(timeMs, this);
    if (!m_Draw3D.empty()) {
        SetUpGuiFrame();
        // Each setter returns the earlier setting, kept so that it can be put back after the 3D
        // controls. The setters are function pointers that may be null, hence the tests here and
        // below.
        const uint32_t blend = RastSetAlphaBlend ? RastSetAlphaBlend(1, 5, 6) : 0;
        const uint32_t colorVertex = RastSetColorVertex ? RastSetColorVertex(1) : 0;
        const uint32_t specular = RastSetSpecular ? RastSetSpecular(0) : 0;
        // A copy is walked because callbacks may show or hide controls and so change the list. One
        // hidden during the loop is still updated this frame, and one newly shown waits for the
        // next.
        for (Z_Control* c : std::vector<Z_Control*>(m_Draw3D)) {
            StepTransitions(c, timeMs);
            c->Update(timeMs);
        }
        if (RastSetAlphaBlend)
            RastSetAlphaBlend(blend, 5, 6);
        if (RastSetColorVertex)
            RastSetColorVertex(colorVertex);
        if (RastSetSpecular)
            RastSetSpecular(specular);
    }
    if (!m_Draw2D.empty()) {
        // Images and text are queued and drawn in batches, one per run of equal draw groups. With
        // groups 0, 0, 1, the queues are flushed before the third control and once more after the
        // loop.
        uint32_t group = m_Draw2D.front()->m_DrawGroup;
        for (Z_Control* c : std::vector<Z_Control*>(m_Draw2D)) {
            // The focused edit box also forces a flush, so everything queued before it is drawn
            // before its own update.
            if (c->m_DrawGroup != group || (c->GetType() == ZCT_EDITBOX && c == m_Focus)) {
                // Images go out before text, so text lies over the images of its batch, and a
                // later batch covers both.
                FlushImages();
                Z_Font::DrawQueuedText();
                group = c->m_DrawGroup;
            }
            StepTransitions(c, timeMs);
            c->Update(timeMs);
        }
        FlushImages();
        Z_Font::DrawQueuedText();
    }
    // The pool stays at size 0 until an effect first starts, so screens without effects skip this
    // step.
    if (m_Particles.GetPoolSize() != 0) {
        m_Particles.Update(timeMs);
        if (m_Particles.GetActiveCount() != 0)
            DrawParticles();
    }
    if (m_HighlightsOn) {
        // A control that is hidden or faded out keeps no outline: the focus
        // of a menu left under its sub-screens stays on the item chosen.
        auto shown = [](const Z_Control* c) { return (c->m_Flags & ZCF_VISIBLE) != 0 && c->m_FadeAlpha > 0.0f; };
        if (m_Focus && m_Focus->m_HighlightWhenFocused && !m_Focus->IsDisabled() && shown(m_Focus))
            m_Focus->DrawHighlight();
        // A control that has both focus and hover is left to the test above, so its outline is not
        // drawn twice.
        if (m_Hover && m_Hover->HighlightsOnHover() && m_Hover != m_Focus && !m_Hover->IsDisabled() && shown(m_Hover))
            m_Hover->DrawHighlight();
        FlushImages();
    }
    if (m_Callbacks.afterDraw)
        m_Callbacks.afterDraw(timeMs, this);
    // The tooltip is stepped after the afterDraw callback, so it comes after whatever that
    // callback draws.
    if (m_TooltipsOn)
        StepTooltip(timeMs);
}

// --- Effect views ----------------------------------------------------------

void Z_Screen::StartEffect(Z_Control* control)
{
    if (!Contains(control) || control->GetType() != ZCT_EFFECTVIEW)
        return;
    auto* view = static_cast<Z_EffectView*>(control);
    // A view without a template has nothing to start, and one whose m_System is still set keeps
    // its running system, so repeated calls do not stack effects.
    if (view->GetParticleTemplate() == 0 || view->m_System != nullptr)
        return;
    if (m_Particles.GetPoolSize() == 0)
        m_Particles.SetPoolSize(EFFECT_SYSTEMS);
    // The manager gets the address of m_System so that it can keep the view's pointer up to date.
    // The position is set again after a successful spawn, so that the new system starts where the
    // view stands.
    if (m_Particles.Spawn(view->GetParticleTemplate(), &view->m_System))
        view->SetPosition3D(Z_Vector(view->m_X, view->m_Y, view->m_Z));
}

void Z_Screen::KillEffect(Z_Control* control)
{
    if (!Contains(control) || control->GetType() != ZCT_EFFECTVIEW)
        return;
    // m_System is not cleared here; that is left to the particle manager when the system ends.
    // Until then StartEffect does nothing for this view.
    if (ParticleSystem* system = static_cast<Z_EffectView*>(control)->m_System)
        system->Kill();
}

void Z_Screen::StopEffects()
{
    // KillEffect ignores controls that are not effect views, so the whole list can be passed
    // through it; StartAllEffects counts on the same test in StartEffect.
    for (Z_Control* c : m_Controls)
        KillEffect(c);
}

void Z_Screen::StartAllEffects()
{
    for (Z_Control* c : m_Controls)
        StartEffect(c);
}
