// Riding: the claim of a horse, ORDER_MOUNT with its alignment slide and the
// seating, ORDER_DISMOUNT, ORDER_FORCED_DISMOUNT (a rider whose horse dies
// or throws it) and ORDER_REAR_UP.
//
// The steps keep their phase in their own order words, so that units
// without a model (whose animations finish at once) go through the same
// phases: ORDER_MOUNT word 24 (0 approach, 1 weapon away, 2 mounting) and
// word 28 (when the mounting ends); ORDER_DISMOUNT word 24 (1 getting off)
// and word 28; ORDER_FORCED_DISMOUNT words 64 and 68 (a mount order turned
// into a forced dismount keeps its other words); ORDER_REAR_UP word 24.
#include <cmath>

#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/RegionMatrix.h"
#include "World/Terrain.h"
#include "models/Model.h"
#include "z_standard/Z_MathFunc.h"

namespace {

// These words serve the mount, dismount and rear-up steps alike, since each step reads them from
// its own order. In a mount order word 20 holds the handle of the horse.
constexpr uint32_t kMountPhase = 24, kMountEnd = 28;
// Kept apart from words 24 and 28 because StepMountOrder turns its order into a forced dismount by
// changing nothing but the kind. Word 24 then still reads 2, so the fall needs a phase word of its
// own.
constexpr uint32_t kForcedPhase = 64, kForcedEnd = 68;
constexpr float kMountPi = 3.14159265358979f;

// Steps that need a duration or an event time ask the unit for it right after this call, so the
// request has to come first.
void MountRequest(Unit* u, int32_t state, int32_t blend = 1)
{
    AnimRequest r;
    r.m_Word0 = blend;
    r.State = state;
    u->SetAnimation(r);
}

// Both the velocity and the steering are stopped, so that neither carries the unit away from the
// place where it gets on or off. A unit may have no steering object.
void MountStop(Unit* u)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
    if (u->m_pSteering != nullptr)
        u->m_pSteering->Stop();
}

