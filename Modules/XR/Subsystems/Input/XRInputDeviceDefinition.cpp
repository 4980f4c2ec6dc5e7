/*
 * Lets a native plug-in describe an input device and lets the engine read that device's feature
 * values. Each new definition points to one constant function table, and the plug-in's calls
 * arrive through it. The operations check their arguments before they write. Features are only
 * ever appended, and the index returned for one is the key to everything later: adding usages,
 * looking up its type and finding its offset in the device state. On the reading side,
 * FindFeatureByUsage turns a usage into such an index and the TryGet functions read through
 * FeatureValue, which does the bounds checks.
 */
#include "Modules/XR/Subsystems/Input/XRInputDeviceDefinition.h"

#include <cstring>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Logging/LogAssert.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Modules/XR/Subsystems/Input/XRInputDeviceDefinition"

namespace
{
// Not null, and its NUL within the first 128 bytes.
bool IsValidName(const char* name)
{
    // The null test must come first. The search stops at the NUL or after 128 bytes, so the
    // longest accepted name has 127 characters.
    return name != nullptr && memchr(name, 0, kXRInputMaxNameLength) != nullptr;
}

void Refuse(const char* message)
{
    // The source position reported is the same for every caller, so the message text has to name
    // the operation that failed.
    DebugStringToFile(message, VZ_REPORT_UNIT, __LINE__, kModeWarningNoStack, -1);
}

int32_t SetString(core::string& target, const char* value, const char* message)
{
    // The check runs before the assignment, so a refused value leaves the previous string in
    // place.
    if (!IsValidName(value))
    {
        Refuse(message);
        return kXRStatusInvalidArgument;
    }
    target = value;
    return kXRStatusSuccess;
}

int32_t SetName(VuzadXRInputDeviceDefinition* definition, const char* name)
{
    return SetString(definition->name, name, "XRInput Plugin SDK: XRInputDeviceDefinition::SetName Failed. deviceName was invalid.");
}

int32_t SetRole(VuzadXRInputDeviceDefinition* definition, uint32_t role)
{
    // The role is unsigned, so a negative number from a plug-in arrives as a huge one and fails
    // the same test. 7 passes and 8 is refused.
    if (role >= kXRInputDeviceRoleCount)
    {
        Refuse("XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. See VuzadXRInputDeviceRole.");
        return kXRStatusInvalidArgument;
    }
    definition->role = static_cast<int32_t>(role);
    return kXRStatusSuccess;
}

int32_t SetManufacturer(VuzadXRInputDeviceDefinition* definition, const char* manufacturer)
{
    return SetString(
        definition->manufacturer, manufacturer, "XRInput Plugin SDK: XRInputDeviceDefinition::SetManufacturer Failed. manufacturer was invalid.");
}

int32_t SetSerialNumber(VuzadXRInputDeviceDefinition* definition, const char* serialNumber)
{
    return SetString(
        definition->serialNumber, serialNumber, "XRInput Plugin SDK: XRInputDeviceDefinition::SetSerialNumber Failed. serialNumber was invalid.");
}

int32_t SetCanQueryForDeviceStateAtTime(VuzadXRInputDeviceDefinition* definition, bool canQuery)
{
    definition->canQueryForDeviceStateAtTime = canQuery;
    return kXRStatusSuccess;
}

uint32_t AppendFeature(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t type, uint32_t customSize)
{
    // The reference is only good until the array grows again, so the fields are filled in right
    // away.
    InputFeature& feature = definition->features.emplace_back();
    feature.name = name;
    feature.type = type;
    feature.customSize = customSize;
    // The new feature is the last one, so the first call returns 0 and the third returns 2.
    return static_cast<uint32_t>(definition->features.size() - 1);
}

uint32_t AddFeature(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t type)
{
    // Custom features need a size, which this operation has no parameter for.
    if (type == kXRInputFeatureCustom)
    {
        Refuse("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was custom, please use AddCustomFeature.");
        return kInvalidFeatureIndex;
    }
    // Only the one invalid value is refused. A type without a name in the enum, such as 2, is
    // stored as given.
    if (type == kXRInputFeatureTypeInvalid)
    {
        Refuse("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of range. See VuzadXRInputFeatureType.");
        return kInvalidFeatureIndex;
    }
    if (!IsValidName(name))
    {
        Refuse("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid.");
        return kInvalidFeatureIndex;
    }
    return AppendFeature(definition, name, type, kXRInputFeatureCustomSizeNone);
}

uint32_t AddCustomFeature(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t size)
{
    // 128 passes and 129 is refused. Size is tested before the name, so when both are bad only the
    // size is reported.
    if (size > kXRInputMaxCustomFeatureSize)
    {
        ReportFormatted(VZ_REPORT_UNIT,
                        __LINE__,
                        kModeWarningNoStack,
                        -1,
                        "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, max size is %i bytes.",
                        static_cast<int>(kXRInputMaxCustomFeatureSize));
        return kInvalidFeatureIndex;
    }
    if (!IsValidName(name))
    {
        Refuse("XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed. The name was invalid.");
        return kInvalidFeatureIndex;
    }
    return AppendFeature(definition, name, kXRInputFeatureCustom, size);
}

uint32_t AddFeatureWithUsage(VuzadXRInputDeviceDefinition* definition, const char* name, uint32_t type, const char* usage)
{
    // Calls go through the definition's own table, so the entries installed there are the ones
    // used.
    const uint32_t index = definition->functions->AddFeature(definition, name, type);
    // The usage's status is not passed on: with a null usage the feature is still added and its
    // index returned, but it has no usage.
    if (index != kInvalidFeatureIndex)
        definition->functions->AddUsageAtIndex(definition, index, usage);
    return index;
}

int32_t AddUsageAtIndex(VuzadXRInputDeviceDefinition* definition, uint32_t featureIndex, const char* usage)
{
    // The bound also catches kInvalidFeatureIndex, so the result of a failed AddFeature can be
    // passed in. Unlike the setters, this refusal logs no warning.
    if (featureIndex >= definition->features.size() || usage == nullptr)
        return kXRStatusInvalidArgument;
    definition->features[featureIndex].usages.emplace_back(usage);
    return kXRStatusSuccess;
}

// The entries are matched by position and must follow the struct's order. Several share a
// signature, such as SetName, SetManufacturer and SetSerialNumber, so swapping them would still
// compile.
const XRInputDeviceDefinitionFunctions kFunctions = {
    &SetName,
    &SetRole,
    &SetManufacturer,
    &SetSerialNumber,
    &SetCanQueryForDeviceStateAtTime,
    &AddFeature,
    &AddCustomFeature,
    &AddFeatureWithUsage,
    &AddUsageAtIndex,
};

// The state bytes of a readable feature of the type, or null.
const uint8_t* FeatureValue(const XRInputDevice& device, uint32_t index, uint32_t type, size_t size)
{
    const VuzadXRInputDeviceDefinition& definition = device.definition;
    // The index is tested before it is used. Offsets live in a separate array on the device, which
    // may be shorter than the feature list, so it has its own test.
    if (index >= definition.features.size() || definition.features[index].type != type || index >= device.featureOffsets.size())
        return nullptr;
    if (device.state.empty())
        return nullptr;
    const uint32_t offset = device.featureOffsets[index];
    // The sum is made in size_t so that a large offset does not wrap in 32 bits on 64-bit targets.
    // With 8 state bytes, a two-float value fits at offset 0, but at offset 4 it would need 12 and
    // is refused.
    if (size_t(offset) + size > device.state.size())
        return nullptr;
    return device.state.data() + offset;
}
}

