// Fuzz target of what an XR input plug-in hands the engine: a device definition filled through
// the plug-in function table (names, role, features, custom sizes, usages, in any order and with
// any values), the provider's feature offsets and state bytes; then every feature read, the usage
// search, the snapshot, the capabilities and description documents, and the device in the new
// input backend with its state and sync events. Nothing reads outside the state; a read that
// answers lies inside it.
#include <cstdint>
#include <string>
#include "Modules/XR/Subsystems/Input/Public/XRInputToISX.h"
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/Input/NewInput/fuzz/InputEventRunCheck.h"
#include "Runtime/Testing/fuzz/FuzzBytes.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{

void FillDefinition(fuzz_support::Bytes& in, VuzadXRInputDeviceDefinition& definition)
{
    const XRInputDeviceDefinitionFunctions& table = *definition.functions;
    for (uint8_t steps = in.U8(); steps > 0 && !in.Empty(); --steps)
    {
        const uint8_t op = in.U8();
        const std::string text = in.Text();
        const uint32_t number = in.U32();
        switch (op % 9)
        {
            case 0: table.SetName(&definition, text.c_str()); break;
            case 1: table.SetRole(&definition, number); break;
            case 2: table.SetManufacturer(&definition, text.c_str()); break;
            case 3: table.SetSerialNumber(&definition, text.c_str()); break;
            case 4: table.SetCanQueryForDeviceStateAtTime(&definition, number & 1); break;
            case 5: table.AddFeature(&definition, text.c_str(), number % 8); break;
            case 6: table.AddCustomFeature(&definition, text.c_str(), number % 160); break;
            case 7: table.AddFeatureWithUsage(&definition, text.c_str(), number % 8, in.Text().c_str()); break;
            default: table.AddUsageAtIndex(&definition, number % 8, text.c_str()); break;
        }
    }
}

void ReadEveryFeature(const XRInputDevice& device, const std::string& usage)
{
    const uint32_t count = uint32_t(device.definition.features.size());
    for (uint32_t i = 0; i <= count; ++i)
    {
        VZ_FUZZ_CHECK((GetFeatureType(device, i) == kXRInputFeatureTypeInvalid) == (i == count));
        bool binary = false;
        float x = 0, y = 0;
        const bool placed = i < device.featureOffsets.size() && i < count;
        if (TryGetFeatureBinary(device, i, binary) != 0)
            VZ_FUZZ_CHECK(placed && device.featureOffsets[i] < device.state.size());
        if (TryGetFeatureAxis1D(device, i, x) != 0)
            VZ_FUZZ_CHECK(placed && device.featureOffsets[i] + uint64_t(4) <= device.state.size());
        if (TryGetFeatureAxis2D(device, i, x, y) != 0)
            VZ_FUZZ_CHECK(placed && device.featureOffsets[i] + uint64_t(8) <= device.state.size());
    }
    const uint32_t found = FindFeatureByUsage(device, InputFeatureUsage(usage.c_str()));
    VZ_FUZZ_CHECK(found == kInvalidFeatureIndex || found < count);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static fuzz_support::InputEventRunCheck s_Check;
    SetInputEventConsumer(&s_Check);
    fuzz_support::Bytes in(data, size);
    XRInputDeviceRegistry registry;
    XRInputDevice device;
    FillDefinition(in, device.definition);
    for (uint8_t offsets = in.U8(); offsets > 0; --offsets)
    {
        // Most offsets near the state, a few anywhere.
        const uint32_t offset = in.U32();
        device.featureOffsets.push_back(offset & 0x80000000u ? offset : offset % 64);
    }
    const std::string usage = in.Text();
    device.state.assign(in.Data(), in.Data() + std::min<size_t>(in.Size(), 2048));
    ReadEveryFeature(device, usage);
    const VuzadXRInputDeviceDefinition snapshot = SnapshotDefinition(device);
    VZ_FUZZ_CHECK(snapshot.features.size() == device.definition.features.size());
    VZ_FUZZ_CHECK(!snapshot.canQueryForDeviceStateAtTime);
    const core::string capabilities = WriteXRDeviceCapabilities(device);
    VZ_FUZZ_CHECK(!capabilities.empty() && capabilities[0] == '{' && capabilities[capabilities.size() - 1] == '}');
    {
        XRToISXDevice bridged(device, registry);
        core::string description;
        VZ_FUZZ_CHECK(GetInputDeviceDescription(bridged.GetInputDeviceId(), description) || bridged.GetInputDeviceId() == 0);
        bridged.SendStateIfChanged();
        if (!device.state.empty())
            device.state[0] ^= 1;
        bridged.SendStateIfChanged();
        bridged.OnDeviceCommand(kSyncCommand, nullptr, 0);
        DrainInputEvents();
    }
    DrainInputEvents();
    SetInputEventConsumer(nullptr);
    DestroyInputBackendForTests();
    return 0;
}
