// Model: loading, freeing, display, appearance and the descriptor and bone
// queries. Animation is in ModelAnimation.cpp, children, effects and
// attachment points in ModelChildren.cpp.
#include "models/Model.h"

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "models/Mesh.h"
#include "models/ModelAuxData.h"
#include "models/ModelDescriptor.h"
#include "models/ModelRenderHooks.h"
#include "models/ModelSystem.h"
#include "models/Skeleton.h"

#include <string>

namespace {

constexpr float kBlendSeconds = 0.3f;
constexpr uint32_t kSkinTextureFlags = 1024;
// Colour sources of a material.
constexpr uint32_t kSourceMaterial = 0;
// The numbers double as the mode arguments below: SetHighlight and SetAlpha take 0 or 1,
// SetSpecularHighlight takes 0 or 2. Colour 1 goes with the mesh's diffuse overrides, colour 2
// with its specular ones.
constexpr uint32_t kSourceColor1 = 1;
constexpr uint32_t kSourceColor2 = 2;

Z_Material* MaterialOf(uintptr_t handle)
{
    return handle ? static_cast<Z_Material*>(RastHandleToObject(reinterpret_cast<Z_RastHandle>(handle))) : nullptr;
}

}  // namespace

Model::Model()
{
    skeletonDebugSize = 0.125f;
    system = nullptr;
    descriptor = nullptr;
    auxData = nullptr;
    Reset();
}

Model::~Model()
{
    Reset();
}

// Puts every field back to its start value and drops the descriptor and auxiliary data pointers
// without returning them. To give them back to their caches, use Free, which returns them first
// and then calls this.
void Model::Reset()
{
    // The animation and mesh data stay counted in their caches (they are
    // kept until the system shuts down), so a model may be destroyed after
    // its system.
    skeleton.reset();
    mesh.reset();
    // The child models are destroyed while childCount still has its old value; each one runs its
    // own Reset from its destructor.
    children.reset();
    StopEffects();
    effects.clear();
    effects.shrink_to_fit();

    status = kStatusLoaded;
    descriptorHeld = 0;
    blendEnabled = 0;
    autoEntry = 1;
    eventsEnabled = 1;
    skinEnabled = 1;
    drawSkeleton = 0;
    drawMesh = 1;
    loopCurrent = 0;
    entryLocked = 0;
    eventsPending = 0;
    useSecondRandom = 0;
    entryRandom = nullptr;
    stateIndex = -1;
    entryIndex = -1;
    nextEntryIndex = 0;
    variantIndex = -1;
    speed = 1.0f;
    skeletonDebugSize = 0.125f;
    lastPosition = 0.0f;
    lastUpdateTime = 0;
    rootMotionOffset = Z_Vector();
    rootMotionRotation.SetIdentity();
    textureSetIndex = -1;
    displayMotionOffset = Z_Vector();
    displayMotionRotation.SetIdentity();
    lastDisplayPosition = 0.0f;
    skeletonCreated = 0;
    meshLoaded = 0;
    childCount = 0;
    effectCount = 0;
    childForcedVisible.Free();
    effectForcedVisible.Free();
    childEntryVisible.Free();
    effectEntryVisible.Free();
    system = nullptr;
    descriptor = nullptr;
    auxData = nullptr;
    ReleaseSkinTexture();
    material = 0;
    eventOwner = nullptr;
    primaryDue.Free();
    secondaryDue.Free();
    primaryFired.Free();
    secondaryFired.Free();
    loadedFromSource = false;
    loadSource = nullptr;
}

// The handle is zeroed whether or not the manager still runs, so a second call does nothing and
// the count is given back once.
void Model::ReleaseSkinTexture()
{
    // A manager shut down since has let go of every texture (and never hands
    // the handle out again).
    if (skinTexture != 0 && Z_TextureMgr::IsRunning())
        Z_TextureMgr::ReleaseTexture(skinTexture);
    skinTexture = 0;
}

// Needs system to be set still, which is why Free calls it before Reset clears that pointer. With
// no descriptor held it does nothing, so repeated calls are harmless.
void Model::ReturnDescriptor()
{
    if (!descriptor)
        return;
    if (system && system->GetDescriptors())
        system->GetDescriptors()->Release(descriptor);
    // Without a cache the descriptor belonged to nobody else; it cannot be
    // reached any more either way.
    descriptor = nullptr;
    descriptorHeld = 0;
}