// Without a terrain the ground counts as height 0, so the slides and the ride height still get a
// usable number.
float MountGround(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The animation has played through (a unit without a model: the phase's
// end time has come).
bool MountPhaseDone(const Unit* u, const Order* o, uint32_t endWord, uint32_t now)
{
    // With a model the end word is not looked at, so a phase that only units with a model enter
    // may leave it unset.
    if (u->GetModel() != nullptr)
        return u->IsAnimationDone() != 0;
    // The signed difference keeps the test right when the clock wraps. With the end at 5 just
    // after the wrap and now at 0xFFFFFFFE the difference is -7, not done; at now = 5 it is 0,
    // done.
    return static_cast<int32_t>(now - static_cast<uint32_t>(o->GetInt(endWord))) >= 0;
}

bool PointPassable(const Unit* u, const Z_Vector& p)
{
    // With no passability matrix or no terrain there is nothing to test against, and the point
    // counts as passable.
    const RegionMatrix* m = u->GetPassabilityMatrix();
    const Terrain* t = gLevel.GetTerrain();
    if (m == nullptr || t == nullptr)
        return true;
    // Negative coordinates are turned away before the conversion, because the cells are unsigned
    // and could not hold them.
    if (p.x < 0.0f || p.y < 0.0f)
        return false;
    uint32_t column = 0, row = 0;
    Terrain::WorldToCell(p.x, p.y, &column, &row);
    if (column >= m->GetStride() || row >= m->GetSecondDimension())
        return false;
    return m->Test(column, row) != 0;
}

// The horse's two mount points (model bones flagged 8 and 9); a horse
// without them offers its two flanks, where a rider of the radius stands
// beside it.
void GetMountPoints(const Unit* horse, float riderRadius, Z_Vector& first, Z_Vector& second)
{
    // For a horse at (10, 10) facing (0, 1), right is (1, 0). With radii 1 and 0.5 the flanks lie
    // 1.5 away: first is (8.5, 10) on the left, second (11.5, 10) on the right. Each point falls
    // back by itself if its bone is missing.
    Z_Vector forward;
    horse->GetForward(forward);
    const Z_Vector right(forward.y, -forward.x, 0.0f);
    const float r = horse->m_FootprintRadius + riderRadius;
    if (!horse->GetBonePosition(8, first))
        first = Z_Vector(horse->m_Position.x - right.x * r, horse->m_Position.y - right.y * r, horse->m_Position.z);
    if (!horse->GetBonePosition(9, second))
        second = Z_Vector(horse->m_Position.x + right.x * r, horse->m_Position.y + right.y * r, horse->m_Position.z);
}

float MountDistance2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The rider sits on the horse: both links, both riding flags, the hold on
// the horse and the height above the ground.
void SeatRider(Unit* u, Unit* horse)
{
    // x and y are copied before the attachment is made, because AttachToObject stores the offset
    // from this position. The rider then sits exactly over the horse's position, and the offset
    // keeps just the height that the mounting slide has reached.
    u->m_pMount = horse;
    horse->m_pRider = u;
    u->m_Riding = horse->m_Riding = 1;
    u->m_Position.x = horse->m_Position.x;
    u->m_Position.y = horse->m_Position.y;
    u->m_Attachment.AttachToObject(u->m_Position, horse);
    u->m_RideHeight = u->m_Position.z - MountGround(u->m_Position.x, u->m_Position.y);
}

// The turn from the unit's horizontal facing to the horse's, in degrees.
float FacingGapDegrees(const Unit* u, const Unit* horse)
{
    // The result is an unsigned angle from 0 to 180: facings (1, 0) and (0, 1) give a cosine of 0
    // and so 90. If either facing has no horizontal length the gap counts as 0, which
    // StepMountOrder takes as aligned.
    Z_Vector a, b;
    u->GetForward(a);
    horse->GetForward(b);
    const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    if (la <= 0.0f || lb <= 0.0f)
        return 0.0f;
    float c = (a.x * b.x + a.y * b.y) / (la * lb);
    // Rounding can push the cosine of two equal facings slightly past 1, where the arc cosine has
    // no value.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return Z_AcosF(c) * 180.0f / kMountPi;
}

void FaceAlongHorse(Unit* u, const Unit* horse)
{
    // The point to face lies one facing vector of the horse away from the unit itself, so the unit
    // ends up parallel to the horse rather than looking at it.
    Z_Vector f;
    horse->GetForward(f);
    u->FacePoint(u->m_Position.x + f.x, u->m_Position.y + f.y, 0);
}

// Step 8 of the mount: the mounting animation of the side, the horse's
// stand, and the slide that brings the rider's attach bone onto the horse.
void StartMounting(Unit* u, Unit* horse, Order* o, int32_t side, uint32_t now)
{
    // Side 1 is the second mount point and plays state 32, side 0 the first with state 31. The
    // side must be the one the rider was aligned to.
    MountRequest(u, side ? 32 : 31);
    MountRequest(horse, 39);
    // The horse holds its stand without a transition while the rider climbs on.
    horse->SetModelFlag(0);
    // The rider's animation sets the length; the slide and the end word both use it, so they run
    // out together.
    const uint32_t duration = static_cast<uint32_t>(u->GetAnimationDuration());
    // Three sources in order: the flagged bone, the bone found by name, and the unit's own
    // position if neither exists. The named bone comes in model space and has to be brought into
    // the world with the unit's position and orientation.
    Z_Vector attach = u->m_Position;
    if (!u->GetBonePosition(8, attach) && u->GetModel() != nullptr) {
        const int32_t bone = u->GetModel()->FindBone(Z_String("Bone_Attached_Horse"));
        if (bone >= 0) {
            UnitModel::GetSimulatedBonePosition(u->GetModel(), static_cast<uint32_t>(bone), &attach);
            attach.Transform(Z_Matrix(u->m_Position, u->m_Orientation));
        }
    }
    // The seat is bone 0 of the horse, moved from model space into the world, or the horse's
    // position when it has no bones.
    Z_Vector seat = horse->m_Position;
    if (horse->GetModel() != nullptr && horse->GetModel()->GetBoneCount() > 0) {
        UnitModel::GetSimulatedBonePosition(horse->GetModel(), 0, &seat);
        seat.Transform(Z_Matrix(horse->m_Position, horse->m_Orientation));
    }
    // The slide covers the gap between the two bones. An attach bone at (4, 5, 1) and a seat at
    // (5, 5, 2.5) give a slide of (1, 0, 1.5), so the rider rises while the animation plays.
    u->StartSlide(Z_Vector(seat.x - attach.x, seat.y - attach.y, seat.z - attach.z), now, duration, 0);
    o->SetInt(kMountPhase, 2);
    o->SetInt(kMountEnd, static_cast<int32_t>(now + duration));
}

// Where a thrown rider lands: the point, or the nearest free spot around it.
Z_Vector ThrownLanding(Unit* u, const Z_Vector& point)
{
    // The height of the given point is passed through, and the caller sets the real one. If no
    // free spot is found within the search the point itself is returned, even though it is
    // occupied, so the rider still has somewhere to land.
    const float radius = u->m_FootprintRadius;
    if (IsSpotFree(point, radius, u, nullptr, 0))
        return point;
    Z_Vector spot = point;
    if (FindFreeSpot(point, radius, &spot, u, 35.0f, nullptr, 0, 0))
        return Z_Vector(spot.x, spot.y, point.z);
    return point;
}

// The gear whose ability is switched on by hand runs again on foot.
void RestartGearOnFoot(Unit* u)
{
    if (u->m_BattleGearActive)
        u->SetBattleGearActive(1);
}

}  // namespace

// --- UnitAttachment -----------------------------------------------------------------------

void UnitAttachment::AttachToObject(const Z_Vector& point, const Unit* object)
{
    // A null object ends the attachment instead of leaving the old one in force.
    if (object == nullptr) {
        m_Mode = 0;
        return;
    }
    // The conjugate undoes the object's rotation, so the offset is stored in the object's own
    // frame and turns with it. An object at (10, 0, 0) turned 90 degrees about z and a point at
    // (10, 2, 0) give the local offset (2, 0, 0).
    Z_Quaternion inverse = object->m_Orientation;
    inverse.Conjugate();
    Z_Vector local(point.x - object->m_Position.x, point.y - object->m_Position.y, point.z - object->m_Position.z);
    inverse.Rotate(local);
    m_Offset = local;
    m_pObject = object;
    m_Mode = 1;
}

bool UnitAttachment::GetWorldPosition(Z_Vector& out) const
{
    // On false the output is left untouched, so the caller has to check the result before using
    // it.
    if (m_Mode == 0 || m_pObject == nullptr)
        return false;
    Z_Vector p = m_Offset;
    // In mode 2 the offset is first taken through the bone's matrix, then through the object's
    // rotation and position as in mode 1. The cast turns a negative bone into a huge index, so it
    // fails the range test and the plain offset is used.
    if (m_Mode == 2 && m_pObject->GetModel() != nullptr &&
        static_cast<uint32_t>(m_Bone) < m_pObject->GetModel()->GetBoneCount()) {
        Z_Matrix bone;
        UnitModel::GetSimulatedBoneMatrix(m_pObject->GetModel(), static_cast<uint32_t>(m_Bone), &bone);
        p.Transform(bone);
    }
    m_pObject->m_Orientation.Rotate(p);
    out = Z_Vector(p.x + m_pObject->m_Position.x, p.y + m_pObject->m_Position.y, p.z + m_pObject->m_Position.z);
    return true;
}

// --- Claims ----------------------------------------------------------------------------------

int32_t Unit::CanMount(const Unit* horse) const
{
    if (horse == nullptr || horse == this || m_Kind < 0 || horse->m_Kind < 0)
        return 0;
    if (const_cast<Unit*>(this)->IsDead() || const_cast<Unit*>(horse)->IsDead())
        return 0;
    // A claim that already joins these two passes here and below; a claim on either side with
    // somebody else refuses.
    if (m_pClaimedHorse != nullptr && m_pClaimedHorse != horse)
        return 0;
    if (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != this)
        return 0;
    // Without kind data the answer is -1, which cannot match because the horse's kind was checked
    // to be 0 or more. Peasants may ride a warhorse whatever their kind data says.
    const int32_t rides = m_pKindData != nullptr ? UnitKindData::GetMountKind(m_pKindData) : -1;
    return (rides == horse->m_Kind || (IsPeasantKind(m_Kind) && horse->m_Kind == KIND_WARHORSE)) ? 1 : 0;
}

int32_t Unit::CanLead(const Unit* horse) const
{
    if (horse == nullptr || horse == this || m_Kind < 0 || horse->m_Kind < 0)
        return 0;
    if (const_cast<Unit*>(this)->IsDead() || const_cast<Unit*>(horse)->IsDead())
        return 0;
    if (m_pClaimedHorse != nullptr && m_pClaimedHorse != horse)
        return 0;
    if (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != this)
        return 0;
    // Leading asks for a peasant or a unit with the ability to lead, and accepts wild horses
    // besides warhorses. It does not look at the mount kind, unlike CanMount.
    if (!IsPeasantKind(m_Kind) && !CanLeadHorses())
        return 0;
    if (horse->m_Kind != KIND_WARHORSE && horse->m_Kind != KIND_WILD_HORSE)
        return 0;
    // A horse paired by another unit is refused; one paired by this unit may be led.
    return (horse->m_PairedBy == nullptr || horse->m_PairedBy == this) ? 1 : 0;
}

void Unit::ClaimHorse(Unit* horse)
{
    // The caller decides whether the claim is allowed: neither CanMount nor CanLead is asked here.
    // A unit that is seated does not release its earlier horse in this call.
    if (horse == nullptr)
        return;
    // A unit holds one horse: one it claimed before goes free.
    if (m_pClaimedHorse != nullptr && m_pClaimedHorse != horse && m_pMount == nullptr)
        m_pClaimedHorse->ReleaseHorse();
    if (m_pBattleGear != nullptr)
        DeactivateBattleGear(0);
    // Both links are set together, since CanMount and the mount step look at the claim from either
    // end.
    m_pClaimedHorse = horse;
    horse->m_pClaimingRider = this;
    PlayerSelections::RemoveFromAllPlayerSelections(horse);
    horse->m_Selected = horse->m_InOwnerSelection = 0;
    horse->m_HorseClan = GetClan();
    horse->m_Led = 0;
    // The horse becomes a warhorse of the claimant's owner. StepMountOrder and ClaimHorseArrived
    // accept no other kind.
    horse->ChangeType(KIND_WARHORSE, m_Owner);
    // The horse's former orders go first, then its base order is overwritten with the ridden mode.
    // The priority is read from the old base before that, so it survives the change.
    horse->ClearOrders();
    if (OrderNode* node = horse->m_Orders.GetBase()) {
        Order base;
        base.m_Kind = ORDER_HORSE;
        base.m_Priority = node->order.m_Priority;
        base.SetInt(20, 0xFFFF);
        base.SetInt(24, HORSE_MODE_RIDDEN);
        node->order = base;
    }
    MountRequest(horse, 10);
}

void Unit::MountAtOnce(uint16_t horseHandle)
{
    Unit* horse = GetObjectByHandle(horseHandle, 0);
    if (horse == nullptr || horse == this || IsDead())
        return;
    // Claim and seating follow in one call, without walking, slide or mounting animation. The
    // rider keeps its present height, as SeatRider copies just x and y.
    ClaimHorse(horse);
    SeatRider(this, horse);
    MountRequest(this, 10, 0);
}

// The done callback of the move that StepMountOrder pushes; StepMoveOrder calls it while the unit
// walks. Zero lets the walk go on, nonzero ends the move and hands control back to the mount order
// beneath.
int32_t ClaimHorseArrived(Unit* u, float distance, int32_t argument)
{
    // The horse is claimed as soon as the remaining distance is within sight range, well before
    // arrival, so that others leave it alone during the walk.
    if (distance > static_cast<float>(u->GetSightRange()))
        return 0;
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(argument), 0);
    if (horse != nullptr && u->m_pClaimedHorse == horse)
        return 0;
    // The horse is gone or can no longer be had, so walking on is pointless. With the move ended,
    // StepMountOrder looks for another one.
    if (horse == nullptr || horse->m_Kind != KIND_WARHORSE || !u->CanMount(horse))
        return 1;
    u->ClaimHorse(horse);
    return 0;
}

