// Model: one drawable, animated instance of a model descriptor.
//
// Every unit, building, static object, projectile and interface model owns a
// Model by value. It holds shared resources (descriptor, animation data, mesh
// data, auxiliary skin data, cached by name in its ModelSystem) and owns the
// objects built on them: a Skeleton, a Mesh, its child models (riders,
// weapons, banners) and one particle-system slot per effect attachment.
//
// Two halves:
// - Simulation (Update, SetAnimation, ChangeAnimation, the playback
//   controls): advances the primary playback at game time, chooses entries of
//   random states from the system's synchronised stream (or the handle's own
//   stream), fires animation events and reports root motion. It makes no
//   drawing call and runs with no device.
// - Presentation (Pose, Render and the appearance calls): advances the
//   display layer to the drawing time, deforms the mesh, places effects and
//   children and draws through the installed render hooks.
//
// Model queries never fail loudly: without descriptor, skeleton or mesh they
// answer with zero vectors, identity rotations and matrices, 0 counts, -1
// indices and empty strings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/AnimationEvent.h"
#include "models/AttachmentPoint.h"
#include "models/ChildAttachment.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class AnimationPlayback;
class Mesh;
class ModelAuxData;
class ModelDescriptor;
class ModelSystem;
class ParticleSystem;
class Skeleton;
class Z_Material;
class Z_Random;

// What Model::Load loads: the system, the descriptor's file name and the
// model variant (-1 makes the handle invalid).
struct ModelHandle
{
    ModelSystem* system = nullptr;
    Z_String name;
    uint32_t variant = 0xFFFFFFFFu;
    // The stream the model and its children draw their random entries from
    // instead of the system's (null: the system's): a model that only this
    // machine draws takes a stream of its own, so that its choices never
    // move the synchronised one.
    Z_Random* entryRandom = nullptr;
};

// Runs the script command record of an animation event: the record (u32
// command index, then the argument bytes), its whole size and the model's
// event owner. Installed by the game; without it events are counted as fired
// but run nothing.
typedef void (*ModelEventHandler)(const uint8_t* record, uint32_t size, void* owner);
void ModelSetEventHandler(ModelEventHandler handler);
ModelEventHandler ModelGetEventHandler();

class Model
{
public:
    enum : int32_t { kStatusLoaded = 14, kStatusRefused = -1 };

    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // --- Load and lifetime -----------------------------------------------------
    // 1 or 0. An invalid handle leaves status -1; any other failure resets
    // the model (status 14). Owners treat 0 as fatal.
    int Load(const ModelHandle& handle);
    // The same with every file opened only in the given archive.
    int LoadFromArchive(const ModelHandle& handle, Z_MountHandle source);
    // Returns the descriptor and the auxiliary data to their caches, then Reset.
    void Free();
    // Destroys skeleton, mesh and children, stops live effects and clears
    // every field (status 14); the descriptor is not returned here.
    void Reset();

    // --- Animation (simulation) ----------------------------------------------------
    void SetAnimation(int32_t state, int32_t entry, uint32_t time, uint32_t rootsOnly, uint32_t keepPosition,
                      uint32_t lockEntry, uint32_t respectIndependent, uint32_t snapshotAtEnd);
    // Entry 0 of a new state; the current state only unlocks its entry.
    void ChangeAnimation(int32_t state, uint32_t time, uint32_t rootsOnly, uint32_t respectIndependent);
    // The per-step update: entry changes at loop ends, events, root motion,
    // children. entryRequest -1 draws a random entry.
    void Update(uint32_t time, uint32_t rootsOnly, uint32_t force, int32_t entryRequest);
    void SetAnimationPosition(float position, uint32_t evaluateRoot, uint32_t respectIndependent, uint32_t fireEvents);
    void SetSpeed(float speed, uint32_t respectIndependent);
    float GetSpeed() const { return speed; }
    void SetAnimationTarget(uint32_t time, float position, uint32_t respectIndependent);
    void RewindAnimation(uint32_t respectIndependent);
    void RestartAnimation(uint32_t time, uint32_t respectIndependent);
    void SetAnimationLoop(uint32_t loop, uint32_t time);
    // The transition switch: 1 when a change of state blends from the old
    // state's pose.
    void SetBlending(uint32_t on);
    uint32_t IsBlending() const { return blendEnabled; }
    void SetRootLocked(uint32_t value);
    void SetEventOwner(void* owner) { eventOwner = owner; }
    void* GetEventOwner() const { return eventOwner; }

