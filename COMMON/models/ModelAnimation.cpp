// Model: animation states and entries, the per-step update with automatic
// entry changes and animation events, propagation to the children, and the
// playback controls. Everything here is simulation: no drawing call, and the
// only randomness is the model system's stream (or the handle's own one).
#include "models/Model.h"

#include <cstring>
#include <optional>

#include "models/AnimationPlayback.h"
#include "models/Mesh.h"
#include "models/ModelDescriptor.h"
#include "models/ModelSystem.h"
#include "models/Skeleton.h"

namespace {

// Steers a model through its animation states: picking a state and entry, stepping the clocks,
// firing events and passing the result to the children. SetAnimation starts the skeleton and mesh
// clocks. Update then peeks at where the primary clock will stand, settles the entry change and
// the due events from that peek, and only afterwards moves the pose and runs the events.
// lastPosition and the fired sets link one step to the next, so that an event that has run is not
// run again in the same pass. The playback controls apply one change to skeleton, mesh and
// children alike, and the last part turns the clocks into words for saved games and back.
ModelEventHandler g_EventHandler = nullptr;

constexpr float kMaxSpeed = 10.0f;

// Sizes a set to at least n bits; growing clears it.
void Grow(Z_BitArray& set, uint32_t n)
{
    // A set that is already large enough keeps its size and contents. CollectEvents relies on
    // this: the fired marks must survive from step to step within a pass.
    if (set.GetWordCount() == 0 || set.GetBitCount() < n)
        set.Create(n);
}

// Scans whole words, including bits beyond the current entry's event count, so a reused set has to
// be cleared completely before it is filled. A set without storage counts as empty.
bool AnySet(const Z_BitArray& set)
{
    const uint32_t* w = set.GetWords();
    for (uint32_t i = 0; w && i < set.GetWordCount(); ++i) {
        if (w[i])
            return true;
    }
    return false;
}

// Copies a set of an entry into one of the model's, sized to n bits.
template <class Test>
void CopyEntrySet(Z_BitArray& out, uint32_t n, Test isSet)
{
    out.Create(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (isSet(i))
            out.Set(i);
    }
}

}  // namespace

void ModelSetEventHandler(ModelEventHandler handler)
{
    // One handler serves all models. Null is accepted: RunEvent then skips the call.
    g_EventHandler = handler;
}

ModelEventHandler ModelGetEventHandler()
{
    return g_EventHandler;
}

// The skeleton's clock wins when both exist, so loop, finish and event tests read the mesh clock
// only on a model without a skeleton. With neither the result is null, which callers have to
// check.
AnimationPlayback* Model::PrimaryPlayback() const
{
    if (skeleton)
        return &skeleton->GetPrimaryPlayback();
    if (mesh)
        return &mesh->GetPrimary();
    return nullptr;
}

AnimationPlayback* Model::DisplayPlayback() const
{
    if (skeleton)
        return &skeleton->GetDisplayPlayback();
    if (mesh)
        return &mesh->GetDisplay();
    return nullptr;
}

