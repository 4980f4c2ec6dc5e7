// Native bodies of the script-callable PlayerPrefs, SystemInfo and touch input functions, the
// opening of URLs, the displays' sizes and the display under the pointer.
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/DocumentPickerBindings.h"
#include "PlatformDependent/rEvoveZovize/InputEntryPoints.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/PlatformInformation.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/SystemInfoAnswers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

namespace
{
// A managed string argument as an engine string; null reads as empty.
core::string Argument(ScriptingStringPtr text)
{
    return StringArgumentMarshal(text).ToCoreString();
}
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(Argument(key), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(Argument(key), Argument(value));
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(Argument(key), defaultValue);
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const core::string value = PlayerPrefs::GetString(Argument(key), Argument(defaultValue));
    return ScriptingStringNewWithLength(value.c_str(), value.size());
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(Argument(key));
}

// Listeners hear false before the store is cleared and true after it, before the write.
void PlayerPrefs_DeleteAll()
{
    GetPlayerPrefsDeleteAllCallbacks().Invoke(false);
    PlayerPrefs::DeleteAll();
    GetPlayerPrefsDeleteAllCallbacks().Invoke(true);
    PlayerPrefs::Sync();
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}

int32_t SystemInfo_GetProcessorCount()
{
    return systeminfo::GetProcessorCount();
}

ScriptingStringPtr SystemInfo_GetDeviceModel()
{
    return ScriptingStringNew(systeminfo::GetDeviceModel().c_str());
}

ScriptingStringPtr SystemInfo_GetOperatingSystem()
{
    return ScriptingStringNew(systeminfo::GetOperatingSystem().c_str());
}

bool SystemInfo_SupportsComputeShaders()
{
    return systeminfo::SupportsComputeShaders();
}

int32_t SystemInfo_GetGraphicsShaderLevel()
{
    return systeminfo::GetGraphicsShaderLevel();
}

bool SystemInfo_HasRenderTextureNative(int32_t format)
{
    return systeminfo::HasRenderTextureNative(format);
}

bool SystemInfo_SupportsTextureFormatNative(int32_t format)
{
    return systeminfo::SupportsTextureFormatNative(format);
}

bool SystemInfo_IsFormatSupported(int32_t format, int32_t usage)
{
    return systeminfo::IsFormatSupported(format, usage);
}

int32_t SystemInfo_GetCompatibleFormat(int32_t format, int32_t usage)
{
    return systeminfo::GetCompatibleFormat(format, usage);
}

int32_t SystemInfo_GetGraphicsFormat(int32_t kind)
{
    return systeminfo::GetGraphicsFormat(kind);
}

// The touches of this frame's snapshot; a device without a mouse.
bool Input_get_mousePresent()
{
    return false;
}

int32_t Input_get_touchCount()
{
    return GetTouchCount();
}

namespace
{
// The checked read: an index outside the snapshot is refused before the snapshot is asked.
bool GetTouchChecked(int32_t index, TouchRecord& touch, ScriptingExceptionPtr* exception)
{
    if (index < 0 || index >= GetTouchCount())
    {
        *exception = CreateArgumentException("Index out of bounds.");
        return false;
    }
    if (!GetTouch(index, touch))
    {
        *exception = CreateArgumentException("Internal error.");
        return false;
    }
    return true;
}
}

// The caller's touch receives the record (an engine default one when the read is refused) before
// the exception, if any, is raised.
void Input_GetTouch_Injected(int32_t index, TouchRecord* ret)
{
    ExceptionSlot exception;
    TouchRecord touch;
    GetTouchChecked(index, touch, exception.Get());
    *ret = touch;
}

void Input_get_acceleration_Injected(Vector3f* ret)
{
    *ret = GetAcceleration();
}

void Application_OpenURL(ScriptingStringPtr url)
{
    OpenURL(Argument(url));
}

int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    return EngineRelativeMouseAt(x, y, rx, ry);
}

// A display's handle is its screen; a null handle (the placeholder display) writes nothing.
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* w, int32_t* h)
{
    VuzadDisplayRenderingResolution(static_cast<UIScreen*>(nativeDisplay), w, h);
}

void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* w, int32_t* h)
{
    VuzadDisplaySystemResolution(static_cast<UIScreen*>(nativeDisplay), w, h);
}

void RegisterEnginePlatformInternalCalls()
{
    AddEnginePlatformBindings();
    AddPlatformInformationBindings();
    RegisterDocumentPicker();
}
