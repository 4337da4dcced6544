/*
 * Runs lightning bolts from strike to expiry in a fixed table of slots. StrikeAt picks the end
 * points and adds the scorch mark and flash, while CreateBolt fills a free slot with model,
 * effects and transform. Update then ends bolts by game time and advances the models of the rest,
 * UpdateFrame plays them at draw time, and Draw renders what the local player may see.
 * sActiveBolts has to follow the slots in use, since Update and Draw return at once when it is 0.
 */
#include "World/LightningManager.h"

#include <cmath>

#include "World/EffectManager.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/PlayerManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "World/WorldModel.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr uint32_t kMaxActive = 63;
constexpr int32_t kBoltModel = 275;
constexpr int32_t kStrikeEffect = 278;
constexpr int32_t kStrikeSound = 410;

LightningBolt sBolts[LIGHTNING_BOLT_SLOTS];
uint32_t sActiveBolts = 0;
uint32_t sBoltStepTime = 0;
// Scorch marks appear only where the local player sees the strike: their
// kind is drawn from a stream of this machine's own.
Z_Random sScorchRand;

// A vector of no length comes back unchanged, which avoids a division by zero.
Z_Vector BoltAxis(const Z_Vector& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : v;
}

Z_Vector BoltCross(const Z_Vector& a, const Z_Vector& b)
{
    return Z_Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Takes the pointer by reference so that the slot does not go on pointing at an effect it has
// killed.
void KillEffect(Effect*& e)
{
    if (e != nullptr)
        e->Kill();
    e = nullptr;
}

// A cleared slot: fields and transform zero.
void ClearSlot(LightningBolt& b)
{
    b = LightningBolt();
    for (float& v : b.m_Transform.m)
        v = 0.0f;
}

}  // namespace

// Builds a matrix that lays the model's z axis along the bolt, pointing from end to start, and
// centres it on the midpoint. Only z is stretched, so the bolt keeps its thickness whatever its
// length. For a bolt of length 30 and a model 10 high, s is 3.
Z_Matrix LightningManager::BoltTransform(const Z_Vector& start, const Z_Vector& end, float modelHeight)
{
    const float length = (end - start).Length();
    const float h = std::fabs(modelHeight);
    // With no known height the length itself is the scale, as if the model were 1 high.
    const float s = h > 0.0f ? length / h : length;
    const Z_Vector d = BoltAxis(start - end);
    const Z_Vector X(1.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f);
    Z_Vector x, y;
    if ((d - X).Length() >= 0.01f) {
        y = BoltAxis(BoltCross(d, X));
        x = BoltAxis(BoltCross(d, y));
    } else {
        x = BoltAxis(BoltCross(d, Y));
        y = BoltAxis(BoltCross(d, x));
    }
    Z_Matrix m;
    const Z_Vector mid = (start + end) * 0.5f;
    const float rows[4][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {d.x * s, d.y * s, d.z * s}, {mid.x, mid.y, mid.z}};
    // Fills three columns of each row, the midpoint going into the fourth row; the last column
    // stays as the Z_Matrix constructor left it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[4 * r + c] = rows[r][c];
    return m;
}

void LightningManager::CreateBolt(const Z_Vector& start, const Z_Vector& end, uint32_t duration, int32_t startEffect,
                                  int32_t endEffect, int32_t soundEvent)
{
    // At the limit the request is dropped whole, without effects or sound; a StrikeAt call still
    // leaves its scorch mark and flash.
    if (sActiveBolts >= kMaxActive)
        return;
    LightningBolt* bolt = nullptr;
    for (LightningBolt& b : sBolts)
        if (!b.m_Active) {
            bolt = &b;
            break;
        }
    if (bolt == nullptr)
        return;
    const uint32_t now = gGameClock.GetGameTime();
    bolt->m_Start = start;
    bolt->m_End = end;
    bolt->m_Active = 1;
    bolt->m_StartTime = now;
    bolt->m_Duration = duration;
    float height = 0.0f;
    // Without world models the bolt still takes its slot and runs its effects, sound and duration,
    // but Draw skips it because m_pModel is null.
    if (WorldModel::IsAvailable() && !WorldModel::GetFileName(kBoltModel).IsEmpty()) {
        bolt->m_pModel = WorldModel::Load(kBoltModel);
        if (bolt->m_pModel == nullptr) {
            Z_String text;
            text.Format(u"Model Initialization Failed : (%s)", WorldModel::GetFileName(kBoltModel));
            Z_FatalStop(text, "LightningManager", __LINE__);
            return;
        }
        WorldModel::Start(bolt->m_pModel, now);
        Z_OrientedBox box;
        // The box stores half extents, so twice z is the full height BoltTransform needs. If there
        // is no box, height stays 0.
        if (WorldModel::GetBox(bolt->m_pModel, 0, 0, box))
            height = 2.0f * box.m_HalfExtents.z;
    }
    bolt->m_Transform = BoltTransform(start, end, height);
    // An effect or sound of -1 means none. The slot's own pointer is handed to SpawnEffect so that
    // Update and Clear can kill the effect later.
    if (startEffect != -1)
        if (Effect* e = EffectManager::SpawnEffect(startEffect, &bolt->m_pStartEffect))
            e->SetPosition(start);
    if (endEffect != -1)
        if (Effect* e = EffectManager::SpawnEffect(endEffect, &bolt->m_pEndEffect))
            e->SetPosition(end);
    if (soundEvent != -1) {
        const float at[3] = {end.x, end.y, end.z};
        Feedback().PlaySoundEventAt(soundEvent, at, 0.0f, 0, -1.0f, 20.0f, 40.0f);
    }
    ++sActiveBolts;
}