// Walks the entries adding up their weights and takes the first one whose running sum reaches the
// drawn number. With weights 30 and 70, a draw of 30 gives entry 0, while 31 passes over the sum
// 30 and gives entry 1 at the sum 100. On false, out is left untouched.
bool Model::ChooseWeighted(int32_t state, int32_t& out)
{
    const AnimationState* s = descriptor ? descriptor->GetState(static_cast<uint32_t>(state)) : nullptr;
    if (!s || !system)
        return false;
    int32_t r = -1;
    // A stream of the model's own bypasses the system completely, and useSecondRandom then has no
    // effect. Otherwise the draw moves a shared stream, so adding, dropping or reordering calls of
    // this method changes the later choices of other models too.
    if (entryRandom != nullptr)
        r = static_cast<int32_t>(entryRandom->NextMod(s->totalWeight));
    else if (!system->DrawEntry(s->totalWeight, r, useSecondRandom != 0))
        return false;
    // Summed in 64 bits so that large weights cannot wrap the running total and end the search at
    // a wrong entry.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < s->GetEntryCount(); ++i) {
        sum += s->GetEntry(i)->GetWeight();
        if (sum >= static_cast<uint64_t>(static_cast<uint32_t>(r))) {
            out = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

void Model::SetAnimation(int32_t state, int32_t entry, uint32_t time, uint32_t rootsOnly, uint32_t keepPosition,
                         uint32_t lockEntry, uint32_t respectIndependent, uint32_t snapshotAtEnd)
{
    if (!descriptor || !HasAnimation(state))
        return;
    // Asking for what is already playing changes nothing: the clip is not restarted and lockEntry
    // is not applied. RestartAnimation is the way to play the current entry again.
    if (state == stateIndex && entry == entryIndex)
        return;
    stateIndex = state;
    entryIndex = entry;
    const AnimationEntry* e =
        entry < 0 ? nullptr : descriptor->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
    if (!e)
        return;
    const AnimationState* s = descriptor->GetState(static_cast<uint32_t>(state));
    // A random state decides one entry ahead: the follower is drawn as soon as an entry starts,
    // and ChooseNextEntry hands it out at the end of the pass. When Update switches entries
    // through this method, the draw here replaces the follower ChooseNextEntry has just stored.
    // Other states keep 0.
    nextEntryIndex = 0;
    if ((s->flags & AnimationState::kRandomEntry) && s->GetEntryCount() > 1) {
        int32_t chosen = 0;
        if (!ChooseWeighted(state, chosen))
            return;
        nextEntryIndex = chosen;
    }
    // Holds the masked flag bit, which need not be 1. Readers should test it against zero and not
    // compare it with 1.
    loopCurrent = s->flags & AnimationState::kLoop;

    if (skeleton) {
        const AnimationData* data = skeleton->GetAnimationData();
        // An entry's skeleton clip and mesh animation are checked separately. An index out of
        // range leaves that layer on its present clip and clock, while the other one still
        // changes.
        if (data && e->GetSkeletonAnimation() < data->GetClipCount()) {
            skeleton->SetAnimation(static_cast<int32_t>(e->GetSkeletonAnimation()), time, snapshotAtEnd, keepPosition,
                                   rootsOnly);
            skeleton->Start(time, loopCurrent);
        }
    }
    if (mesh && mesh->GetMeshData() && e->GetMeshAnimation() < mesh->GetMeshData()->animationCount) {
        mesh->SetAnimation(e->GetMeshAnimation());
        mesh->GetPrimary().Start(time, loopCurrent);
        mesh->GetDisplay().Start(time, loopCurrent);
    }
    entryLocked = lockEntry;
    // The entry's visibility replaces that of the previous entry. Visibility forced by the owner
    // lives in separate sets and survives the change.
    if (childCount > 0)
        CopyEntrySet(childEntryVisible, childCount, [e](uint32_t i) { return e->IsChildShown(i); });
    if (effectCount > 0)
        CopyEntrySet(effectEntryVisible, effectCount, [e](uint32_t i) { return e->IsEffectShown(i); });
    FollowAnimation(time, rootsOnly, keepPosition, respectIndependent);
    // Event bits are numbered within an entry, so the old marks would silence unrelated events of
    // the new one. The due sets are deliberately not touched: during an entry switch Update has
    // filled them before this call and fires them after it.
    primaryFired.ClearAll();
    secondaryFired.ClearAll();
}

void Model::ChangeAnimation(int32_t state, uint32_t time, uint32_t rootsOnly, uint32_t respectIndependent)
{
    if (!descriptor)
        return;
    if (state != stateIndex)
        SetAnimation(state, 0, time, rootsOnly, 0, 0, respectIndependent, 0);
    else
        entryLocked = 0;
}

// A child without an attachment record is skipped whatever the flag says. The playback controls
// pass 1 down to their children, so a caller giving 0 reaches independent children of this model
// but not those further down.
bool Model::SkipsChild(uint32_t i, uint32_t respectIndependent) const
{
    const ChildAttachment* a = descriptor ? descriptor->GetChild(i) : nullptr;
    return !a || (respectIndependent && a->IsIndependent());
}

void Model::FollowAnimation(uint32_t time, uint32_t rootsOnly, uint32_t keepPosition, uint32_t respectIndependent)
{
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (SkipsChild(i, respectIndependent))
            continue;
        Model& child = children[i];
        // Children of another animation group keep their own animation and do not take over this
        // model's state number.
        if (!child.descriptor || child.descriptor->GetAnimationGroup() != descriptor->GetAnimationGroup())
            continue;
        // The child follows as closely as its own entries allow. If this model plays entry 2, a
        // child with three entries in that state plays entry 2, one with two entries gets entry 0,
        // and one with none goes to the initial state of its attachment. In the last two cases a
        // child already in the chosen state is merely unlocked, not restarted.
        const uint32_t n = child.GetAnimationEntryCount(stateIndex);
        if (n == 0) {
            const uint32_t initial = descriptor->GetChild(i)->GetInitialState();
            child.ChangeAnimation(static_cast<int32_t>(initial), time, rootsOnly, 1);
        } else if (entryIndex >= 0 && static_cast<uint32_t>(entryIndex) < n) {
            child.SetAnimation(stateIndex, entryIndex, time, rootsOnly, keepPosition, 0, 1, 0);
        } else {
            child.ChangeAnimation(stateIndex, time, rootsOnly, 1);
        }
    }
}

// A looping clock has wrapped when it appears to have moved against its direction. Forward, 0.9 to
// 0.1 is a wrap and 0.1 to 0.9 is not; backward it is the reverse. Equal positions are no wrap, so
// a clock standing still starts no new pass, and speed 0 counts as forward.
bool Model::WrapTest(float last, float now, float playbackSpeed) const
{
    if (!loopCurrent)
        return false;
    if (playbackSpeed >= 0.0f)
        return last <= 1.0f && now < last;
    return last >= 0.0f && now <= 1.0f && last < now;
}

// Compares the clock with lastPosition, which Update stores before moving it. After a forward step
// from 0.95 to 0.05 the answer is true.
bool Model::HasLooped() const
{
    const AnimationPlayback* p = PrimaryPlayback();
    return p && WrapTest(lastPosition, p->position, p->speed);
}

// The end depends on the direction: position 1 when playing forward, 0 when playing backward. A
// looping state is not done at either.
bool Model::IsAnimationDone() const
{
    const AnimationPlayback* p = PrimaryPlayback();
    if (!p || loopCurrent)
        return false;
    return p->speed >= 0.0f ? p->position >= 1.0f : p->position <= 0.0f;
}

bool Model::WillLoop(uint32_t time)
{
    AnimationPlayback* p = PrimaryPlayback();
    return p && WrapTest(lastPosition, p->PeekPosition(time), p->speed);
}

bool Model::WillFinish(uint32_t time)
{
    AnimationPlayback* p = PrimaryPlayback();
    if (!p || loopCurrent)
        return false;
    const float x = p->PeekPosition(time);
    return p->speed >= 0.0f ? x >= 1.0f : x <= 0.0f;
}

bool Model::WillDisplayLoop(uint32_t time)
{
    AnimationPlayback* p = DisplayPlayback();
    return p && WrapTest(lastDisplayPosition, p->PeekPosition(time), p->speed);
}

// False tells Update to abandon the step; true with switchPending unset means the current entry
// goes on. At a loop end or finish the stored follower is handed out and the new choice takes its
// place. With entry 0 playing, 2 stored and 1 chosen, next becomes 2 and nextEntryIndex 1. If the
// stored follower equals the current entry, no switch happens, but the new choice is still stored.
bool Model::ChooseNextEntry(int32_t request, float peek, bool& switchPending, int32_t& next)
{
    switchPending = false;
    next = -1;
    if (stateIndex < 0 || !descriptor)
        return false;
    const AnimationPlayback* p = PrimaryPlayback();
    // Leaves before any draw, so a locked, stopped or paused model does not move the random
    // stream.
    if (entryLocked || !p || !p->playing || p->paused)
        return true;
    const AnimationState* s = descriptor->GetState(static_cast<uint32_t>(stateIndex));
    if (!s || !(s->flags & AnimationState::kRandomEntry) || s->GetEntryCount() == 1)
        return true;
    // WillLoop and WillFinish at the step's time, from its one peek.
    const bool finishes = !loopCurrent && (p->speed >= 0.0f ? peek >= 1.0f : peek <= 0.0f);
    if (!WrapTest(lastPosition, peek, p->speed) && !finishes)
        return true;
    int32_t c = request;
    // Only -1 draws. Children receive their parent's entry as the request, so they normally follow
    // it without using up random numbers; an entry they do not have becomes 0.
    if (c == -1) {
        if (!ChooseWeighted(stateIndex, c))
            return false;
    } else if (c < 0 || static_cast<uint32_t>(c) >= s->GetEntryCount()) {
        c = 0;
    }
    if (nextEntryIndex != entryIndex) {
        switchPending = true;
        next = nextEntryIndex;
    }
    nextEntryIndex = c;
    return true;
}

// Marks in due the events of one entry that lie between previous and peek and have not been fired.
// Nothing runs here, because Update must know the result before it decides how much of the
// skeleton to evaluate. reported is raised but not lowered, so one flag can gather the answers of
// several calls.
bool Model::CollectEvents(float peek, Z_BitArray& due, Z_BitArray& fired, int32_t state, int32_t entry,
                          float previous, uint32_t wrap, bool& reported)
{
    if (!eventsEnabled || state < 0 || entry < 0 || !descriptor)
        return false;
    const AnimationEntry* e = descriptor->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
    if (!e || e->GetEventCount() == 0)
        return false;
    const uint32_t n = e->GetEventCount();
    Grow(due, n);
    Grow(fired, n);
    // Due marks hold for a single step, unlike the fired ones. Leftovers may exist, since
    // FireEvents can return early without clearing them.
    due.ClearAll();
    if (!PrimaryPlayback())
        return false;
    const float a = peek;
    for (uint32_t i = 0; i < n; ++i) {
        const AnimationEvent* ev = descriptor->GetEvent(e->GetEventIndex(i));
        if (!ev || fired.IsSet(i) || !ev->IsInWindow(a, previous, speed, wrap))
            continue;
        due.Set(i);
        if (ev->GetReportFlag())
            reported = true;
    }
    return AnySet(due);
}

// Takes an index into the descriptor's events, not the position within the entry; callers
// translate with GetEventIndex. Without a record or a handler nothing runs, though FireEvents has
// already marked the event as fired.
void Model::RunEvent(uint32_t eventIndex)
{
    const AnimationEvent* ev = descriptor->GetEvent(eventIndex);
    const uint8_t* record = ev ? descriptor->GetEventCommand(eventIndex) : nullptr;
    if (record && g_EventHandler)
        g_EventHandler(record, ev->GetCommandSize(), eventOwner);
}

// The due bits belong to the given state and entry, not necessarily to the current ones. The entry
// is looked up once, so the loop finishes the old entry's events even if a handler changes the
// animation. That change clears the fired set, but the index only moves forward, so no event runs
// twice in this loop.
void Model::FireEvents(Z_BitArray& due, Z_BitArray& fired, int32_t state, int32_t entry)
{
    if (!eventsEnabled || !eventsPending || state < 0 || entry < 0 || !descriptor ||
        descriptor->GetCommandBlock().empty())
        return;
    const AnimationEntry* e = descriptor->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
    if (!e)
        return;
    for (uint32_t i = 0; i < e->GetEventCount(); ++i) {
        if (!due.IsSet(i) || fired.IsSet(i))
            continue;
        // The bit is set first: a handler that changes the animation sees
        // the event as done.
        fired.Set(i);
        RunEvent(e->GetEventIndex(i));
    }
    due.ClearAll();
}

void Model::Update(uint32_t time, uint32_t rootsOnly, uint32_t force, int32_t entryRequest)
{
    if (!descriptor)
        return;
    eventsPending = 0;
    // The primary playback is the skeleton's or the mesh's for the model's
    // whole life: looked up once for the step.
    AnimationPlayback* playback = PrimaryPlayback();
    lastPosition = playback ? playback->position : 0.0f;
    lastUpdateTime = time;
    // At a new pass the fired sets are cleared. The previous step's window
    // and this one share the instant lastPosition: an event there that
    // already fired (the clip landed exactly on its end) belongs to the pass
    // that ended and is kept out of this step's window.
    // Where the primary playback will be at the time: the step's loop and
    // finish tests and its events' window all read this one peek (nothing
    // moves the playback before the skeleton steps).
    const float peek = playback ? playback->PeekPosition(time) : 0.0f;
    // Made only at a new pass that carries an event.
    std::optional<Z_BitArray> carried;
    // Either the clock is about to wrap or the caller forces a new pass. A forced step carries
    // nothing over, so events already fired may run again if they lie in this step's window.
    if ((playback && WrapTest(lastPosition, peek, playback->speed)) || force) {
        if (!force && stateIndex >= 0 && entryIndex >= 0) {
            const AnimationEntry* e =
                descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex), static_cast<uint32_t>(entryIndex));
            for (uint32_t i = 0; e && i < e->GetEventCount(); ++i) {
                const AnimationEvent* ev = descriptor->GetEvent(e->GetEventIndex(i));
                // The exact float comparison is intended, as only an event right on the shared
                // instant is in both windows. If the last step stopped at 1.0 and ran an event at
                // time 1.0, it is carried here; a fired event at 0.98 is not and may run again in
                // the new pass.
                if (ev && primaryFired.IsSet(i) && ev->GetTime() == lastPosition) {
                    if (!carried) {
                        carried.emplace();
                        carried->Create(e->GetEventCount());
                    }
                    carried->Set(i);
                }
            }
        }
        primaryFired.ClearAll();
        secondaryFired.ClearAll();
    }

    const int32_t oldState = stateIndex;
    const int32_t oldEntry = entryIndex;
    bool switchPending = false;
    int32_t next = -1;
    // Nothing has been moved yet at this point. With automatic entries on, a model without a state
    // or with a failed draw ends its step here, and its children are not updated either.
    if (autoEntry && !ChooseNextEntry(entryRequest, peek, switchPending, next))
        return;

    bool reported = false;
    bool secondaryFound = false;
    // The entry about to start is examined from position 0 up to the peek, so its early events are
    // not lost in the step that switches. Both collections must come before SetAnimation, which
    // clears the fired sets they read.
    if (switchPending)
        secondaryFound =
            CollectEvents(peek, secondaryDue, secondaryFired, oldState, next, 0.0f, 0, reported);
    bool primaryFound = CollectEvents(peek, primaryDue, primaryFired, oldState, oldEntry, lastPosition,
                                      switchPending ? 0 : 1, reported);
    if (primaryFound && carried && carried->GetSetCount() > 0) {
        // The carried events are taken out after collecting, since the cleared fired set no longer
        // holds them back. primaryFound is then recomputed because they may have been the only
        // ones due.
        for (uint32_t i = 0; i < carried->GetBitCount(); ++i) {
            if (carried->IsSet(i))
                primaryDue.Clear(i);
        }
        primaryFound = AnySet(primaryDue);
    }

    // A due event with the report flag calls for a full evaluation even in a step that asked for
    // roots alone. It affects this model only: the children still get the caller's rootsOnly.
    const bool fullPose = rootsOnly == 0 || reported;
    if (switchPending) {
        // Also without a skeleton, so that a mesh-only model changes entries.
        SetAnimation(oldState, next, time, fullPose ? 0 : 1, 1, 0, 1, 1);
    } else if (skeleton) {
        if (fullPose)
            skeleton->UpdatePrimary(time);
        else
            skeleton->UpdateRoots(time);
    }
    // Read after the skeleton has moved or switched, so owners see this step's motion. Without a
    // skeleton the previous values stay.
    if (skeleton) {
        rootMotionOffset = skeleton->GetMotionOffset();
        rootMotionRotation = skeleton->GetMotionRotation();
        displayMotionOffset = skeleton->GetDisplayMotionOffset();
        displayMotionRotation = skeleton->GetDisplayMotionRotation();
    }
    if (mesh)
        mesh->Update(time);

    // Events run only if the clock has really moved or the step was forced. Otherwise a clock
    // resting on an event could run it in step after step.
    if ((playback ? playback->position : 0.0f) != lastPosition || force)
        eventsPending = 1;
    // Both sets fire before the pending flag is cleared, so that the new
    // entry's early events are not lost when the old entry fired too.
    if (primaryFound) {
        // Fired under the old indices, because the due bits were numbered for the entry that was
        // playing when the step began.
        FireEvents(primaryDue, primaryFired, oldState, oldEntry);
    }
    if (secondaryFound)
        FireEvents(secondaryDue, secondaryFired, stateIndex, entryIndex);
    eventsPending = 0;

    // Comes after the events, so a visibility or entry change made by a handler already counts for
    // the children in this step.
    UpdateChildren(time, rootsOnly);
    // The new entry is now the primary one, so its fired marks move along with it. Without this
    // copy, the next step would not know which of its events have already run.
    if (switchPending)
        primaryFired = secondaryFired;
}

