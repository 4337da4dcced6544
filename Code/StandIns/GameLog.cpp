/*
 * Accepts the shut-down call to close the log and does nothing.
 */
#include "StandIns/GameLog.h"

void GameLog::Close() {}