    bool IsPlaying() const;
    bool IsPaused() const;
    float GetAnimationPosition() const;
    float GetDisplayPosition() const;
    bool HasLooped() const;
    bool IsAnimationDone() const;
    bool WillLoop(uint32_t time);
    bool WillFinish(uint32_t time);
    bool WillDisplayLoop(uint32_t time);
    float GetAnimationDuration(int32_t state, int32_t entry) const;
    int32_t FindFirstAnimation() const;
    void GetRootMotion(Z_Vector& offset, Z_Quaternion& rotation) const;
    void GetDisplayMotion(Z_Vector& offset, Z_Quaternion& rotation) const;
    void GetRootDisplacement(Z_Vector& out) const;
    void GetAnimationDisplacement(int32_t state, int32_t entry, Z_Vector& out) const;
    void GetAnimatedBonePosition(int32_t state, int32_t entry, float position, Z_Vector& out) const;
    float GetBlendFactor() const;
    // Saved games: what the simulation steps read beyond the state, entry
    // and position (the primary clocks of the skeleton and the mesh, the
    // next entry, the entry lock, whether clip changes blend and the
    // skeleton's blend under way). A model put on the same state, entry
    // and position (SetAnimation, then SetAnimationPosition evaluating the
    // root) and given these words steps on as the one they came from; the
    // display clocks follow the primary ones.
    static constexpr uint32_t kSimulationStateWords = 29;
    void GetSimulationState(uint32_t words[kSimulationStateWords]) const;
    void SetSimulationState(const uint32_t words[kSimulationStateWords]);

    // --- Display (presentation) -------------------------------------------------------
    // Advances the display layer, deforms the mesh, places effects, poses children.
    void Pose(uint32_t time, const Z_Matrix& world);
    // Draws the mesh, the debug skeleton and the shown children.
    void Render(const Z_Matrix& world);
    void SetMeshVisible(uint32_t on);

    // --- Appearance -----------------------------------------------------------------
    void SetTextureSet(int32_t index);
    void SetVariant(int32_t variant, uint32_t time, uint32_t rebind);
    // The material of the current texture set; binds the default material
    // first when there is none. Null while no material pool runs.
    Z_Material* GetMaterial();
    void SetMaterialOverride(Z_Material* material);
    uint32_t GetSkinTexture() const { return skinTexture; }
    void SetHighlight(uint32_t mode, const Z_Color& color);
    void SetSpecularHighlight(uint32_t mode, const Z_Color& color);
    void SetAlpha(uint32_t mode, float alpha);

    // --- Descriptor and bone queries -------------------------------------------------
    const ModelDescriptor* GetDescriptor() const { return descriptor; }
    Skeleton* GetSkeleton() const { return skeleton.get(); }
    Mesh* GetMesh() const { return mesh.get(); }
    ModelSystem* GetSystem() const { return system; }
    void GetModelFolder(Z_String& out) const;
    uint32_t GetAnimationCount() const;
    uint32_t GetAnimationEntryCount(int32_t state) const;
    bool HasAnimation(int32_t state) const;
    uint32_t GetTextureSetCount() const;
    // 1 and a copy of the first marker of the current entry with that id; 0
    // and a reset record otherwise.
    int FindMarker(uint32_t id, AnimationMarker& out) const;
    uint32_t GetBoneCount() const;
    int32_t FindBone(const Z_String& name) const;
    void GetBoneName(uint32_t i, Z_String& out) const;
    uint32_t GetBoneFlags(uint32_t i) const;
    // After the last evaluation; i must be below the bone count.
    void GetBonePosition(uint32_t i, Z_Vector& out) const;
    void GetBoneRotation(uint32_t i, Z_Quaternion& out) const;
    void GetBoneMatrix(uint32_t i, Z_Matrix& out) const;
    void GetBoneOrientation(uint32_t i, Z_Quaternion& out) const;
    void GetBoneBaseVector(uint32_t i, Z_Vector& out) const;
    int GetRootBoneMatrixAt(uint32_t bone, float position, Z_Matrix& out) const;
    // One result shared by every caller.
    const Z_Vector& GetRootOffset() const;

