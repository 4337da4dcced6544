#include "StandIns/ToolScriptExecutor.h"

namespace {
uint32_t sShutdowns = 0;
}

void ShutdownToolScriptExecutor() { ++sShutdowns; }
uint32_t ToolScriptExecutor_GetShutdownCount() { return sShutdowns; }
