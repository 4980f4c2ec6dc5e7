/*
 * Start-up of the XR module: one function calls the accessors of its process-wide objects in a
 * fixed order, dropping the results, and finally hands the pre-init object over through
 * SetIXRPreInit.
 */
#include "Modules/XR/XRModule.h"

#include "Modules/XR/PreInit/XRPreInit.h"
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/Subsystems/Input/Public/XRInputToISX.h"
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"
#include "Modules/XR/Subsystems/Input/XRInputManager.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/Tracing/XRTrace.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"

void RegisterXRLibrary()
{
    // The hub goes first, so its steps and hooks are installed before the accessors below run.
    GetXRFrameCallbacks();
    GetXRInputDeviceRegistry();
    GetXRSubsystemManager();
    GetXRTrace();
    // The listeners exist from the static initialisation on; these reads keep their units.
    GetXRDisconnectedDeviceInfoIfCreated();
    GetXRInputDevicesIfCreated();
    GetXRInputTrackingIfCreated();
    GetXRInputManagerIfCreated();
    GetXRInputToISXIfCreated();
    GetVRInputSubsystem();
    GetVRDeviceDescriptorList();
    GetXRStatsIfCreated();
    SetIXRPreInit(&GetXRPreInit());
}