void Model::UpdateChildren(uint32_t time, uint32_t rootsOnly)
{
    for (uint32_t i = 0; children && i < childCount; ++i) {
        // Hidden children are not stepped and therefore draw no entries and fire no events.
        // Independent children are stepped like the rest, since independence concerns only the
        // commands passed down. The parent's entry serves as the request.
        if (IsChildShown(i))
            children[i].Update(time, rootsOnly, 0, entryIndex);
    }
}

void Model::SetAnimationPosition(float x, uint32_t evaluateRoot, uint32_t respectIndependent, uint32_t fireEvents)
{
    x = Z_ClampUnit(x);
    if (!descriptor)
        return;
    // Stored before the jump, so that FireAllEvents can use the span from the old position to the
    // new one as its window.
    lastPosition = GetAnimationPosition();
    if (skeleton)
        skeleton->SetPosition(x, evaluateRoot);
    if (mesh) {
        mesh->GetPrimary().SetPosition(x, 1);
        mesh->GetDisplay().SetPosition(x, 1);
    }
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (!SkipsChild(i, respectIndependent))
            children[i].SetAnimationPosition(x, 0, 1, 1);
    }
    if (fireEvents)
        FireAllEvents();
}

// Runs the events passed over by a jump. It neither reads nor sets the fired marks, and it relies
// on the caller having checked the descriptor.
void Model::FireAllEvents()
{
    if (!eventsEnabled || stateIndex < 0 || entryIndex < 0 || descriptor->GetCommandBlock().empty())
        return;
    const AnimationEntry* e =
        descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex), static_cast<uint32_t>(entryIndex));
    if (!e)
        return;
    const float now = GetAnimationPosition();
    for (uint32_t i = 0; i < e->GetEventCount(); ++i) {
        const AnimationEvent* ev = descriptor->GetEvent(e->GetEventIndex(i));
        if (ev && ev->IsInWindow(now, lastPosition, speed, 1))
            RunEvent(e->GetEventIndex(i));
    }
}

