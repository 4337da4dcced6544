// The section markers of a saved game: five bytes, the letters G, O, O, D and
// the low byte of the file's marker counter as it stood before the marker was
// written or checked. Every marker advances the counter, so a reader must meet
// exactly the markers the writer wrote, in the same order. The counter starts
// at 0 with each file (ResetMarkerCounter).
#pragma once

#include <cstdint>

class Z_File;

// Writes a marker; a failed write is a fatal error ("StoreValidate() Failed").
void StoreValidate(Z_File& file);
// Reads and checks a marker: false when five bytes cannot be read or the
// letters differ (the counter then stays), else the counter advances and the
// result says whether the fifth byte matched it.
bool ReadValidate(Z_File& file);
// Starts the counter again at 0 (a new file is written or opened).
void ResetMarkerCounter();
int32_t GetMarkerCounter();
// The counter's value before it advances by one (the streams' markers).
int32_t AdvanceMarkerCounter();
