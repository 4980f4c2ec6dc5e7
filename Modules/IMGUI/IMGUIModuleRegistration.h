#pragma once
// The immediate-mode GUI module: its registration, the module object it installs as IIMGUI, the
// frame hooks it fills (the per-display GUI repaint and the "PreUpdate/IMGUISendQueuedEvents"
// step), and its resources: the four GUI materials, the clip texture and the default skin, each
// made on first use and kept until the clean-up. Main thread.
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Serialize/InstanceID.h"

class Material;
class Texture2D;

// Binds the module and the GUI's internal calls by name; called once by the engine's start, before
// the modules are registered and the scripting runtime starts.
void RegisterIMGUILibrary();
bool IsIMGUIModuleInitialized();
// The module's start and end, as the module list runs them (each at most once).
void InitializeIMGUIModule();
void CleanupIMGUIModule();

// Materials on the shaders "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
// "Hidden/Internal-GUITextureClipText" and "Hidden/Internal-GUIRoundedRect"; null while the
// shader is missing. Making the first one makes the clip texture.
Material* GetGUIBlitMaterial();
Material* GetGUIBlendMaterial();
Material* GetGUITextMaterial();
Material* GetGUIRoundedRectMaterial();
// The 16 x 16 one-byte texture "VuzadGUIClip": 255 inside, 0 on its one-pixel border; also the
// global shader texture "_GUIClipTexture".
Texture2D* GetGUIClipTexture();
// The managed object of the built-in "GameSkin/GameSkin.guiskin"; null, with an error, without one.
ScriptingObjectPtr GetDefaultGUISkin(int32_t skinMode);
// The object the default-skin lookup hands out from now on in place of the built-in skin (tests,
// which have no built-in resources); until the module is cleaned up.
void SetDefaultGUISkin(InstanceID skin);