void Model::SetSpeed(float s, uint32_t respectIndependent)
{
    // Written as a negated comparison so that NaN is caught too and becomes -10. Ordinary values
    // are held between -10 and 10, so 12 becomes 10.
    if (!(s >= -kMaxSpeed))
        s = -kMaxSpeed;
    if (s > kMaxSpeed)
        s = kMaxSpeed;
    speed = s;
    if (skeleton)
        skeleton->SetSpeed(s);
    if (mesh) {
        mesh->GetPrimary().SetSpeed(s);
        mesh->GetDisplay().SetSpeed(s);
    }
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (!SkipsChild(i, respectIndependent))
            children[i].SetSpeed(s, 1);
    }
}

void Model::SetAnimationTarget(uint32_t time, float x, uint32_t respectIndependent)
{
    if (skeleton)
        skeleton->PlayTo(time, x);
    if (mesh) {
        mesh->GetPrimary().PlayTo(time, x, 1);
        mesh->GetDisplay().PlayTo(time, x, 1);
    }
    // The clock's speed is copied back because the event windows are tested with the model's
    // speed. A stale value with the wrong sign would test them in the wrong direction.
    if (const AnimationPlayback* p = PrimaryPlayback())
        speed = p->speed;
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (!SkipsChild(i, respectIndependent))
            children[i].SetAnimationTarget(time, x, 1);
    }
}