    // --- Children, effects, attachment points --------------------------------------------
    void SetPartVisible(uint32_t forced, uint32_t child, uint32_t on);
    void SetAllPartsVisible(uint32_t forced, uint32_t on);
    void SetPartGroupVisible(uint32_t forced, uint32_t group, uint32_t on);
    bool IsPartVisible(uint32_t child) const;
    void SetEffectVisible(uint32_t forced, uint32_t effect, uint32_t on);
    void SetAllEffectsVisible(uint32_t forced, uint32_t on);
    void SetEffectGroupVisible(uint32_t forced, uint32_t group, uint32_t on);
    bool IsEffectVisible(uint32_t effect) const;
    // Shown: the bit is set in either set and the attachment exists in the
    // current variant.
    bool IsChildShown(uint32_t child) const;
    bool IsEffectShown(uint32_t effect) const;
    void StopEffects();
    void ReleaseEffect(uint32_t effect);
    void ReleaseEffects(uint32_t recursive);
    // The live system of an effect slot, or null.
    ParticleSystem* GetEffectInstance(uint32_t effect) const
    {
        return effect < effects.size() ? effects[effect] : nullptr;
    }
    // The address the particle manager clears when the system ends.
    ParticleSystem** GetEffectSlot(uint32_t effect) { return effect < effects.size() ? &effects[effect] : nullptr; }
    // No range check: callers keep the index below GetChildCount.
    Model* GetChild(uint32_t i) const { return children ? &children[i] : nullptr; }
    uint32_t GetChildCount() const { return childCount; }
    uint32_t GetEffectSlotCount() const { return effectCount; }
    uint32_t GetAttachmentCount() const;
    uint32_t GetEffectCount() const;
    void GetChildAttachment(uint32_t i, ChildAttachment& out) const;
    const ChildAttachment* GetChildAttachmentRecord(uint32_t i) const;
    void GetEffectAttachment(uint32_t i, EffectAttachment& out) const;
    uint32_t GetAttachmentPointCount(uint32_t group) const;
    const AttachmentPoint* GetAttachmentPoint(uint32_t group, uint32_t i) const;
    // The point moved onto its bone, in model space.
    void PlaceAtAttachmentPoint(uint32_t group, uint32_t i, AttachmentPoint& out) const;
    // The matrix of child i relative to this model; identity when i is out
    // of range or a piece is missing.
    void GetChildAttachmentMatrix(uint32_t i, Z_Matrix& out) const;

    // --- Fields read by owners ------------------------------------------------------------
    int32_t GetStatus() const { return status; }
    bool IsLoaded() const { return descriptor != nullptr; }
    int32_t GetStateIndex() const { return stateIndex; }
    int32_t GetEntryIndex() const { return entryIndex; }
    int32_t GetNextEntryIndex() const { return nextEntryIndex; }
    int32_t GetVariantIndex() const { return variantIndex; }
    int32_t GetTextureSetIndex() const { return textureSetIndex; }
    uint32_t GetLastUpdateTime() const { return lastUpdateTime; }
    bool IsLooping() const { return loopCurrent != 0; }
    bool IsEntryLocked() const { return entryLocked != 0; }
    bool IsMeshVisible() const { return drawMesh != 0; }
    void SetAutoEntry(uint32_t on) { autoEntry = on; }
    void SetEventsEnabled(uint32_t on) { eventsEnabled = on; }
    bool AreEventsEnabled() const { return eventsEnabled != 0; }
    void SetUseSecondRandom(uint32_t on) { useSecondRandom = on; }
    bool UsesSecondRandom() const { return useSecondRandom != 0; }
    // The handle's own entry stream (null: the system's).
    Z_Random* GetEntryRandom() const { return entryRandom; }
    void SetSkinEnabled(uint32_t on) { skinEnabled = on; }
    void SetDrawSkeleton(uint32_t on, float size)
    {
        drawSkeleton = on;
        skeletonDebugSize = size;
    }

private:
    int LoadImpl(const ModelHandle& handle, bool fromSource, Z_MountHandle source);
    int BindMesh(bool fromSource, Z_MountHandle source);
    int BindAuxData(bool fromSource, Z_MountHandle source);
    void ReturnDescriptor();
    void ReleaseSkinTexture();
    void ReturnAuxData();
    void ResizeEffectSlots(uint32_t count);
    Z_String InFolder(const Z_String& name, bool fromSource) const;
    void BindDefaultMaterial();
    void SetMaterialColours(uint32_t which, uint32_t mode, const Z_Color& color, float alpha);

