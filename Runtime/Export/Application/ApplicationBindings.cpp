// The managed Application's player state and paths, the active colour space and the light
// intensity rule, and the managed Screen and Cursor over the screen manager.
#include "Runtime/Export/Application/ApplicationBindings.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Passes the length along, so the end of the text does not depend on finding a NUL.
ScriptingStringPtr NewManagedString(const core::string& text)
{
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}
}

bool Application_get_isPlaying()
{
    return IsPlaying();
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    return NewManagedString(GetPersistentDataPath());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return NewManagedString(GetTemporaryCachePath());
}

// The player settings must exist by now: unlike the colour space below, this getter has no value
// to fall back on.
ScriptingStringPtr Application_get_productName()
{
    return NewManagedString(GetPlayerSettings()->productName);
}

// No range check here: zero and negative values reach the time manager as they are.
void Application_set_targetFrameRate(int32_t value)
{
    SetTargetFrameRate(value);
}

// -1 before the player settings exist.
int32_t QualitySettings_get_activeColorSpace()
{
    return GetActiveColorSpace();
}

// Width, height and DPI are asked of the screen manager at each call and not kept here.
int32_t Screen_get_width()
{
    return GetScreenManager().GetWidth();
}

int32_t Screen_get_height()
{
    return GetScreenManager().GetHeight();
}

float Screen_get_dpi()
{
    return GetScreenManager().GetDPI();
}

// The rectangle goes back through the caller's pointer, which must not be null because it is
// written unchecked.
void Screen_get_safeArea_Injected(Rectf* ret)
{
    *ret = GetScreenManager().GetSafeArea();
}

void Cursor_set_visible(bool value)
{
    GetScreenManager().SetShowCursor(value);
}

int32_t Cursor_get_lockState()
{
    return GetScreenManager().GetLockCursor();
}

// The number crosses without a mapping in either direction, so the managed lock modes and the
// screen manager's must use the same values.
void Cursor_set_lockState(int32_t value)
{
    GetScreenManager().SetLockCursor(value);
}

// False before the graphics settings exist.
bool GraphicsSettings_get_lightsUseLinearIntensity()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // The && keeps a null pointer from being read.
    return settings != nullptr && settings->GetLightsUseLinearIntensity();
}
