// LockstepOutbox: the commands that the rules' own request helpers put into
// the lockstep for the local player (a hero called at the keep, a crypt
// unit summoned, a keep unit, a tower's special power fired or launched at a
// point). The network game's command buffer is the outbox: it installs itself
// and sends each as the record every machine then executes in turn order.
#pragma once

#include <cstdint>

// A command's handle field that names no object.
constexpr uint16_t NO_OBJECT_HANDLE = 0xFFFF;

class LockstepOutbox
{
public:
    virtual ~LockstepOutbox() = default;
    virtual void SendStartHero(int32_t slot, uint16_t keep) = 0;
    virtual void SendSummonCryptUnit(uint16_t kind) = 0;
    virtual void SendKeepUnit() = 0;
    virtual void SendBuildingPower(uint16_t building) = 0;
    virtual void SendLaunchAt(uint16_t building, float x, float y) = 0;
};

// The installed outbox (the command buffer's); installed before any rule runs.
LockstepOutbox& Lockstep();
void InstallLockstepOutbox(LockstepOutbox* outbox);
