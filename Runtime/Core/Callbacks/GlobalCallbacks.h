#pragma once
// The process-wide record of engine events, one callback array per event, at fixed positions:
// members 0 to 49 are single events, 50 to 65 the per-renderer-type arrays, 66 to 73 further
// single events. Members whose raiser does not exist yet take no arguments; the raiser gives
// them their signature. The log listeners are the log system's own list (GetLogSystem).
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

class VuzadScene;
class AwakeFromLoadQueue;
class GameObject;
class GenericSlowGarbageCollector;
class Camera;
class BaseRenderer;
class CullResults;
struct CullingOutput;
struct RendererCullData;
struct MonoScriptCache;
struct LoadSceneParameters;

struct GlobalCallbacks
{
    typedef CallbackArray<> EventArray;
    typedef CallbackArray<VuzadScene*> SceneEventArray;
    typedef CallbackArray<VuzadScene*, int32_t> SceneLoadEventArray; // scene, load mode
    typedef CallbackArray<VuzadScene*, VuzadScene*> ScenePairEventArray;
    typedef CallbackArray<Camera*> CameraEventArray;
    // The visible renderers of one type, their count, the culling set-up.
    typedef CallbackArray<BaseRenderer* const*, int32_t, const void*> RendererEventArray;

    static constexpr int kRendererTypeCount = 16;

    // Exists from static initialisation on.
    static GlobalCallbacks& Get();

