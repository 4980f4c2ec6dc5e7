#pragma once
// What a native XR input plug-in reports of one device: name, manufacturer, serial number, role,
// whether its state can be queried for a given time, and its input features, each with a type and
// usages. The plug-in fills the definition through the function table at its start (a binary
// contract: nine operations in a fixed order, each taking the definition first); refusals are
// warnings without a stack trace and leave the definition unchanged. The engine side copies
// definitions, snapshots devices and reads feature values out of a device's state.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class XRInputDevice;

// Roles (VuzadXRInputDeviceRole) run from 0 to 7.
constexpr uint32_t kXRInputDeviceRoleCount = 8;
constexpr uint32_t kInvalidFeatureIndex = 0xFFFFFFFFu;
constexpr uint32_t kXRInputFeatureTypeInvalid = 0xFFFFFFFFu;
constexpr uint32_t kXRInputFeatureCustomSizeNone = 0xFFFFFFFFu;
// The largest custom feature, in bytes.
constexpr uint32_t kXRInputMaxCustomFeatureSize = 128;
// A name must hold its NUL within this many bytes.
constexpr size_t kXRInputMaxNameLength = 128;

// Feature types (VuzadXRInputFeatureType); other values are kept as they are.
enum XRInputFeatureType : uint32_t
{
    kXRInputFeatureCustom = 0,
    kXRInputFeatureBinary = 1,
    kXRInputFeatureAxis1D = 3,
    kXRInputFeatureAxis2D = 4,
};

// Plug-in SDK results.
enum XRPluginStatus : int32_t
{
    kXRStatusSuccess = 0,
    kXRStatusFailure = 1,
    kXRStatusInvalidArgument = 2,
};

// The usage hash: XXH32 of the name's bytes with the seed 0x8F37154B. Usages match by hash alone.
uint32_t XRInputUsageHash(const char* name);

struct InputFeatureUsage
{
    InputFeatureUsage();
    explicit InputFeatureUsage(const char* usageName);

    core::string name;
    uint32_t hash;
};

struct InputFeature
{
    InputFeature();

    core::string name;
    uint32_t type;
    dynamic_array<InputFeatureUsage> usages;
    uint32_t customSize;
};

struct VuzadXRInputDeviceDefinition;

// The plug-in's table; each operation takes the definition first.
struct XRInputDeviceDefinitionFunctions
{
    int32_t (*SetName)(VuzadXRInputDeviceDefinition* definition, const char* name);
    int32_t (*SetRole)(VuzadXRInputDeviceDefinition* definition, uint32_t role);
    int32_t (*SetManufacturer)(VuzadXRInputDeviceDefinition* definition, const char* manufacturer);
    int32_t (*SetSerialNumber)(VuzadXRInputDeviceDefinition* definition, const char* serialNumber);
    int32_t (*SetCanQueryForDeviceStateAtTime)(VuzadXRInputDeviceDefinition* definition, bool canQuery);
    uint32_t (*AddFeature)(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t type);
    uint32_t (*AddCustomFeature)(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t size);
    uint32_t (*AddFeatureWithUsage)(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t type, const char* usage);
    int32_t (*AddUsageAtIndex)(VuzadXRInputDeviceDefinition* definition, uint32_t featureIndex, const char* usage);
};
static_assert(sizeof(XRInputDeviceDefinitionFunctions) == 9 * sizeof(void*), "nine operations");

// The engine's own table.
const XRInputDeviceDefinitionFunctions& GetXRInputDeviceDefinitionFunctions();

struct VuzadXRInputDeviceDefinition
{
    VuzadXRInputDeviceDefinition();
    VuzadXRInputDeviceDefinition(const VuzadXRInputDeviceDefinition& other) = default;
    VuzadXRInputDeviceDefinition& operator=(const VuzadXRInputDeviceDefinition& other) = default;

    const XRInputDeviceDefinitionFunctions* functions;
    core::string name;
    core::string manufacturer;
    core::string serialNumber;
    int32_t role;
    bool canQueryForDeviceStateAtTime;
    // Owning subsystem's index in the high 32 bits, its own device number in the low 32 bits.
    uint64_t deviceId;
    dynamic_array<InputFeature> features;
};

// The engine-side queries over a connected device.
// A new definition with the device's name, manufacturer, serial number, role, id and features;
// its state-at-time flag is false.
VuzadXRInputDeviceDefinition SnapshotDefinition(const XRInputDevice& device);
// The first feature, in feature order, one of whose usages has the usage's hash.
uint32_t FindFeatureByUsage(const XRInputDevice& device, const InputFeatureUsage& usage);
// The feature's type, or kXRInputFeatureTypeInvalid for an index outside the features.
uint32_t GetFeatureType(const XRInputDevice& device, uint32_t index);
// 1 and the value when the feature exists, has exactly the query's type, has an offset and the
// device has a state; 0 and the output untouched otherwise.
int32_t TryGetFeatureBinary(const XRInputDevice& device, uint32_t index, bool& value);
int32_t TryGetFeatureAxis1D(const XRInputDevice& device, uint32_t index, float& value);
int32_t TryGetFeatureAxis2D(const XRInputDevice& device, uint32_t index, float& x, float& y);