// --- ORDER_MOUNT -------------------------------------------------------------------------------

void StepMountOrder(Unit* u, uint32_t now)
{
    // A unit that already sits on a mount has nothing left to do. The test needs both the flag and
    // the link.
    if (u->IsDead() || (u->m_Riding && u->m_pMount != nullptr)) {
        u->FinishOrder();
        return;
    }
    Order* o = u->GetCurrentOrder();
    Unit* horse = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    // The horse it is already mounting died: thrown off where it stands, as
    // the horse's death would throw it (whichever of the two steps first).
    if (horse != nullptr && horse->IsDead() && u->m_pClaimedHorse == horse && o->GetInt(kMountPhase) == 2) {
        // Word 24 stays at 2, but the mount step does not write word 64, so the forced dismount
        // begins with its first phase.
        o->m_Kind = ORDER_FORCED_DISMOUNT;
        return;
    }
    if (horse == nullptr || horse->IsDead() || horse->m_Kind != KIND_WARHORSE ||
        (horse->m_pClaimingRider != nullptr && horse->m_pClaimingRider != u)) {
        // The replacement is searched within sight range. CanMount refuses it while the unit still
        // holds a claim on a different horse, and then the order ends.
        Unit* other = PeasantManager::FindNearestFreeHorse(u->m_Position.x, u->m_Position.y,
                                                           static_cast<float>(u->GetSightRange()));
        if (other != nullptr && other != horse && u->CanMount(other)) {
            o->SetInt(20, other->GetHandle());
            // A new horse means a new approach; a leftover phase 1 would skip the walk and the
            // alignment.
            o->SetInt(kMountPhase, 0);
        } else {
            u->FinishOrder();
        }
        return;
    }

    // 3. The final mounting animation.
    if (o->GetInt(kMountPhase) == 2) {
        MountStop(u);
        // Both must be over: SeatRider stores the rider's current height as its offset, and a
        // slide still running would freeze the rider halfway up.
        if (MountPhaseDone(u, o, kMountEnd, now) && u->GetSlideTimeLeft() == 0) {
            if (u->m_pClaimedHorse != horse)
                u->ClaimHorse(horse);
            SeatRider(u, horse);
            MountRequest(u, 10);
            // Undoes the 0 that StartMounting set on the horse for the climb.
            horse->SetModelFlag(1);
            u->FinishOrder();
        }
        return;
    }

    // 4. The mount point: the second when it is nearer and passable, or
    // when the first is not passable. (Taking the farther point would send
    // a unit that arrives at one flank to the other for ever.)
    Z_Vector first, second;
    GetMountPoints(horse, u->m_FootprintRadius, first, second);
    const bool firstPassable = PointPassable(u, first), secondPassable = PointPassable(u, second);
    const float d1 = MountDistance2D(u->m_Position, first), d2 = MountDistance2D(u->m_Position, second);
    // With d1 = 3 and d2 = 2 the second point is taken if it is passable, otherwise the first. If
    // neither is passable the second is taken.
    const int32_t side = ((d2 < d1 && secondPassable) || !firstPassable) ? 1 : 0;
    const Z_Vector point = side ? second : first;
    const float r = u->GetFootprintRadius();

    // 5. Walk there first.
    if ((side ? d2 : d1) > r && o->GetInt(kMountPhase) == 0) {
        // The move goes on top of this order, which resumes when the move ends within r of the
        // point. The walk is tied to phase 0, so a unit that has put its weapon away does not set
        // off again.
        u->PushMoveToPoint(point.x, point.y, o->m_bDirect, o->m_Modifier, o->m_Priority, r, ClaimHorseArrived,
                           horse->GetHandle());
        return;
    }

    // 6. Close enough: the claim.
    if (u->m_pClaimedHorse == nullptr)
        u->ClaimHorse(horse);
    MountStop(u);

    // 7. Alignment, then the weapon put away.
    if (o->GetInt(kMountPhase) == 0) {
        // While an alignment slide runs the unit just keeps turning along the horse. The check
        // below comes after it, so alignment repeats until the unit is within 0.2 on both axes and
        // 1 degree.
        if (u->GetSlideTimeLeft() > 0) {
            FaceAlongHorse(u, horse);
            return;
        }
        const bool misaligned = std::fabs(u->m_Position.x - point.x) > 0.2f ||
                                std::fabs(u->m_Position.y - point.y) > 0.2f || FacingGapDegrees(u, horse) > 1.0f;
        if (misaligned) {
            // The stand is requested only if it is not playing yet; otherwise repeated alignments
            // would ask for it again and again.
            const int32_t stand = u->ChooseAnimation(10);
            if (stand >= 0 && u->GetAnimation() != stand)
                MountRequest(u, 10);
            const Z_Vector to(point.x, point.y, MountGround(point.x, point.y));
            u->StartSlide(Z_Vector(to.x - u->m_Position.x, to.y - u->m_Position.y, to.z - u->m_Position.z), now, 100,
                          0);
            FaceAlongHorse(u, horse);
            return;
        }
        // Without a model, or with a model that lacks the state, this phase is skipped and
        // mounting starts in the same step. Phase 1 is therefore entered with a model, and its end
        // word can stay unset.
        const int32_t away = u->CanMelee() ? 16 : 19;
        if (u->GetModel() != nullptr && UnitModel::HasState(u->GetModel(), u->ChooseAnimation(away))) {
            MountRequest(u, away);
            o->SetInt(kMountPhase, 1);
            return;
        }
    } else if (o->GetInt(kMountPhase) == 1 && !MountPhaseDone(u, o, kMountEnd, now)) {
        return;
    }

    // 8. Mounting.
    StartMounting(u, horse, o, side, now);
}