uint32_t XRInputUsageHash(const char* name)
{
    // The closing NUL is not hashed. The name must not be null, since strlen reads it.
    return HashBytes(name, strlen(name));
}

InputFeatureUsage::InputFeatureUsage()
    : name(kMemVR)
    , hash(0)
{
}

// The hash is taken once, here. Code that later changes the name must also renew the hash, because
// lookups compare only the hash.
InputFeatureUsage::InputFeatureUsage(const char* usageName)
    : name(usageName, kMemVR)
    , hash(XRInputUsageHash(usageName))
{
}

InputFeature::InputFeature()
    : name(kMemVR)
    , type(kXRInputFeatureTypeInvalid)
    , usages(kMemVR)
    , customSize(kXRInputFeatureCustomSizeNone)
{
}

const XRInputDeviceDefinitionFunctions& GetXRInputDeviceDefinitionFunctions()
{
    return kFunctions;
}

VuzadXRInputDeviceDefinition::VuzadXRInputDeviceDefinition()
    : functions(&kFunctions)
    , name(kMemVR)
    , manufacturer(kMemVR)
    , serialNumber(kMemVR)
    , role(0)
    , canQueryForDeviceStateAtTime(false)
    , deviceId(0)
    , features(kMemVR)
{
}

VuzadXRInputDeviceDefinition SnapshotDefinition(const XRInputDevice& device)
{
    VuzadXRInputDeviceDefinition snapshot(device.definition);
    // The copy brings the flag along with the rest, so it is cleared afterwards.
    snapshot.canQueryForDeviceStateAtTime = false;
    return snapshot;
}

uint32_t FindFeatureByUsage(const XRInputDevice& device, const InputFeatureUsage& usage)
{
    const dynamic_array<InputFeature>& features = device.definition.features;
    for (size_t i = 0; i < features.size(); ++i)
        for (const InputFeatureUsage& candidate : features[i].usages)
            if (candidate.hash == usage.hash)
                return static_cast<uint32_t>(i);
    return kInvalidFeatureIndex;
}

uint32_t GetFeatureType(const XRInputDevice& device, uint32_t index)
{
    // An index from a failed FindFeatureByUsage is out of range here and gives the invalid type,
    // so callers need not test it first.
    return index < device.definition.features.size() ? device.definition.features[index].type : kXRInputFeatureTypeInvalid;
}

int32_t TryGetFeatureBinary(const XRInputDevice& device, uint32_t index, bool& value)
{
    const uint8_t* bytes = FeatureValue(device, index, kXRInputFeatureBinary, 1);
    if (bytes == nullptr)
        return 0;
    // Any nonzero byte counts as pressed.
    value = *bytes != 0;
    return 1;
}

int32_t TryGetFeatureAxis1D(const XRInputDevice& device, uint32_t index, float& value)
{
    const uint8_t* bytes = FeatureValue(device, index, kXRInputFeatureAxis1D, sizeof(float));
    if (bytes == nullptr)
        return 0;
    // Offsets need not be aligned for a float, so the bytes are copied rather than read through a
    // cast pointer.
    memcpy(&value, bytes, sizeof(float));
    return 1;
}

int32_t TryGetFeatureAxis2D(const XRInputDevice& device, uint32_t index, float& x, float& y)
{
    // Both floats are asked for at once, so x is never written without y.
    const uint8_t* bytes = FeatureValue(device, index, kXRInputFeatureAxis2D, 2 * sizeof(float));
    if (bytes == nullptr)
        return 0;
    memcpy(&x, bytes, sizeof(float));
    memcpy(&y, bytes + sizeof(float), sizeof(float));
    return 1;
}
