/*
 * Loads particle systems, copies them from templates and runs them frame by frame. Loading reads
 * the emitters and types, then turns the names that link them into indices, which stay valid when
 * a system is copied. Start copies the primary emitters into a live list, and each Update moves
 * time and transform on, runs the live emitters and adds their particles to one draw list shared
 * by all systems. That list holds raw pointers into each system's pool, so a pool must be taken
 * off it before it is replaced or destroyed. Emitters queued during a frame join the live list at
 * its end.
 */
#include "models/ParticleSystem.h"

#include "models/Z_ModelBytes.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

using namespace ParticleFormat;

ParticleSystem::ParticleSystem()
{
    m_Orientation = Z_Quaternion::FromWXYZ(1.0f, 0.0f, 0.0f, 0.0f);
    SetCapacity(32);
}

// Replaces the whole pool, so particles in use are lost and indices held by live emitters no
// longer mean anything. A capacity of 0 becomes 1. The draw list is cleared of this pool first,
// because assign may move the storage its pointers refer to.
void ParticleSystem::SetCapacity(uint32_t capacity)
{
    DropFromDrawList();
    m_Capacity = capacity == 0 ? 1 : capacity;
    m_Pool.assign(m_Capacity, Particle());
    m_Free.resize(m_Capacity);
    // Taken from the back: particle 0 goes first.
    for (uint32_t i = 0; i < m_Capacity; ++i)
        m_Free[i] = m_Capacity - 1 - i;
}

// Returns -1 when the pool is used up. The slot is reset on taking, not on returning, so a
// returned particle keeps its old contents until it is reused.
int32_t ParticleSystem::TakeParticle()
{
    if (m_Free.empty())
        return -1;
    const uint32_t index = m_Free.back();
    m_Free.pop_back();
    m_Pool[index] = Particle();
    return static_cast<int32_t>(index);
}

// An index outside the pool is ignored. Each taken index must come back only once: a second return
// would put it on the free list twice and hand one particle to two users.
void ParticleSystem::ReturnParticle(uint32_t index)
{
    if (index < m_Pool.size())
        m_Free.push_back(index);
}

namespace {
ParticleSystem::EventCallback sEventCallback = nullptr;
ParticleSystem::SystemCallback sSystemCallback = nullptr;
bool sDebugAxes = false, sDebugEmitters = false, sDebugBounds = false;

// Room for 500 particles, the size of one draw. Never destroyed: systems
// held in statics leave it when they are destroyed at exit.
std::vector<Particle*>& DrawList()
{
    static std::vector<Particle*>* sList = [] {
        auto* list = new std::vector<Particle*>;
        list->reserve(PARTICLE_BATCH_MAX);
        return list;
    }();
    return *sList;
}

// Corners of the box around the particles of the system being updated. They are shared by all
// systems, so Update resets them before collecting and reads them before it returns.
Z_Vector sFrameMin, sFrameMax;
}  // namespace

std::vector<Particle*>& ParticleDrawList()
{
    return DrawList();
}

void ParticleSystem::SetSystemCallback(SystemCallback callback)
{
    sSystemCallback = callback;
}

void ParticleSystem::SetDebugDraw(bool axes, bool emitters, bool bounds)
{
    sDebugAxes = axes;
    sDebugEmitters = emitters;
    sDebugBounds = bounds;
}