// --- ORDER_DISMOUNT ----------------------------------------------------------------------------

void StepDismountOrder(Unit* u, uint32_t now)
{
    // Peasants have no dismount phase here: the claimed horse is let go and the order ends at
    // once.
    if (IsPeasantKind(u->m_Kind)) {
        if (Unit* led = u->m_pClaimedHorse)
            led->ReleaseHorse();
        u->FinishOrder();
        return;
    }
    Order* o = u->GetCurrentOrder();
    MountStop(u);
    if (o->GetInt(kMountPhase) != 1) {
        // A unit that has claimed a horse but not mounted it goes through the same phases with the
        // claimed one.
        Unit* horse = u->m_pMount != nullptr ? u->m_pMount : u->m_pClaimedHorse;
        MountRequest(u, 6);
        const uint32_t duration = static_cast<uint32_t>(u->GetAnimationDuration());
        const uint32_t event = static_cast<uint32_t>(u->GetAnimationEventMs(1));
        if (horse != nullptr) {
            Z_Vector first, second;
            GetMountPoints(horse, u->m_FootprintRadius, first, second);
            // The slide is vertical only. With the ground at 0 and the rider at height 1.5 the
            // drop is -1.5. The mount point is read before the horse is released.
            const float drop = MountGround(first.x, first.y) - u->m_Position.z;
            horse->ReleaseHorse();
            // The slide gets the part of the animation after event 1: a duration of 1000 with the
            // event at 300 leaves 700. The test keeps the unsigned subtraction from wrapping when
            // the event lies after the end.
            u->StartSlide(Z_Vector(0, 0, drop), now, duration > event ? duration - event : 0, event);
        }
        RestartGearOnFoot(u);
        o->SetInt(kMountPhase, 1);
        o->SetInt(kMountEnd, static_cast<int32_t>(now + duration));
        return;
    }
    if (!MountPhaseDone(u, o, kMountEnd, now))
        return;
    if (u->m_pMount != nullptr)
        u->m_pMount->ReleaseHorse();
    if (u->m_pClaimedHorse != nullptr)
        u->m_pClaimedHorse->ReleaseHorse();
    MountRequest(u, 10, 0);
    // Read before FinishOrder, because the order it belongs to is gone afterwards.
    const int32_t priority = o->m_Priority;
    u->FinishOrder();
    // With just the base order left, a move to its own place lets the unit settle on a free spot
    // if this one is taken.
    if (u->GetOrderCount() == 1)
        u->PushMoveToPoint(u->m_Position.x, u->m_Position.y, 0, 0, priority, u->GetFootprintRadius(), nullptr, 0);
}