void Model::ReturnAuxData()
{
    if (!auxData)
        return;
    if (system && system->GetAuxData())
        system->GetAuxData()->Release(auxData);
    auxData = nullptr;
}

void Model::Free()
{
    // Children are freed explicitly because their destructors only Reset, which would not return
    // their descriptors and auxiliary data. The loop covers childCount entries, a number LoadImpl
    // sets only once all children have loaded.
    if (children) {
        for (uint32_t i = 0; i < childCount; ++i)
            children[i].Free();
    }
    ReturnDescriptor();
    skeleton.reset();
    // The mesh goes before the auxiliary data that its last pose may still point to.
    mesh.reset();
    ReturnAuxData();
    Reset();
}

int Model::Load(const ModelHandle& handle)
{
    return LoadImpl(handle, false, nullptr);
}

int Model::LoadFromArchive(const ModelHandle& handle, Z_MountHandle source)
{
    return LoadImpl(handle, true, source);
}

// Builds the path for a file named in a handle or descriptor. With the folder "data", "wolf.x"
// becomes "data\wolf.x"; with "data/" it becomes "data/wolf.x"; "other/wolf.x" stays unchanged.
// Names loaded from an archive source are never given the folder.
Z_String Model::InFolder(const Z_String& name, bool fromSource) const
{
    if (fromSource || !system || system->GetFolder().IsEmpty())
        return name;
    // A name that already carries a folder is taken as it stands (neither
    // separator is a letter, so case folding never matters for them).
    const uint32_t t = name.GetLength();
    const char16_t* text = name.GetWide();
    for (uint32_t i = 0; i < t; ++i)
        if (text[i] == u'\\' || text[i] == u'/')
            return name;
    // Folder, separator and name are put together in one buffer and copied
    // into the path once (a model load asks for several paths).
    const Z_String& folder = system->GetFolder();
    const uint32_t n = folder.GetLength();
    const char16_t* f = folder.GetWide();
    std::u16string joined;
    joined.reserve(n + 1 + t);
    joined.append(f, n);
    if (n > 0 && f[n - 1] != u'\\' && f[n - 1] != u'/')
        joined.push_back(u'\\');
    if (t > 0)
        joined.append(text, t);
    Z_String path;
    path.Assign(joined.data(), static_cast<uint32_t>(joined.size()));
    return path;
}