    EventArray levelLoaded;                             // 0
    EventArray timeManagerReset;                        // 1: the time manager reset its clocks
    EventArray member2;                                 // 2
    SceneEventArray sceneUnloading;                     // 3: after the scene's roots are destroyed, before the record goes
    EventArray member4;                                 // 4
    EventArray levelObjectsUnloaded;                    // 5: a single scene load unloaded the previous level's objects
    EventArray loadingThreadTick;                       // 6: the loading thread woke up (raised on that thread)
    SceneLoadEventArray member7;                        // 7: a scene load's main-thread integration begins (modes other than 6)
    SceneLoadEventArray member8;                        // 8: the same for load mode 6
    SceneLoadEventArray member9;                        // 9: the integration processed the loaded objects (not for mode 6)
    ScenePairEventArray activeSceneChanged;             // 10: previous, new
    ScenePairEventArray member11;                       // 11: the same change when a further property differs
    CallbackArray<int32_t> splashScreenStateChanged;    // 12: 1 showing, 2 fading, 3 finished
    CallbackArray<const void*> unloadingUnusedAssets;   // 13: the set of objects about to be destroyed
    CallbackArray<MonoScriptCache*> scriptCacheCreated; // 14: the script cache built an entry for a script class
    EventArray sceneLoadIntegrated;                     // 15
    EventArray member16;                                // 16
    EventArray member17;                                // 17
    EventArray engineInitializedWithoutGraphics;        // 18
    EventArray gfxDeviceCreated;                        // 19
    EventArray engineGraphicsInitialized;               // 20
    EventArray playerGraphicsInitialized;               // 21
    EventArray graphicsCapsInitialized;                 // 22
    EventArray member23;                                // 23
    EventArray member24;                                // 24: first step of the initialisation after graphics
    EventArray member25;                                // 25: second step
    EventArray member26;                                // 26: third step
    EventArray member27;                                // 27
    EventArray beforeDomainUnload;                      // 28
    EventArray member29;                                // 29
    EventArray member30;                                // 30
    EventArray scriptingRuntimeInitialized;             // 31
    EventArray member32;                                // 32
    EventArray member33;                                // 33
    EventArray member34;                                // 34
    EventArray audioConfigurationChanged;               // 35
    // 36: state, session id, elapsed milliseconds, session count, reason; raised by the analytics session service.
    CallbackArray<int32_t, uint64_t, uint64_t, uint64_t, int32_t> analyticsSessionStateChanged;
    CallbackArray<bool> playerPauseChanged;                       // 37: paused
    EventArray member38;                                          // 38
    EventArray member39;                                          // 39: raised for the application shell
    EventArray engineShutdown;                                    // 40
    EventArray member41;                                          // 41
    EventArray member42;                                          // 42
    EventArray member43;                                          // 43
    EventArray member44;                                          // 44
    EventArray exitPlayMode;                                      // 45
    EventArray loadingFirstScene;                                 // 46
    CameraEventArray member47;                                    // 47: a camera starts rendering
    CameraEventArray member48;                                    // 48: a camera's render step
    EventArray member49;                                          // 49: culling and shadow rendering
    RendererEventArray rendererTypeCallbacks[kRendererTypeCount]; // 50 to 65: by renderer type
    EventArray member66;                                          // 66
    SceneEventArray member67;                                     // 67: the scene manager activates a scene
    ScenePairEventArray member68;                                 // 68
    EventArray member69;                                          // 69: culling tests its count for extra culling work
    EventArray lightProbesChanged;                                // 70
    CallbackArray<int32_t> member71;                              // 71: scene-load integration starts (1) and finishes (0)
    EventArray member72;                                          // 72
    CallbackArray<int32_t> gfxDeviceEventForPlugins;              // 73: the device event, before the plug-ins' own handlers
    // Beside the numbered members (their layout is fixed): a quit goes ahead, before the engine is
    // cleaned up.
    static constinit inline EventArray playerQuitting;
    // Preloading's busy state: true while a scene is integrated, false at the end of each preload
    // update, the current state while waiting for every operation.
    static constinit inline CallbackArray<bool> preloadActivityChanged;
    // Unloading unused assets asks for further live objects: listeners mark them by instance ID
    // with MarkInstanceIDAsRoot.
    static constinit inline CallbackArray<GenericSlowGarbageCollector*> collectGarbageRoots;
    // Raised by the graphics start-up just before the device is created.
    static constinit inline EventArray beforeGfxDeviceCreated;
    // Scene loading: the player asks for its first scene; a loaded scene's objects are about to
    // be and have been awoken (scene handle, its awake groups, load mode); a scene was unloaded
    // (handle); one scene's roots moved into another (source, destination); a game object's root
    // moved between scenes (game object, old scene); its scene's culling mask changed.
    typedef CallbackArray<int32_t, AwakeFromLoadQueue&, int32_t> SceneAwakeEventArray;
    static constinit inline EventArray beforeFirstSceneLoad;
    static constinit inline SceneAwakeEventArray sceneWillAwake;
    static constinit inline SceneAwakeEventArray sceneDidAwake;
    static constinit inline CallbackArray<int32_t> sceneUnloaded;
    static constinit inline ScenePairEventArray scenesMerged;
    static constinit inline CallbackArray<GameObject*, VuzadScene*> gameObjectSceneChanged;
    static constinit inline CallbackArray<GameObject*> sceneCullingMaskChanged;
    // A scene load completed: the scene, its load parameters and its internal load mode (2 for
    // the player's first scene).
    static constinit inline CallbackArray<VuzadScene*, const LoadSceneParameters&, int32_t> sceneLoaded;
    // The application is told to exit, and the engine is cleaned up after it.
    static constinit inline EventArray exitNotification;
    static constinit inline EventArray cleanupNotification;
    // Culling: after a camera's scene culling (its visible indices per node list, the node lists);
    // light providers beside the light manager (the light data, the cull, the light-culling data,
    // the count of lights they added, the light kind 0 or 2).
    static constinit inline CallbackArray<const CullingOutput*, const RendererCullData*> afterSceneCulling;
    static constinit inline CallbackArray<const void*, CullResults*, void*, int32_t*, int32_t> extraLights;
};

// Invoked with false just before and with true just after all player preferences are deleted.
typedef CallbackArray<bool> PlayerPrefsDeleteAllCallbacks;
PlayerPrefsDeleteAllCallbacks& GetPlayerPrefsDeleteAllCallbacks();
