// The mission objects, one per kind (AIMission::Get hands them out).
#pragma once

class AIMission;

const AIMission& AIMissionAmbush();
const AIMission& AIMissionHighGround();
const AIMission& AIMissionAssault();
const AIMission& AIMissionAllOutAttack();
const AIMission& AIMissionRaid();
const AIMission& AIMissionExplore();
const AIMission& AIMissionHomeDefence();
const AIMission& AIMissionDiversion();
const AIMission& AIMissionLure();
const AIMission& AIMissionFrontalStrike();
const AIMission& AIMissionFlank();
const AIMission& AIMissionPatrol();