void Model::RewindAnimation(uint32_t respectIndependent)
{
    if (skeleton)
        skeleton->Rewind();
    if (mesh) {
        mesh->GetPrimary().Reset();
        mesh->GetDisplay().Reset();
    }
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (!SkipsChild(i, respectIndependent))
            children[i].RewindAnimation(1);
    }
}

// Plays the current entry again, which SetAnimation refuses to do. It draws no new follower,
// leaves the visibility sets alone and keeps loopCurrent, including a value set by
// SetAnimationLoop.
void Model::RestartAnimation(uint32_t time, uint32_t respectIndependent)
{
    if (!descriptor || stateIndex < 0 || entryIndex < 0)
        return;
    const AnimationEntry* e =
        descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex), static_cast<uint32_t>(entryIndex));
    if (!e)
        return;
    if (skeleton) {
        const AnimationData* data = skeleton->GetAnimationData();
        if (data && e->GetSkeletonAnimation() < data->GetClipCount())
            skeleton->SetAnimation(static_cast<int32_t>(e->GetSkeletonAnimation()), time, 0, 0, 0);
        skeleton->Start(time, loopCurrent);
    }
    if (mesh) {
        mesh->SetAnimation(e->GetMeshAnimation());
        mesh->GetPrimary().Start(time, loopCurrent);
        mesh->GetDisplay().Start(time, loopCurrent);
    }
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (!SkipsChild(i, respectIndependent))
            children[i].RestartAnimation(time, 1);
    }
}

