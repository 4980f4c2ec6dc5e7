#pragma once
// The UI module's set-up: its classes (Canvas, CanvasRenderer, CanvasGroup) and its module
// registration with its component requirements (a canvas needs a RectTransform), and the two
// default UI materials scripts ask for when a UI element has no material. Main thread.
struct ComponentRequirementList;
class Material;
class ProfilerMarker;

// Binds the UI classes, the UI module and the UI's internal calls by name; called once by the
// engine's start, before the classes and modules are registered and the scripting runtime starts.
void RegisterUILibrary();
// The module's registration: appends its requirement list and its three callbacks.
void RegisterModule_UI();
// One pair: Canvas requires RectTransform.
const ComponentRequirementList& GetUIComponentRequirements();
bool IsUIModuleInitialized();
// "Canvas.RenderOverlays", sampled around the drawing of overlay canvases.
ProfilerMarker& GetCanvasRenderOverlaysMarker();

// The render pipeline's default UI material when it has one (asked every time); else one
// material, created on first use on the shader "UI/Default" (the error shader when that is
// missing), named "Default UI Material" and kept for the program's life.
Material* GetDefaultUIMaterial();
// The same with the pipeline's ETC1 kind, the shader "UI/DefaultETC1" and the name
// "ETC1 Supported UI Material".
Material* GetETC1SupportedUIMaterial();
