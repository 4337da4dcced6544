// The "Front_End" text table: the texts of the menus, the lobby, and the
// game's announcements of defeats, victories and the time limit. The start-up
// loads it and keeps it for the run; null before that and in programs that
// load none (their texts are empty).
#pragma once

#include "z_standard/Z_TextTable.h"

extern Z_TextTableHandle gFrontEndText;