    AnimationPlayback* PrimaryPlayback() const;
    AnimationPlayback* DisplayPlayback() const;
    bool ChooseWeighted(int32_t state, int32_t& out);
    bool WrapTest(float last, float now, float playbackSpeed) const;
    bool ChooseNextEntry(int32_t request, float peek, bool& switchPending, int32_t& next);
    bool CollectEvents(float peek, Z_BitArray& due, Z_BitArray& fired, int32_t state, int32_t entry,
                       float previous, uint32_t wrap, bool& reported);
    void FireEvents(Z_BitArray& due, Z_BitArray& fired, int32_t state, int32_t entry);
    void FireAllEvents();
    void RunEvent(uint32_t eventIndex);
    void FollowAnimation(uint32_t time, uint32_t rootsOnly, uint32_t keepPosition, uint32_t respectIndependent);
    void UpdateChildren(uint32_t time, uint32_t rootsOnly);
    bool SkipsChild(uint32_t i, uint32_t respectIndependent) const;
    void PlaceEffects(uint32_t time, const Z_Matrix& world);
    void PoseChildren(uint32_t time, const Z_Matrix& world);
    void RenderChildren();
    void StopEffect(uint32_t i);
    Z_Material* MeshColourMaterial() const;

    int32_t status;
    uint32_t descriptorHeld;
    uint32_t blendEnabled;
    uint32_t autoEntry;
    uint32_t eventsEnabled;
    uint32_t skinEnabled;
    uint32_t drawSkeleton;
    uint32_t drawMesh;
    uint32_t loopCurrent;
    uint32_t entryLocked;
    uint32_t eventsPending;
    uint32_t useSecondRandom;
    Z_Random* entryRandom;
    int32_t stateIndex;
    int32_t entryIndex;
    int32_t nextEntryIndex;
    int32_t variantIndex;
    float speed;
    float skeletonDebugSize;
    float lastPosition;
    uint32_t lastUpdateTime;
    Z_Vector rootMotionOffset;
    Z_Quaternion rootMotionRotation;
    int32_t textureSetIndex;
    Z_Vector displayMotionOffset;
    Z_Quaternion displayMotionRotation;
    float lastDisplayPosition;
    uint32_t skeletonCreated;
    uint32_t meshLoaded;
    uint32_t childCount;
    uint32_t effectCount;
    Z_BitArray childForcedVisible;
    Z_BitArray effectForcedVisible;
    Z_BitArray childEntryVisible;
    Z_BitArray effectEntryVisible;
    ModelSystem* system;
    ModelDescriptor* descriptor;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<Mesh> mesh;
    ModelAuxData* auxData;
    std::unique_ptr<Model[]> children;
    std::vector<ParticleSystem*> effects;
    uint32_t skinTexture = 0;  // one counted use of the texture manager's texture
    uintptr_t material;  // material-pool handle
    void* eventOwner;
    Z_BitArray primaryDue;
    Z_BitArray secondaryDue;
    Z_BitArray primaryFired;
    Z_BitArray secondaryFired;
    // Where the model was loaded from, for rebinding a variant.
    bool loadedFromSource;
    Z_MountHandle loadSource;
};