void LightningManager::Update(uint32_t gameTime)
{
    // Stored before the early return, so GetStepTime also moves on while no bolt is active.
    sBoltStepTime = gameTime;
    if (sActiveBolts == 0)
        return;
    for (LightningBolt& b : sBolts) {
        if (!b.m_Active)
            continue;
        // A bolt started at 1000 with duration 500 still lives at 1500 and ends at the first
        // update after that. The difference is unsigned, so a gameTime before m_StartTime would
        // wrap to a huge value and end the bolt at once.
        if (gameTime - b.m_StartTime > b.m_Duration) {
            KillEffect(b.m_pStartEffect);
            KillEffect(b.m_pEndEffect);
            WorldModel::Free(b.m_pModel);
            ClearSlot(b);
            --sActiveBolts;
        } else if (b.m_pModel != nullptr) {
            WorldModel::Animate(b.m_pModel, gameTime);
        }
    }
}

uint32_t LightningManager::GetStepTime()
{
    return sBoltStepTime;
}

void LightningManager::UpdateFrame(uint32_t drawTime)
{
    for (LightningBolt& b : sBolts)
        if (b.m_Active && b.m_pModel != nullptr)
            WorldModel::Play(b.m_pModel, drawTime, b.m_Transform);
}

void LightningManager::Draw()
{
    if (sActiveBolts == 0 || !RasterizerIsReady())
        return;
    // The old depth-write and blend settings are kept here and put back after the loop, so an exit
    // added in between must restore them too.
    const uint32_t zwrite = RastSetZWrite(0);
    uint32_t oldSource = 0, oldDestination = 0;
    const uint32_t blend = RastSetBlendMode(1, &oldSource, &oldDestination, 2, 2);
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t now = gGameClock.GetGameTime();
    for (LightningBolt& b : sBolts) {
        if (!b.m_Active || b.m_pModel == nullptr)
            continue;
        // One visible end is enough to draw the whole bolt; it is skipped only when the fog hides
        // both.
        if (!FogOfWar::IsPointVisible(local, b.m_Start.x, b.m_Start.y) &&
            !FogOfWar::IsPointVisible(local, b.m_End.x, b.m_End.y))
            continue;
        WorldModel::Render(b.m_pModel, b.m_Transform, now, 1.0f);
    }
    RastSetBlendMode(blend, nullptr, nullptr, oldSource, oldDestination);
    RastSetZWrite(zwrite);
}

void LightningManager::Clear()
{
    for (LightningBolt& b : sBolts) {
        if (b.m_Active) {
            KillEffect(b.m_pStartEffect);
            KillEffect(b.m_pEndEffect);
            WorldModel::Free(b.m_pModel);
        }
        ClearSlot(b);
    }
    sActiveBolts = 0;
}

uint32_t LightningManager::GetActiveCount()
{
    return sActiveBolts;
}

const LightningBolt& LightningManager::GetBolt(uint32_t slot)
{
    // The modulo wraps large slot numbers round to the start of the table. The slot returned may
    // be inactive, so check m_Active.
    return sBolts[slot % LIGHTNING_BOLT_SLOTS];
}

void LightningManager::StrikeAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    // Without a terrain the strike lands at height 0. The bolt starts 30 above the ground point
    // and lasts 500 units of game time.
    const float z = t != nullptr ? t->GetHeight(x, y) : 0.0f;
    const Z_Vector ground(x, y, z);
    CreateBolt(Z_Vector(x, y, z + 30.0f), ground, 500, kStrikeEffect, kStrikeEffect, kStrikeSound);
    // Only the scorch mark depends on the fog; the bolt and the flash are requested for unseen
    // strikes as well.
    if (FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), x, y)) {
        Z_Matrix at;
        at.SetTranslation(ground);
        DecalManager::SpawnDecalAt(3 + static_cast<int32_t>(sScorchRand.NextMod(3)), &at);
    }
    Weather::FlashLightning(1, &ground);
}