void ParticleSystem::DrawDebug() const
{
    const Z_Color red(0xFFFF0000u), green(0xFF00FF00u), blue(0xFF0000FFu);
    // Puts the world matrix back to identity after each sphere, because the lines drawn next are
    // given in world coordinates.
    auto sphereAt = [](const Z_Vector& at, float radius, const Z_Color& colour) {
        RasterizerSetWorldMatrix(Z_Matrix(at));
        Z_RUTSphere::Draw(radius, colour, 8, 6);
        RasterizerSetWorldMatrix(Z_Matrix());
    };
    if (sDebugAxes) {
        // At least 1 long, so the axes stay visible for a system with a tiny cull radius.
        const float length = std::max(m_CullRadius, 1.0f);
        const Z_Color colours[3] = {red, green, blue};
        for (int axis = 0; axis < 3; ++axis) {
            const Z_Vector row(m_Matrix.m[axis * 4], m_Matrix.m[axis * 4 + 1], m_Matrix.m[axis * 4 + 2]);
            Z_RUTLine::DrawLine(m_Position, m_Position + row * length, colours[axis]);
        }
        sphereAt(m_Position, 0.5f, blue);
    }
    if (sDebugEmitters)
        for (const ParticleEmitter& emitter : m_Live) {
            const Z_Vector& at = emitter.GetWorldPosition();
            const Z_Vector arms[3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.5f}};
            const Z_Color colours[3] = {red, green, blue};
            for (int i = 0; i < 3; ++i) {
                Z_Vector arm = arms[i];
                emitter.GetRotation().Rotate(arm);
                Z_RUTLine::DrawLine(at, at + arm, colours[i]);
            }
            sphereAt(at, 0.3f, green);
            const size_t n = emitter.m_Path.size();
            // Path points are stored relative to the emitter: they are turned by the system's
            // rotation, then moved by the emitter's offset and the system's position.
            auto world = [&](const Z_Vector& p) {
                Z_Vector v = p;
                m_Rotation.Rotate(v);
                return v + emitter.m_OriginOffset + m_Position;
            };
            // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty
            // path.
            for (size_t i = 0; i + 1 < n; ++i)
                Z_RUTLine::DrawLine(world(emitter.m_Path[i]), world(emitter.m_Path[i + 1]), blue);
            // The closing segment is drawn only from three points up; with two it would retrace
            // the one already drawn.
            if (n > 2 && emitter.m_Block.pathMode == ParticleEmitter::kPathLoop)
                Z_RUTLine::DrawLine(world(emitter.m_Path[n - 1]), world(emitter.m_Path[0]), blue);
        }
    if (sDebugBounds) {
        RasterizerSetWorldMatrix(Z_Matrix(m_Bounds.m_Centre));
        Z_RUTBox::Draw(m_Bounds.m_HalfExtents.x * 2.0f, m_Bounds.m_HalfExtents.y * 2.0f,
                       m_Bounds.m_HalfExtents.z * 2.0f, green);
        RasterizerSetWorldMatrix(Z_Matrix());
    }
}

void ParticleSystem::SetEventCallback(EventCallback callback)
{
    sEventCallback = callback;
}

ParticleSystem::EventCallback ParticleSystem::GetEventCallback()
{
    return sEventCallback;
}

namespace {

void AddPrefix(Z_String& name, const Z_String& prefix)
{
    Z_String result = prefix;
    result += name;
    name = result;
}

// Appends to out without clearing it. Each emitter is built in place and marked primary or
// secondary before its record is read, since that flag comes from which list it is in and not from
// the file.
bool ReadEmitters(Z_File& file, uint32_t version, bool primary, std::vector<ParticleEmitter>& out)
{
    uint32_t count = 0;
    if (!ModelReadU32(file, count) || !ModelCountFits(file, count, kEmitterMinBytes))
        return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.emplace_back();
        out.back().m_Primary = primary;
        if (!out.back().Read(file, version))
            return false;
    }
    return true;
}

}  // namespace