// Overrides the state's own loop flag until SetAnimation next starts an entry. Switching it on
// also restarts the mesh clocks, while switching it off lets them run on. Unlike the other
// controls, it is not passed to the children.
void Model::SetAnimationLoop(uint32_t loop, uint32_t time)
{
    loopCurrent = loop;
    if (skeleton)
        skeleton->SetLoop(loop, time);
    if (mesh) {
        for (AnimationPlayback* p : {&mesh->GetPrimary(), &mesh->GetDisplay()}) {
            p->SetLoop(loop);
            if (loop)
                p->Start(time, loop);
        }
    }
}

void Model::SetBlending(uint32_t on)
{
    // Kept in the model as well, so the setting can be read and saved without a skeleton.
    blendEnabled = on;
    if (skeleton)
        skeleton->SetBlending(on);
}

void Model::SetRootLocked(uint32_t value)
{
    if (skeleton)
        skeleton->SetRootLocked(value);
}

bool Model::IsPlaying() const
{
    const AnimationPlayback* p = PrimaryPlayback();
    return p && p->playing;
}

bool Model::IsPaused() const
{
    const AnimationPlayback* p = PrimaryPlayback();
    return p && p->paused;
}

float Model::GetAnimationPosition() const
{
    const AnimationPlayback* p = descriptor ? PrimaryPlayback() : nullptr;
    return p ? p->position : 0.0f;
}