// Loads in dependency order: the descriptor names everything else, the mesh must exist before its
// auxiliary data, and the children must exist before the texture set is passed on to them. A
// refused handle leaves the current content in place, while a valid one frees it first. Callers
// should go by the return value, since Reset sets status back to kStatusLoaded along the way.
int Model::LoadImpl(const ModelHandle& handle, bool fromSource, Z_MountHandle source)
{
    status = kStatusRefused;
    if (!handle.system || handle.variant == 0xFFFFFFFFu || handle.name.IsEmpty())
        return 0;
    if (descriptor || auxData) {
        // Loading again first returns what the model held.
        status = kStatusLoaded;
        Free();
    }
    Reset();
    // These are set after Reset, which would clear them. The source is remembered because
    // SetVariant later binds another mesh from the same place.
    system = handle.system;
    entryRandom = handle.entryRandom;
    variantIndex = static_cast<int32_t>(handle.variant);
    loadedFromSource = fromSource;
    loadSource = source;

    ModelDescriptorManager* descriptors = system->GetDescriptors();
    if (!descriptors)
        return 0;
    const Z_String descriptorPath = InFolder(handle.name, fromSource);
    descriptor = fromSource ? descriptors->AcquireFromSource(descriptorPath, source) : descriptors->Acquire(descriptorPath);
    if (!descriptor) {
        system = nullptr;
        variantIndex = -1;
        return 0;
    }
    descriptorHeld = 1;

    // Gives back whatever has been acquired so far, so every later step can simply return fail().
    auto fail = [&]() {
        Free();
        return 0;
    };

    // Skeleton.
    if (const Z_String* animationName = descriptor->GetAnimationDataName()) {
        AnimationDataManager* animations = system->GetAnimations();
        if (!animations)
            return fail();
        skeleton.reset(new Skeleton);
        skeletonCreated = 1;
        SkeletonBinding binding;
        binding.animationName = InFolder(*animationName, fromSource);
        binding.cache = animations;
        const int bound = fromSource ? skeleton->BindFromSource(binding, source) : skeleton->Bind(binding);
        // A skeleton that cannot be bound is dropped and the model loads without one. Only a
        // missing animation cache, checked above, fails the load.
        if (!bound) {
            skeleton.reset();
        } else {
            skeleton->SetBlendTime(kBlendSeconds, 0);
        }
    }

    // Mesh and auxiliary data.
    if (!BindMesh(fromSource, source) || !BindAuxData(fromSource, source))
        return fail();

    // Children.
    const uint32_t nChildren = descriptor->GetChildCount();
    if (nChildren > 0) {
        children.reset(new Model[nChildren]);
        for (uint32_t i = 0; i < nChildren; ++i) {
            const ChildAttachment* a = descriptor->GetChild(i);
            ModelHandle h;
            h.system = system;
            h.name = a->GetModelName();
            // The child gets the parent's variant number, not the mapped one, and looks it up in
            // the variant map of its own descriptor.
            h.variant = static_cast<uint32_t>(variantIndex);
            h.entryRandom = entryRandom;
            Model& child = children[i];
            const int ok = fromSource ? child.LoadFromArchive(h, source) : child.Load(h);
            if (!ok) {
                // childCount is still 0 here, so Free would skip the children already loaded; they
                // are freed by hand. Child i needs nothing, as its own failed load has let go of
                // its data.
                for (uint32_t k = 0; k < i; ++k)
                    children[k].Free();
                children.reset();
                return fail();
            }
            const uint32_t initial = a->GetInitialState();
            // 0xFFFFFFFF means the attachment names no initial state, and the child stays without
            // an animation.
            if (initial != 0xFFFFFFFFu)
                child.ChangeAnimation(static_cast<int32_t>(initial), 0, 0, 1);
            // Set after the child's load, because its Reset clears the field.
            child.useSecondRandom = a->GetRandomStream() != 0 ? 1 : 0;
        }
        // Set only now that every child has loaded, so a count above 0 means all entries of the
        // array are usable.
        childCount = nChildren;
        childForcedVisible.Create(nChildren);
        childEntryVisible.Create(nChildren);
    }

    // Comes before the texture set, so the model still has a material when that set cannot be
    // applied.
    BindDefaultMaterial();

    ResizeEffectSlots(descriptor->GetEffectCount());

    if (descriptor->GetTextureSetCount() > 0) {
        // An index outside the descriptor's sets, such as the -1 left by Reset, falls back to set
        // 0.
        const int32_t set = textureSetIndex >= 0 && static_cast<uint32_t>(textureSetIndex) < descriptor->GetTextureSetCount()
                                ? textureSetIndex
                                : 0;
        SetTextureSet(set);
    }
    status = kStatusLoaded;
    return 1;
}

// The variant number is not a mesh number: the descriptor's map turns it into one. If the map
// holds 0 for variant 2, the model uses the mesh of entry 0; a negative map value means there is
// no mesh for it, and the bind fails. A descriptor without any variants is valid and gives a model
// without a mesh.
int Model::BindMesh(bool fromSource, Z_MountHandle source)
{
    MeshDataManager* meshes = system->GetMeshes();
    if (!meshes)
        return 0;
    if (descriptor->GetVariantCount() == 0)
        return 1;
    const ModelVariant* v = descriptor->GetVariant(static_cast<uint32_t>(
        descriptor->GetVariantMapValue(static_cast<uint32_t>(variantIndex))));
    if (variantIndex < 0 || descriptor->GetVariantMapValue(static_cast<uint32_t>(variantIndex)) < 0 || !v)
        return 0;
    mesh.reset(new Mesh);
    MeshBinding binding;
    binding.meshName = InFolder(v->GetMeshName(), fromSource);
    binding.sharedVertices = 0;
    // Mesh::Skin runs only with instance positions, and the per-vertex highlight and alpha modes
    // work only with overrides allowed.
    binding.instancePositions = 1;
    binding.overridesAllowed = 1;
    binding.cache = meshes;
    const int bound = fromSource ? mesh->BindFromSource(binding, source) : mesh->Bind(binding);
    if (!bound) {
        mesh.reset();
        meshLoaded = 0;
        return 0;
    }
    meshLoaded = 1;
    return 1;
}