// Checks the version and magic words before reading the body. Running out of memory while reading
// is reported as false, like bad data. After a failure the system may hold part of the file and
// should not be used.
bool ParticleSystem::Load(Z_File& file, bool prefix)
{
    uint32_t version = 0, magic = 0;
    if (!ModelReadU32(file, version) || !ModelReadU32(file, magic) || magic != kMagic || version < kMinVersion)
        return false;
    try {
        return Read(file, version, prefix);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ParticleSystem::LoadFromMemory(const uint8_t* bytes, uint32_t size, bool prefix)
{
    if (size > kScratchBytes)
        return false;
    Z_File file;
    if (!file.OpenBlock(bytes, size))
        return false;
    const bool ok = Load(file, prefix);
    file.Close();
    return ok;
}

// Reads the body in file order. Links are resolved only after both emitter lists and the types are
// in and the names have their final form.
bool ParticleSystem::Read(Z_File& file, uint32_t version, bool prefix)
{
    if (version < kNoOrientationVersion) {
        float angle = 0.0f;
        Z_Vector axis;
        if (!ModelReadF32(file, angle) || !ModelReadVector(file, axis))
            return false;
        Sanitize({&angle, &axis.x, &axis.y, &axis.z});
        m_Orientation.SetAxisAngleDegrees(axis, angle);
    }
    uint32_t capacity = 0;
    if (!ModelReadF32(file, m_SpinSpeed) || !ModelReadVector(file, m_SpinAxis) || !ModelReadU32(file, capacity) ||
        !ModelReadF32(file, m_CullRadius) || !ModelReadVector(file, m_CullOffset))
        return false;
    // Tested before SetCapacity, which allocates one particle for each unit of capacity.
    if (capacity > kMaxCapacity)
        return false;
    Sanitize({&m_SpinSpeed, &m_SpinAxis.x, &m_SpinAxis.y, &m_SpinAxis.z, &m_CullRadius, &m_CullOffset.x,
              &m_CullOffset.y, &m_CullOffset.z});
    SetCapacity(capacity);

    if (!ReadEmitters(file, version, true, m_Primary) || !ReadEmitters(file, version, false, m_Secondary))
        return false;
    uint32_t types = 0;
    if (!ModelReadU32(file, types) || !ModelCountFits(file, types, kTypeMinBytes))
        return false;
    m_Types.reserve(types);
    for (uint32_t i = 0; i < types; ++i) {
        m_Types.emplace_back();
        if (!m_Types.back().Read(file, version))
            return false;
    }

    // Needs m_Name to be set before loading. Definitions and references get the same prefix, so
    // lookups by name still match: in a system named "Fire", emitter "Smoke" becomes "Fire_Smoke".
    if (prefix) {
        Z_String front = m_Name;
        front += "_";
        for (auto* list : {&m_Primary, &m_Secondary})
            for (ParticleEmitter& emitter : *list) {
                AddPrefix(emitter.m_Name, front);
                AddPrefix(emitter.m_TypeName, front);
            }
        for (ParticleType& type : m_Types) {
            AddPrefix(type.m_Name, front);
            for (ParticleLink& link : type.m_TransformLinks)
                AddPrefix(link.name, front);
            for (ParticleLink& link : type.m_SpawnLinks)
                AddPrefix(link.name, front);
        }
    }
    ResolveLinks();

    if (version >= kEventsVersion) {
        uint32_t n = 0;
        if (!ModelReadU32(file, n) || !ModelReadArray(file, m_EventData, n))
            return false;
    }
    m_Finite = ComputeFinite();
    return true;
}

// The first match wins when names repeat; -1 means that no type has the name.
int32_t ParticleSystem::FindType(const Z_String& name) const
{
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t ParticleSystem::FindSecondary(const Z_String& name) const
{
    for (size_t i = 0; i < m_Secondary.size(); ++i)
        if (m_Secondary[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Transform links lead to types, while spawn links lead to secondary emitters, so the same target
// field indexes a different list in each. An unknown name leaves -1, which users of the index have
// to test for.
void ParticleSystem::ResolveLinks()
{
    for (auto* list : {&m_Primary, &m_Secondary})
        for (ParticleEmitter& emitter : *list)
            emitter.m_Type = FindType(emitter.m_TypeName);
    for (ParticleType& type : m_Types) {
        for (ParticleLink& link : type.m_TransformLinks)
            link.target = FindType(link.name);
        for (ParticleLink& link : type.m_SpawnLinks)
            link.target = FindSecondary(link.name);
    }
}

// True only if each emitter, secondary ones included, is timed or burst; a system without emitters
// also counts as finite. UpdateCulled relies on the answer.
bool ParticleSystem::ComputeFinite() const
{
    for (auto* list : {&m_Primary, &m_Secondary})
        for (const ParticleEmitter& emitter : *list)
            if (emitter.m_Block.emissionMode != ParticleEmitter::kTimed &&
                emitter.m_Block.emissionMode != ParticleEmitter::kBurst)
                return false;
    return true;
}

// --- Live system -----------------------------------------------------------------------

ParticleSystem::~ParticleSystem()
{
    DropFromDrawList();
}

// Finds this system's entries by address range, from the first particle of the pool to one past
// the last. It must therefore run while the pool is still at its old address.
void ParticleSystem::DropFromDrawList()
{
    std::vector<Particle*>& list = DrawList();
    if (list.empty() || m_Pool.empty())
        return;
    const Particle* first = m_Pool.data();
    const Particle* last = first + m_Pool.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [first, last](const Particle* p) { return p >= first && p < last; }),
               list.end());
}

// Returns false and changes nothing when the handle has no template. The draw list is cleared
// before the assignment, which may move the pool. Reset and SetCapacity then put the run state
// back, so the system is not started and the whole pool is free.
bool ParticleSystem::CreateFromTemplate(ParticleTemplateHandle handle)
{
    const ParticleSystem* source = GetParticleTemplate(handle);
    if (!source)
        return false;
    DropFromDrawList();
    if (source != this)
        *this = *source;
    Reset();
    SetCapacity(m_Capacity);
    m_Dying = false;
    m_Visible = true;
    return true;
}

// Does nothing while the system is already started; after Kill it can be started again. Both times
// are set to timeMs, so the first Update measures its step from here.
void ParticleSystem::Start(uint32_t timeMs)
{
    if (m_Started)
        return;
    m_Started = true;
    m_Dying = false;
    m_Empty = false;
    m_SpinAngle = 0.0f;
    m_Time = m_PrevTime = timeMs;
    m_Fresh = true;
    m_Rotation = m_Orientation;
    m_Matrix = Z_Matrix(m_Rotation);
    m_Live.reserve(m_Primary.size() + m_Secondary.size());
    for (const ParticleEmitter& primary : m_Primary) {
        // The live emitter is a copy, which leaves the loaded one unchanged for the next start.
        // The owner is set before Start, so the emitter has its system from the beginning.
        m_Live.push_back(primary);
        m_Live.back().m_Owner = this;
        m_Live.back().Start();
    }
}

// Stops the emitters but leaves them in the live list, so their particles can finish under Update.
// Use Reset to remove everything at once.
void ParticleSystem::Kill()
{
    m_Started = false;
    for (ParticleEmitter& emitter : m_Live)
        emitter.Stop();
    if (HasSpawnCycle())
        m_Dying = true;
}

// Particles are killed while the emitters still exist, before the live list is cleared.
void ParticleSystem::Reset()
{
    DropFromDrawList();
    for (ParticleEmitter& emitter : m_Live) {
        emitter.KillParticles();
        emitter.Stop();
    }
    m_Live.clear();
    m_Pending.clear();
    m_Started = false;
    m_Empty = true;
}

void ParticleSystem::SetPosition(const Z_Vector& position)
{
    m_Position = position;
    // With the whole pool free there are no particles to enclose, so the bounds follow the system
    // as a point.
    if (GetFreeCount() == m_Capacity)
        m_Bounds.Set(m_Position, Z_Vector());
}

// The matrices and the rotation stay at identity until the next Update, which rebuilds them from
// m_Orientation.
void ParticleSystem::SetOrientation(const Z_Quaternion& orientation)
{
    m_Orientation = orientation;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Rotation = Z_Quaternion::FromWXYZ(1.0f, 0.0f, 0.0f, 0.0f);
}

// Turns the up axis (0, 1, 0) onto the direction about their cross product. For (2, 0, 0) the unit
// vector is (1, 0, 0), the cosine is 0 and the angle is a quarter turn. A zero or NaN length
// changes nothing.
void ParticleSystem::SetDirection(const Z_Vector& direction)
{
    Z_Vector d = direction;
    const float length = d.Length();
    if (!(length > 0.0f))
        return;
    d = d * (1.0f / length);
    const Z_Vector up(0.0f, 1.0f, 0.0f);
    Z_Vector axis;
    axis.Cross(up, d);
    // Rounding can push the dot product slightly past 1, where acos would give NaN.
    const float cosine = std::clamp(up.Dot(d), -1.0f, 1.0f);
    // Parallel vectors have no usable cross product. With the z axis instead, straight up gives an
    // angle of 0 and straight down a half turn.
    if (axis.Length() < 1e-6f)
        axis = Z_Vector(0.0f, 0.0f, 1.0f);  // straight up or straight down
    axis.Normalize();
    Z_Quaternion q;
    q.SetAxisAngle(axis, std::acos(cosine));
    SetOrientation(q);
}

void ParticleSystem::SetAlpha(float alpha)
{
    if (!m_AlphaEnabled) {
        m_Alpha = 1.0f;
        return;
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == m_Alpha)
        return;
    m_Alpha = alpha;
    for (const ParticleEmitter& emitter : m_Live)
        for (uint32_t index : emitter.GetLive())
            m_Pool[index].alphaMultiplier = alpha;
}

// Queued apart from m_Live because Update holds a reference into that vector while an emitter
// runs, and a push there could move it.
void ParticleSystem::AddPendingEmitter(const ParticleEmitter& emitter)
{
    m_Pending.push_back(emitter);
    m_Pending.back().m_Owner = this;
}

// Stores the distance to the eye with each particle and widens the frame box by half the larger
// side: a 2 by 4 particle at x = 10 covers 8 to 12.
void ParticleSystem::CollectParticles(const ParticleEmitter& emitter, const Z_Vector& eye)
{
    std::vector<Particle*>& list = DrawList();
    for (uint32_t index : emitter.GetLive()) {
        Particle& p = m_Pool[index];
        p.cameraDistance = (p.position - eye).Length();
        list.push_back(&p);
        const float half = std::max(p.width, p.height) * 0.5f;
        for (int axis = 0; axis < 3; ++axis) {
            sFrameMin[axis] = std::min(sFrameMin[axis], p.position[axis] - half);
            sFrameMax[axis] = std::max(sFrameMax[axis], p.position[axis] + half);
        }
    }
}

void ParticleSystem::Update(const Z_RastView& camera, const Z_Matrix& /*view*/, uint32_t timeMs)
{
    m_PrevTime = m_Time;
    // Time does not run backwards: an earlier timeMs gives a step of 0. Otherwise the step is in
    // scaled seconds, so 16 ms at scale 1 is 0.016.
    m_Time = timeMs < m_PrevTime ? m_PrevTime : timeMs;
    const float step = static_cast<float>(m_Time - m_PrevTime) * 0.001f * m_TimeScale;
    m_FrameStep = step;

    // The owner places a new system after starting it: that first move is
    // no motion.
    if (m_Fresh) {
        m_PrevPosition = m_Position;
        m_Fresh = false;
    }
    // Avoids dividing by zero. As m_PrevPosition is left alone too, movement made during a zero
    // step counts towards the next velocity.
    if (step != 0.0f) {
        m_Velocity = (m_Position - m_PrevPosition) * (1.0f / step);
        m_PrevPosition = m_Position;
    }

    m_SpinAngle += step * m_SpinSpeed;
    // Keeps the angle small so that it does not lose precision: 370 becomes 10.
    if (m_SpinAngle > 360.0f)
        m_SpinAngle = std::fmod(m_SpinAngle, 360.0f);
    Z_Quaternion spin;
    spin.SetAxisAngleDegrees(m_SpinAxis, m_SpinAngle);
    Z_Quaternion orientation = m_Orientation;
    m_Rotation = orientation * spin;
    m_Matrix = Z_Matrix(m_Rotation);
    // Undoes m_Orientation alone; the spin is not part of this inverse.
    Z_Quaternion inverse = m_Orientation;
    inverse.Conjugate();
    m_InverseMatrix = Z_Matrix(inverse);
    Z_Vector offset = m_CullOffset * m_Scale;
    m_Rotation.Rotate(offset);
    m_CullCentre = offset + m_Position;

    m_Empty = true;
    // Runs after the transform is up to date but before any emitter is updated.
    if (sSystemCallback)
        sSystemCallback(this);

    // The corners start inverted, so that the first particle collected replaces both.
    sFrameMin = Z_Vector(10000.0f, 10000.0f, 10000.0f);
    sFrameMax = Z_Vector(-10000.0f, -10000.0f, -10000.0f);

    // The index moves on only when the emitter is kept; after an erase the next one has slid into
    // the same place. An emitter that has stopped stays until its last particle is gone.
    for (size_t i = 0; i < m_Live.size();) {
        ParticleEmitter& emitter = m_Live[i];
        emitter.Update(step);
        if (emitter.IsEmitting() || emitter.GetLiveCount() > 0) {
            m_Empty = false;
            // At alpha 0 the emitters still run, but their particles are not sent to be drawn.
            if (m_Alpha != 0.0f)
                CollectParticles(emitter, camera.eye);
            ++i;
        } else {
            m_Live.erase(m_Live.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // Started here but first updated on the next frame. Clearing m_Empty keeps the system from
    // being killed below when only new emitters are left.
    if (!m_Pending.empty()) {
        m_Empty = false;
        for (ParticleEmitter& pending : m_Pending) {
            m_Live.push_back(pending);
            m_Live.back().m_Owner = this;
            m_Live.back().Start();
        }
        m_Pending.clear();
    }

    if (GetFreeCount() == m_Capacity)
        m_Bounds.Set(m_Position, Z_Vector());
    else
        m_Bounds.Set((sFrameMin + sFrameMax) * 0.5f, sFrameMax - sFrameMin);

    if (m_Empty)
        Kill();
    if ((sDebugAxes || sDebugEmitters || sDebugBounds) && RasterizerIsReady())
        DrawDebug();
}

// Stands in for Update while the system is not drawn: it returns true once no live emitter is
// emitting, after stopping the system. m_Time is not moved on, so the step covers all the time
// since the last Update: from 1000 to 3500 ms at scale 1 it is 2.5.
bool ParticleSystem::UpdateCulled(uint32_t timeMs)
{
    if (!m_Finite)
        return false;
    const float step =
        static_cast<float>(timeMs > m_Time ? timeMs - m_Time : 0u) * 0.001f * m_TimeScale;
    for (ParticleEmitter& emitter : m_Live) {
        emitter.FinishIfDone(step);
        if (emitter.IsEmitting())
            return false;
    }
    Kill();
    return true;
}

namespace {

// One walk of the link graph from a secondary emitter or a type; a name met
// twice closes a cycle.
struct CycleSearch {
    const ParticleSystem& system;
    // Kept apart so that an emitter and a type may share a name without being taken for a repeat.
    std::set<std::string> emitters, types;

    bool Emitter(const ParticleEmitter& emitter)
    {
        if (!emitters.insert(emitter.m_Name.GetUtf8()).second)
            return true;
        if (emitter.m_Type < 0 || static_cast<size_t>(emitter.m_Type) >= system.m_Types.size())
            return false;
        return Type(system.m_Types[emitter.m_Type]);
    }
    bool Type(const ParticleType& type)
    {
        if (!types.insert(type.m_Name.GetUtf8()).second)
            return true;
        const uint32_t action = type.m_Block.endAction;
        // Actions 1 and 2 follow the transform links, 3 and 4 the spawn links; any other value
        // ends the walk here. The recursion ends because a name can enter its set only once.
        if (action == 1 || action == 2) {
            for (const ParticleLink& link : type.m_TransformLinks)
                if (link.target >= 0 && static_cast<size_t>(link.target) < system.m_Types.size() &&
                    Type(system.m_Types[link.target]))
                    return true;
        } else if (action == 3 || action == 4) {
            for (const ParticleLink& link : type.m_SpawnLinks)
                if (link.target >= 0 && static_cast<size_t>(link.target) < system.m_Secondary.size() &&
                    Emitter(system.m_Secondary[link.target]))
                    return true;
        }
        return false;
    }
};

}  // namespace

// Each start gets a fresh search, so names seen in one walk do not count in the next. Primary
// emitters need no start of their own, as whatever they reach goes through a type. If emitter
// "Spark" has type "Ember" with action 3 spawning "Spark", the second insert of "Spark" fails and
// the result is true.
bool ParticleSystem::HasSpawnCycle() const
{
    for (const ParticleEmitter& emitter : m_Secondary) {
        CycleSearch search{*this, {}, {}};
        if (search.Emitter(emitter))
            return true;
    }
    for (const ParticleType& type : m_Types) {
        CycleSearch search{*this, {}, {}};
        if (search.Type(type))
            return true;
    }
    return false;
}
