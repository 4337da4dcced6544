// A small level description with a record in every section, for the level
// file tests.
#pragma once

#include <string>

// Holds, as one string constant, the level text that tests can read: one record to a line, a
// keyword first, then its values, with names in quotes. The raw string begins with a line break,
// so a reader meets an empty line before the first record.
inline const char* kSmallLevel = R"(
name "Fixture"
description "Every section holds a record."
size 12 10
players 2
header 1 5
flags 3
colors FF102030 FF405060
fog 80112233
values 7 8 9
textureset "Meadow" 1
texture "grass_a01.tga"
texture "water.tga"
clouds 40 80 20 5 90
wind 0 2 0
lightcolor 2 FF202020
height flat 3
height hill 12 10 6 2
height ramp 0 0 24 0 0 -4
water 1 1.5 0 0 8 20
ground 0 0
paint 3 1 0 0 6 6
player 0 0 0 0
player 1 2 1 1
start 4 4
start 20 16
unit 5 0 4 4 "hero"
building 3 1 20 16 30 90 "keep"
object 56 6 6
static 10 14 8 1 1 2 3 "tree"
wide 12 10 2
effect 2 12 10 1.5 "smoke"
sound 4 12 10 0.5
pair 50 2 18 4 18
waypoint "gate" 12 2 1
aimarker "field" 8 8 3 2.5
horse 1 16 4 3 1.25 "herd"
waterpoint "pond" 2 2
valuepair 11 12
light 1 1 FFFF8000 3 3 5 0 0 -1 10 "lamp"
alert 56 18 18 4 2
camera "view" 12 -10 30 12 10 0
)";