// Returns 0 only when the variant or the cache is missing. A model without a mesh, a variant
// without auxiliary data and a file that cannot be acquired all return 1.
int Model::BindAuxData(bool fromSource, Z_MountHandle source)
{
    if (!meshLoaded)
        return 1;
    const int32_t mapped = variantIndex < 0 ? -1 : descriptor->GetVariantMapValue(static_cast<uint32_t>(variantIndex));
    const ModelVariant* v = mapped < 0 ? nullptr : descriptor->GetVariant(static_cast<uint32_t>(mapped));
    ModelAuxDataManager* aux = system->GetAuxData();
    if (!v || !aux)
        return 0;
    // SetVariant comes here with the previous variant's data still held; it is returned before the
    // pointer is overwritten.
    ReturnAuxData();
    if (v->HasAuxData()) {
        const Z_String path = InFolder(v->GetAuxName(), fromSource);
        // A missing file only leaves the model without skinning.
        auxData = fromSource ? aux->AcquireFromSource(path, source) : aux->Acquire(path);
    }
    return 1;
}

void Model::ResizeEffectSlots(uint32_t count)
{
    // The old effects are released while their slots still exist. Afterwards all slots are null
    // and both visibility arrays have one entry per slot, or stay freed when the count is 0.
    ReleaseEffects(0);
    effects.assign(count, nullptr);
    effectCount = count;
    effectForcedVisible.Free();
    effectEntryVisible.Free();
    if (count > 0) {
        effectForcedVisible.Create(count);
        effectEntryVisible.Create(count);
    }
}

void Model::BindDefaultMaterial()
{
    // While the pool is down, material keeps its value; if that is 0, GetMaterial tries again on
    // its next call.
    if (!descriptor || !Z_MaterialPool::IsUp())
        return;
    Z_String name(u"DEFAULT_MODELSYSTEM_MATERIAL");
    // The first name of texture set 0 decides the material; the fixed name serves only when there
    // is none.
    if (const TextureSet* set = descriptor->GetTextureSet(0)) {
        if (const Z_String* first = set->GetName(0))
            first->GetFileName(name, false);
    }
    material = reinterpret_cast<uintptr_t>(Z_MaterialPool::FindOrLoad(name, nullptr, 0));
}

// --- Display --------------------------------------------------------------------------

void Model::Pose(uint32_t time, const Z_Matrix& world)
{
    if (!descriptor)
        return;
    // Taken before the display playback moves, so it holds the position of the previous pose.
    lastDisplayPosition = GetDisplayPosition();
    // At the time of the last update the display playback is left where it is, and the motion
    // offset and rotation keep their values.
    if (time != lastUpdateTime && skeleton) {
        const AnimationState* state =
            stateIndex >= 0 ? descriptor->GetState(static_cast<uint32_t>(stateIndex)) : nullptr;
        const bool random = state && (state->flags & AnimationState::kRandomEntry) != 0;
        const AnimationEntry* next =
            random ? descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex),
                                                   static_cast<uint32_t>(nextEntryIndex))
                   : nullptr;
        // In a random state, when the display playback would loop by this time and a different
        // entry is already chosen, the display starts that entry instead of repeating the old one.
        // Only the skeleton's display side changes; entryIndex and nextEntryIndex are not touched
        // here.
        if (random && next && nextEntryIndex != entryIndex && WillDisplayLoop(time)) {
            skeleton->SetDisplayAnimation(static_cast<int32_t>(next->GetSkeletonAnimation()), time, 1, 1, 0);
            skeleton->StartDisplay(time, loopCurrent);
        } else {
            skeleton->UpdateDisplay(time);
        }
        displayMotionOffset = skeleton->GetDisplayMotionOffset();
        displayMotionRotation = skeleton->GetDisplayMotionRotation();
    }
    // Must follow the skeleton step, as skinning reads the bone matrices just computed. With
    // skinEnabled off both pointers are null, and the mesh computes its vertices without deforming
    // them.
    if (mesh)
        mesh->Pose(time, skinEnabled ? skeleton.get() : nullptr, skinEnabled ? auxData : nullptr);
    PlaceEffects(time, world);
    PoseChildren(time, world);
}