// --- ORDER_FORCED_DISMOUNT ---------------------------------------------------------------------

void StepForcedDismountOrder(Unit* u, uint32_t now)
{
    // Runs on each pass of the order, not just the first, so a fight begun while the unit is
    // falling is ended too.
    u->EndMelee();
    u->EndRanged();
    u->m_Attackers.RemoveAll();
    MountStop(u);
    Order* o = u->GetCurrentOrder();
    if (o->GetInt(kForcedPhase) != 1) {
        if (Unit* horse = u->m_pMount) {
            // A herd horse is let go through its leader, other mounts through their rider link.
            if (horse->m_Kind == KIND_HERD_HORSE)
                horse->ReleaseFromLeader();
            else if (horse->m_pRider != nullptr)
                horse->ReleaseHorse();
        }
        if (Unit* claimed = u->m_pClaimedHorse)
            claimed->ReleaseHorse();
        // The rider's side is cleared by hand, so that it is unseated even when the horse had
        // already lost its link and nothing was released above.
        u->m_pMount = nullptr;
        u->m_Riding = 0;
        u->m_Attachment.Detach();
        // Horses that follow this unit as a herd are not linked from it, so all units are walked
        // to find them.
        uint32_t cursor = 0;
        while (Unit* h = UnitManager::NextUnit(&cursor))
            if (h->m_pHerdLeader == u)
                h->ReleaseFromLeader();
        MountRequest(u, 10, 0);
        // The offset is read while the standing state 10 is requested and before state 7, the
        // fall, is; it is the height above ground used for the landing.
        const float offset = u->GetGroundOffset();
        MountRequest(u, 7);
        Z_Vector shift;
        // The displacement of the fall animation is in the unit's own frame and is rotated into
        // the world. It gives the spot where the animation would carry the rider, which
        // ThrownLanding then corrects.
        u->GetRootDisplacement(shift);
        u->m_Orientation.Rotate(shift);
        Z_Vector land(u->m_Position.x + shift.x, u->m_Position.y + shift.y, 0.0f);
        land = ThrownLanding(u, land);
        land.z = MountGround(land.x, land.y) + offset;
        // The slide ends at event 2 of the animation, while the order waits for the animation
        // itself as well.
        const uint32_t fall = static_cast<uint32_t>(u->GetAnimationEventMs(2));
        u->StartSlide(Z_Vector(land.x - u->m_Position.x, land.y - u->m_Position.y, land.z - u->m_Position.z), now, fall,
                      0);
        RestartGearOnFoot(u);
        o->SetInt(kForcedPhase, 1);
        o->SetInt(kForcedEnd, static_cast<int32_t>(now + static_cast<uint32_t>(u->GetAnimationDuration())));
        return;
    }
    if (!MountPhaseDone(u, o, kForcedEnd, now) || u->GetSlideTimeLeft() > 0)
        return;
    MountRequest(u, 10, 0);
    Z_Vector f;
    u->GetForward(f);
    // Only the heading is kept, so a tilt left from the fall disappears. Heading 0 faces (0, 1); a
    // facing of (-1, 0) gives 90 degrees, the turn that takes (0, 1) there.
    const float heading = Z_Atan2F(-f.x, f.y);
    u->m_Orientation = Z_Quaternion(Z_Vector(0, 0, 1), heading);
    u->FinishOrder();
}

// --- ORDER_REAR_UP -------------------------------------------------------------------------------

void StepRearUpOrder(Unit* u, uint32_t now)
{
    Order* o = u->GetCurrentOrder();
    // The claiming rider is consulted here, not the seated one. If it is alive but has no rear-up
    // order of its own, the warhorse goes back to its stand at once.
    Unit* rider = u->m_pClaimingRider;
    const bool riderAlive = rider != nullptr && !rider->IsDead();
    if (u->m_Kind == KIND_WARHORSE && riderAlive && !rider->HasOrder(ORDER_REAR_UP)) {
        MountRequest(u, 10);
        u->FinishOrder();
        return;
    }
    MountStop(u);
    if (o->GetInt(kMountPhase) != 1) {
        MountRequest(u, 47);
        o->SetInt(kMountPhase, 1);
        // The end time is taken after the request, so the duration is that of state 47.
        o->SetInt(kMountEnd, static_cast<int32_t>(now + static_cast<uint32_t>(u->GetAnimationDuration())));
        return;
    }
    if (!MountPhaseDone(u, o, kMountEnd, now))
        return;
    MountRequest(u, 10);
    u->FinishOrder();
}
