#pragma once
// The capability record of a Metal device, filled once before the device is made: limits and
// switches from the device's feature sets 1, 4, 5 and 7, its name and the OS version, the format
// usage table and the default colour formats.
#include <cstddef>
#include <cstdint>

struct GraphicsCaps;
class MTLDevice;

struct MetalCapsInputs
{
    int32_t physicalMemoryMB = 0;
    // The shell's wide-colour answer and the player's colour gamuts, in order of preference.
    bool hasWideColor = false;
    const int32_t* colorGamuts = nullptr;
    size_t colorGamutCount = 0;
    bool linearColorSpace = false;
    // The environment's VUZAD_METAL_SPLITTING_CB_COMMITS, or null when unset.
    const char* splittingVariable = nullptr;
};

// Prints "Initializing Metal device caps: %s\n" with the device's name and fills the record; sets
// the backend's OS version from the device.
void FillMetalCaps(GraphicsCaps& caps, MTLDevice* device, const MetalCapsInputs& inputs);

// The first gamut of the list the device shows: 0 always, 3 with wide colour; 0 for an empty list.
int32_t ChooseMetalColorGamut(const int32_t* gamuts, size_t count, bool hasWideColor);