void Model::Render(const Z_Matrix& world)
{
    if (!descriptor)
        return;
    const ModelRenderHooks* hooks = ModelGetRenderHooks();
    // The caller's world matrix is kept and put back after the children are drawn, because drawing
    // this model replaces it. Each hook may be absent and is tested separately.
    Z_Matrix previous;
    if (hooks && hooks->getWorldMatrix)
        hooks->getWorldMatrix(hooks->user, previous);
    if (hooks && hooks->setWorldMatrix)
        hooks->setWorldMatrix(hooks->user, world);
    if (skeleton && drawSkeleton)
        skeleton->DrawDebug(skeletonDebugSize, 0);
    if (mesh && drawMesh) {
        // The model's material is put on the mesh at every draw. When none can be resolved, the
        // mesh keeps the override it has.
        if (Z_Material* m = GetMaterial())
            mesh->SetMaterialOverride(m);
        mesh->Render();
    }
    RenderChildren();
    if (hooks && hooks->setWorldMatrix)
        hooks->setWorldMatrix(hooks->user, previous);
}

void Model::SetMeshVisible(uint32_t on)
{
    drawMesh = on;
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetMeshVisible(on);
}

// --- Appearance -------------------------------------------------------------------------

void Model::SetTextureSet(int32_t index)
{
    if (!descriptor || index < 0 || static_cast<uint32_t>(index) >= descriptor->GetTextureSetCount() ||
        variantIndex < 0)
        return;
    const TextureSet* set = descriptor->GetTextureSet(static_cast<uint32_t>(index));
    // A texture set holds one name index per variant, so the same set can look different on each
    // variant. 0xFFFFFFFF means it has nothing for this one, and the model stays as it is.
    const uint32_t id = set->GetId(static_cast<uint32_t>(variantIndex));
    if (id == 0xFFFFFFFFu)
        return;
    const Z_String* name = set->GetName(id);
    if (!name || !Z_MaterialPool::IsUp())
        return;
    if (Z_TextureMgr::IsRunning() && system) {
        Z_TextureMgr::SetTextureFolder(system->GetFolder());
        // Each load counts one more user of the texture: the model holds one
        // count, so the set it wore before is given back.
        if (const uint32_t texture = Z_TextureMgr::LoadTexture(*name, kSkinTextureFlags)) {
            // The new texture is loaded before the old one is released. If both are the same, its
            // count goes from 1 to 2 and back to 1, so it never reaches 0 in between. If the load
            // fails, the old texture stays.
            ReleaseSkinTexture();
            skinTexture = texture;
        }
    }
    Z_String materialName;
    name->GetFileName(materialName, false);
    materialName += u".mat";
    const Z_RastHandle handle = Z_MaterialPool::FindOrLoad(materialName, nullptr, 0);
    Z_Material* m = MaterialOf(reinterpret_cast<uintptr_t>(handle));
    // Without the material, the model's material handle, its children and textureSetIndex remain
    // as they were.
    if (!m)
        return;
    material = reinterpret_cast<uintptr_t>(handle);
    m->SetTexture(skinTexture);
    if (mesh)
        mesh->SetMaterialOverride(m);
    // Each child checks the index against its own descriptor and may ignore it without affecting
    // this model.
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetTextureSet(index);
    textureSetIndex = index;
}

void Model::SetVariant(int32_t variant, uint32_t time, uint32_t rebind)
{
    if (!descriptor || variant < 0 || static_cast<uint32_t>(variant) >= descriptor->GetVariantMapLength())
        return;
    // Set before the binds, since both read variantIndex to find their files. The auxiliary data
    // follows only when the mesh was bound, because its positions must match that mesh.
    variantIndex = variant;
    if (BindMesh(loadedFromSource, loadSource))
        BindAuxData(loadedFromSource, loadSource);
    // The texture depends on the variant, and the newly bound mesh has no material override yet,
    // so the current set is applied again. With an index of -1 this returns at once.
    SetTextureSet(textureSetIndex);
    // A new mesh knows nothing of the animation in progress. With rebind, it takes the current
    // entry's mesh animation and starts both playbacks at the given time; without it, the mesh
    // stays at its initial animation.
    if (rebind && stateIndex >= 0 && entryIndex >= 0 && mesh) {
        if (const AnimationEntry* e =
                descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex), static_cast<uint32_t>(entryIndex))) {
            mesh->SetAnimation(e->GetMeshAnimation());
            mesh->GetPrimary().Start(time, loopCurrent);
            mesh->GetDisplay().Start(time, loopCurrent);
        }
    }
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetVariant(variant, time, rebind);
}

Z_Material* Model::GetMaterial()
{
    // Binding happens on demand: a model loaded while the pool was down gets its material on the
    // first call after the pool is up.
    if (!material)
        BindDefaultMaterial();
    return MaterialOf(material);
}