float Model::GetDisplayPosition() const
{
    const AnimationPlayback* p = descriptor ? DisplayPlayback() : nullptr;
    return p ? p->position : 0.0f;
}

namespace {

// A result other than null also proves that descriptor, skeleton and entry exist.
// GetAnimatedBonePosition relies on this and uses all three without further checks.
const AnimationClip* ClipOf(const ModelDescriptor* d, const Skeleton* s, int32_t state, int32_t entry)
{
    if (!d || !s || state < 0 || entry < 0 || !s->GetAnimationData())
        return nullptr;
    const AnimationEntry* e = d->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
    return e ? s->GetAnimationData()->GetClip(e->GetSkeletonAnimation()) : nullptr;
}

}  // namespace

float Model::GetAnimationDuration(int32_t state, int32_t entry) const
{
    const AnimationClip* c = ClipOf(descriptor, skeleton.get(), state, entry);
    return c ? c->duration : 0.0f;
}

int32_t Model::FindFirstAnimation() const
{
    for (uint32_t i = 0; i < GetAnimationCount(); ++i) {
        if (HasAnimation(static_cast<int32_t>(i)))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Model::GetRootMotion(Z_Vector& offset, Z_Quaternion& rotation) const
{
    offset = rootMotionOffset;
    rotation = rootMotionRotation;
}

void Model::GetDisplayMotion(Z_Vector& offset, Z_Quaternion& rotation) const
{
    offset = displayMotionOffset;
    rotation = displayMotionRotation;
}

// Reads the clip the skeleton is really on, not the one named by state and entry. The two can
// differ when an entry's clip index was out of range.
void Model::GetRootDisplacement(Z_Vector& out) const
{
    const AnimationClip* c =
        skeleton && skeleton->GetAnimationData() && skeleton->GetPrimaryClip() >= 0
            ? skeleton->GetAnimationData()->GetClip(static_cast<uint32_t>(skeleton->GetPrimaryClip()))
            : nullptr;
    out = c ? c->rootDisplacement : Z_Vector();
}

void Model::GetAnimationDisplacement(int32_t state, int32_t entry, Z_Vector& out) const
{
    const AnimationClip* c = ClipOf(descriptor, skeleton.get(), state, entry);
    out = c ? c->rootDisplacement : Z_Vector();
}

void Model::GetAnimatedBonePosition(int32_t state, int32_t entry, float position, Z_Vector& out) const
{
    out = Z_Vector();
    if (!ClipOf(descriptor, skeleton.get(), state, entry))
        return;
    const AnimationEntry* e = descriptor->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
    out = skeleton->GetBonePositionAt(static_cast<int32_t>(e->GetSkeletonAnimation()), 0, position);
}

float Model::GetBlendFactor() const
{
    return skeleton ? skeleton->GetBlendFactor() : 0.0f;
}

// --- Saved games ----------------------------------------------------------------

namespace {

// The layout is 0 to 9 for the skeleton clock, 10 to 19 for the mesh clock, 20 for the next entry,
// 21 for the lock, 22 for blending and 23 to 28 for the skeleton's blend. Reader and writer share
// these offsets, so moving a word changes the meaning of stored states.
constexpr uint32_t kClockWords = 10;
static_assert(2 * kClockWords + 3 + Skeleton::kBlendStateWords == Model::kSimulationStateWords, "state words");

// Floats are copied bit for bit, so a restored clock goes on from exactly the same values. The
// position is not among the words: it has to be set before they are applied.
void ClockToWords(const AnimationPlayback& p, uint32_t* w)
{
    w[0] = p.playing;
    w[1] = p.paused;
    w[2] = p.loop;
    w[3] = p.targetMode;
    std::memcpy(&w[4], &p.target, 4);
    std::memcpy(&w[5], &p.speed, 4);
    w[6] = p.lastTime;
    w[7] = static_cast<uint32_t>(p.wraps);
    std::memcpy(&w[8], &p.positionDelta, 4);
    std::memcpy(&w[9], &p.scaledSeconds, 4);
}

void WordsToClock(const uint32_t* w, AnimationPlayback& p)
{
    // Switches are reduced to 0 or 1, whatever nonzero value was stored. The loop word, for one,
    // can hold a masked flag bit.
    p.playing = w[0] != 0 ? 1u : 0u;
    p.paused = w[1] != 0 ? 1u : 0u;
    p.loop = w[2] != 0 ? 1u : 0u;
    p.targetMode = w[3] != 0 ? 1u : 0u;
    std::memcpy(&p.target, &w[4], 4);
    std::memcpy(&p.speed, &w[5], 4);
    p.lastTime = w[6];
    p.wraps = static_cast<int32_t>(w[7]);
    std::memcpy(&p.positionDelta, &w[8], 4);
    std::memcpy(&p.scaledSeconds, &w[9], 4);
    // The place among the keys is not saved, so it is found again here. With fewer than two keys
    // the lookup is skipped.
    if (p.keyCount > 1)
        p.LocateKeys();
}

}  // namespace

void Model::GetSimulationState(uint32_t words[kSimulationStateWords]) const
{
    // A missing skeleton or mesh leaves zeros in its words, so the layout stays fixed and no
    // uninitialised memory gets into a saved game.
    std::memset(words, 0, kSimulationStateWords * 4);
    if (skeleton)
        ClockToWords(skeleton->GetPrimaryPlayback(), words);
    if (mesh)
        ClockToWords(mesh->GetPrimary(), words + kClockWords);
    words[2 * kClockWords] = static_cast<uint32_t>(nextEntryIndex);
    words[2 * kClockWords + 1] = entryLocked;
    words[2 * kClockWords + 2] = blendEnabled;
    if (skeleton)
        skeleton->GetBlendState(words + 2 * kClockWords + 3);
}

void Model::SetSimulationState(const uint32_t words[kSimulationStateWords])
{
    if (skeleton) {
        // Both layers take the same words, which puts the display clock level with the simulation
        // after loading.
        WordsToClock(words, skeleton->GetPrimaryPlayback());
        WordsToClock(words, skeleton->GetDisplayPlayback());
    }
    if (mesh) {
        WordsToClock(words + kClockWords, mesh->GetPrimary());
        WordsToClock(words + kClockWords, mesh->GetDisplay());
    }
    // A next entry the current state does not have falls back to the first.
    nextEntryIndex = static_cast<int32_t>(words[2 * kClockWords]);
    const AnimationState* s =
        descriptor && stateIndex >= 0 ? descriptor->GetState(static_cast<uint32_t>(stateIndex)) : nullptr;
    if (!s || nextEntryIndex < 0 || static_cast<uint32_t>(nextEntryIndex) >= s->GetEntryCount())
        nextEntryIndex = 0;
    entryLocked = words[2 * kClockWords + 1] != 0 ? 1u : 0u;
    // Goes through the setter so that the skeleton gets the switch as well as the model.
    SetBlending(words[2 * kClockWords + 2] != 0 ? 1u : 0u);
    if (skeleton)
        skeleton->SetBlendState(words + 2 * kClockWords + 3);
    // The model's loop switch follows its clocks (a loop stopped before the
    // state was captured stays stopped).
    if (const AnimationPlayback* p = PrimaryPlayback())
        loopCurrent = p->loop;
}
