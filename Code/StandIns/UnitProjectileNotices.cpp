// Stand-in for what a unit does when it hears of its own projectiles, until
// the ranged orders answer them: it notes nothing and goes on with its
// orders.
#include "Units/Unit.h"

void Unit::OnProjectileFired()
{}
void Unit::OnProjectileImpact(const Z_Vector&, Unit*)
{}
