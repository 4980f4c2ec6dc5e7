#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Modules/Video/VideoModule.h"
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/UI/UIModule.h"
#include "Modules/VuzadAnalytics/AnalyticsLibrary.h"
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
bool s_ScriptingStarted = false;
}

void StartBuilderEngine()
{
    RegisterEngineLibraries();
    RegisterAllGraphicsClasses();
    RegisterAudioLibrary();
    RegisterAnimationLibrary();
    RegisterParticleSystemLibrary();
    RegisterUILibrary();
    RegisterTextRenderingLibrary();
    RegisterVideoLibrary();
    RegisterIMGUILibrary();
    RegisterAnalyticsLibrary();
    RegisterPhysicsLibrary();
    RegisterPhysics2DLibrary();
    RegisterAllClasses();
    TypeManager& types = GetTypeManager();
    types.InitializeAllTypes();
    GetManagerContext().ResolveManagerTypes();
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    // As in the player, the animation module's interface stands before the classes initialise,
    // so that the classes register their animation bindings (a sprite renderer's sprite) with it
    // and clip curves are checked against the bindings the player has.
    AnimationModuleStartup();
    types.CallInitializeClass();
    GetMessageHandler().ResolveCallbacks();
    types.CallPostInitializeClass();
    ClassIDRemap::Build();
    CreatePathNamePersistentManager();
}

bool StartBuilderScripting(const char* assemblyFolder)
{
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(assemblyFolder, assemblyFolder, 1, arguments))
    {
        VZ_REPORT(kModeError, "The managed runtime cannot be started over '%s'", assemblyFolder);
        return false;
    }
    s_ScriptingStarted = true;
    // Style fields of scripts are read and written as the GUI module's styles.
    InitializeIMGUIModule();
    return true;
}

void StopBuilderEngine()
{
    // The objects left (those made at start-up, such as the renderer's hidden identity transform)
    // go first, while their scripts and classes still stand.
    CleanupAllObjects();
    if (s_ScriptingStarted)
    {
        CleanupIMGUIModule();
        ShutdownScriptingRuntime();
        s_ScriptingStarted = false;
    }
    DestroyPersistentManager();
    ClassIDRemap::Clear();
    GetTypeManager().CallCleanupClass();
    AnimationModuleShutdown();
}