void Model::SetMaterialOverride(Z_Material* m)
{
    // A null material is ignored, so this cannot be used to remove an override.
    if (m && mesh)
        mesh->SetMaterialOverride(m);
}

// The instance's override comes first. The fallback belongs to the shared MeshData, so a colour
// written to it also shows on other meshes that draw with that material.
Z_Material* Model::MeshColourMaterial() const
{
    if (!mesh)
        return nullptr;
    if (Z_Material* m = static_cast<Z_Material*>(mesh->GetMaterialOverride()))
        return m;
    return mesh->GetMeshData() ? static_cast<Z_Material*>(mesh->GetMeshData()->material) : nullptr;
}

// Mode 0 colours the whole mesh through the material; mode 1 makes the material read vertex
// colours and writes the same packed colour for every vertex. Other modes change nothing on this
// model.
void Model::SetHighlight(uint32_t mode, const Z_Color& color)
{
    // Children go first because the steps below return early when this model has no mesh material,
    // and a model without a mesh can still have children to colour.
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetHighlight(mode, color);
    Z_Material* m = MeshColourMaterial();
    if (!m)
        return;
    if (mode == 0) {
        m->diffuseSource = kSourceMaterial;
        m->diffuse = color;
    } else if (mode == 1) {
        m->diffuseSource = kSourceColor1;
        mesh->EnableOverride(kOverrideDiffuse, 1);
        if (uint32_t* words = static_cast<uint32_t*>(mesh->GetOverride(kOverrideDiffuse))) {
            for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
                words[v] = color.packed;
        }
    } else {
        return;
    }
    m->changed = 1;
}

void Model::SetSpecularHighlight(uint32_t mode, const Z_Color& color)
{
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetSpecularHighlight(mode, color);
    Z_Material* m = MeshColourMaterial();
    if (!m)
        return;
    if (mode == 0) {
        m->specularSource = kSourceMaterial;
        // Works like mode 0 of SetHighlight, but on the specular pair of fields; the diffuse
        // colour is left alone.
        m->specular = color;
    } else if (mode == 2) {
        m->specularSource = kSourceColor2;
        mesh->EnableOverride(kOverrideSpecular, 1);
        if (uint32_t* words = static_cast<uint32_t*>(mesh->GetOverride(kOverrideSpecular))) {
            for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
                words[v] = color.packed;
        }
    } else {
        return;
    }
    m->changed = 1;
}

// Shares diffuseSource with SetHighlight, so the later call decides whether the material or the
// vertices supply the diffuse colour.
void Model::SetAlpha(uint32_t mode, float alpha)
{
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetAlpha(mode, alpha);
    Z_Material* m = MeshColourMaterial();
    if (!m)
        return;
    if (mode == 0) {
        m->diffuseSource = kSourceMaterial;
        // Only the alpha is replaced; the red, green and blue set earlier, for instance by
        // SetHighlight, are kept.
        Z_Color c = m->diffuse;
        c.SetAlpha(alpha);
        m->diffuse = c;
    } else if (mode == 1) {
        m->diffuseSource = kSourceColor1;
        mesh->EnableOverride(kOverrideAlpha, 1);
        if (uint8_t* bytes = static_cast<uint8_t*>(mesh->GetOverride(kOverrideAlpha))) {
            // The fraction is cut off: 1.0 gives 255 and 0.5 gives 127. Alpha must lie in 0..1,
            // since converting a float that does not fit a byte is undefined.
            const uint8_t a = static_cast<uint8_t>(alpha * 255.0f);
            for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
                bytes[v] = a;
        }
    } else {
        return;
    }
    m->changed = 1;
}

// --- Queries ------------------------------------------------------------------------------

void Model::GetModelFolder(Z_String& out) const
{
    if (system)
        out = system->GetFolder();
    else
        out.Empty();
}

uint32_t Model::GetAnimationCount() const
{
    return descriptor ? descriptor->GetStateCount() : 0;
}

uint32_t Model::GetAnimationEntryCount(int32_t state) const
{
    if (!descriptor || state < 0)
        return 0;
    const AnimationState* s = descriptor->GetState(static_cast<uint32_t>(state));
    return s ? s->GetEntryCount() : 0;
}

bool Model::HasAnimation(int32_t state) const
{
    return GetAnimationEntryCount(state) > 0;
}

