// The start-up error queue: failures during start-up are queued as codes and
// reported after start-up has been abandoned (ReportStartupErrors, with the
// start-up sequence). Up to five codes are kept; later ones are ignored.
#pragma once

#include <cstdint>

constexpr uint32_t STARTUP_ERROR_MAX = 5;

// Appends the code when fewer than five are stored.
void QueueStartupError(uint32_t code);
uint32_t GetStartupErrorCount();
// The code at the index (0 for an index past the count).
uint32_t GetStartupError(uint32_t index);
void ClearStartupErrors();
