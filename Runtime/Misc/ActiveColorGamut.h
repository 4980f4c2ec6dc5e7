#pragma once
// The colour gamut in force: the first gamut of the player settings' list that the device and
// the main screen can show, computed once per frame.
#include <cstdint>

// Whether the main screen shows the wide display gamut; the platform layer installs it.
typedef bool (*WideGamutScreenQuery)();
void SetWideGamutScreenQuery(WideGamutScreenQuery query);

int32_t GetActiveColorGamut();
int32_t ComputeActiveColorGamut();
// Forgets the cached list and answer (the player settings changed).
void ResetActiveColorGamut();