uint32_t Model::GetTextureSetCount() const
{
    return descriptor ? descriptor->GetTextureSetCount() : 0;
}

// Searches only the entry now playing. The entry holds indices into the descriptor's marker list,
// and the first marker with the id wins. On failure, out is left reset rather than unchanged.
int Model::FindMarker(uint32_t id, AnimationMarker& out) const
{
    out.Reset();
    if (!descriptor || stateIndex < 0 || entryIndex < 0 || !HasAnimation(stateIndex))
        return 0;
    const AnimationEntry* e =
        descriptor->GetAnimationEntry(static_cast<uint32_t>(stateIndex), static_cast<uint32_t>(entryIndex));
    // An entry that claims more markers than the descriptor has is treated as having none.
    if (!e || descriptor->GetMarkerCount() < e->GetMarkerCount())
        return 0;
    for (uint32_t i = 0; i < e->GetMarkerCount(); ++i) {
        const AnimationMarker* m = descriptor->GetMarker(e->GetMarkerIndex(i));
        if (m && m->GetId() == id) {
            out = *m;
            return 1;
        }
    }
    return 0;
}

uint32_t Model::GetBoneCount() const
{
    return skeleton && skeleton->GetAnimationData() ? skeleton->GetAnimationData()->GetBoneCount() : 0;
}

int32_t Model::FindBone(const Z_String& name) const
{
    return skeleton && skeleton->GetAnimationData() ? skeleton->GetAnimationData()->FindBone(name) : -1;
}

void Model::GetBoneName(uint32_t i, Z_String& out) const
{
    // The bound also proves the pointers: the count is 0 without a skeleton or animation data, so
    // a passing index means both exist. GetBoneFlags relies on the same rule.
    if (i < GetBoneCount())
        out = skeleton->GetAnimationData()->bones[i].name;
    else
        out.Empty();
}

uint32_t Model::GetBoneFlags(uint32_t i) const
{
    return i < GetBoneCount() ? skeleton->GetAnimationData()->bones[i].flags : 0;
}

void Model::GetBonePosition(uint32_t i, Z_Vector& out) const
{
    // Bone indices are the caller's to keep in range; one beyond the count
    // answers like a model without skeleton rather than reading past it.
    if (skeleton && i < skeleton->GetBoneCount())
        out = skeleton->GetBoneMatrices()[i].GetTranslation();
    else
        out = Z_Vector();
}

void Model::GetBoneRotation(uint32_t i, Z_Quaternion& out) const
{
    if (skeleton && i < skeleton->GetBoneCount())
        skeleton->GetBoneMatrices()[i].GetQuaternion(out);
    else
        out.SetIdentity();
}

void Model::GetBoneMatrix(uint32_t i, Z_Matrix& out) const
{
    if (skeleton && i < skeleton->GetBoneCount())
        out = skeleton->GetBoneMatrices()[i];
    else
        out.SetIdentity();
}

void Model::GetBoneOrientation(uint32_t i, Z_Quaternion& out) const
{
    const AnimationData* d = skeleton ? skeleton->GetAnimationData() : nullptr;
    // Checked against the table's own size rather than the bone count, so a table with fewer
    // entries yields the identity for the rest.
    if (d && i < d->orientations.size())
        out = d->orientations[i];
    else
        out.SetIdentity();
}

void Model::GetBoneBaseVector(uint32_t i, Z_Vector& out) const
{
    const AnimationData* d = skeleton ? skeleton->GetAnimationData() : nullptr;
    if (d && i < d->baseVectors.size())
        out = d->baseVectors[i];
    else
        out = Z_Vector();
}

int Model::GetRootBoneMatrixAt(uint32_t bone, float position, Z_Matrix& out) const
{
    out.SetIdentity();
    if (!skeleton)
        return 0;
    if (!skeleton->GetRootBoneMatrixAt(bone, position, out)) {
        // The failed call may have written to out already, so the identity is set again; the
        // caller gets it on every failure.
        out.SetIdentity();
        return 0;
    }
    return 1;
}

const Z_Vector& Model::GetRootOffset() const
{
    // One static vector serves all models, so the returned reference changes with the next call on
    // any of them. Copy the value before asking another model.
    static Z_Vector sRootOffset;
    sRootOffset = skeleton ? skeleton->GetPrimaryLayer().rootOffset : Z_Vector();
    return sRootOffset;
}
