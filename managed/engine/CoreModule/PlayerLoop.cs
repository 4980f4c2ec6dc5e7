namespace VuzadEngine.Experimental.PlayerLoop
{
    // The phases of the player loop and their steps: each type names one node of the loop,
    // the engine finds them by name ("EarlyUpdate/PollPlayerConnection").
    public struct EarlyUpdate
    {
        public struct AnalyticsCoreStatsUpdate {}
        public struct ClearIntermediateRenderers {}
        public struct ClearLines {}
        public struct DeliverIosPlatformEvents {}
        public struct DirectorSampleTime {}
        public struct DispatchEventQueueEvents {}
        public struct ExecuteMainThreadJobs {}
        public struct GpuTimestamp {}
        public struct PerformanceAnalyticsUpdate {}
        public struct PhysicsResetInterpolatedTransformPosition {}
        public struct PlayerCleanupCachedData {}
        public struct PollHtcsPlayerConnection {}
        public struct PollPlayerConnection {}
        public struct PresentBeforeUpdate {}
        public struct ProcessMouseInWindow {}
        public struct ProcessRemoteInput {}
        public struct ProfilerStartFrame {}
        public struct RendererNotifyInvisible {}
        public struct ResetFrameStatsAfterPresent {}
        public struct ScriptRunDelayedStartupFrame {}
        public struct SpriteAtlasManagerUpdate {}
        public struct TangoUpdate {}
        public struct VuzadWebRequestUpdate {}
        public struct UpdateAsyncReadbackManager {}
        public struct UpdateCanvasRectTransform {}
        public struct UpdateInputManager {}
        public struct UpdateKinect {}
        public struct UpdateMainGameViewRect {}
        public struct UpdatePreloading {}
        public struct UpdateStreamingManager {}
        public struct UpdateTextureStreamingManager {}
        public struct XRUpdate {}
    }

    public struct FixedUpdate
    {
        public struct AudioFixedUpdate {}
        public struct ClearLines {}
        public struct DirectorFixedSampleTime {}
        public struct DirectorFixedUpdate {}
        public struct DirectorFixedUpdatePostPhysics {}
        public struct LegacyFixedAnimationUpdate {}
        public struct NewInputFixedUpdate {}
        public struct Physics2DFixedUpdate {}
        public struct PhysicsFixedUpdate {}
        public struct ScriptRunBehaviourFixedUpdate {}
        public struct ScriptRunDelayedFixedFrameRate {}
        public struct XRFixedUpdate {}
    }

    public struct Initialization
    {
        public struct AsyncUploadTimeSlicedUpdate {}
        public struct PlayerUpdateTime {}
        public struct SynchronizeInputs {}
        public struct SynchronizeState {}
        public struct XREarlyUpdate {}
    }

    public struct PostLateUpdate
    {
        public struct BatchModeUpdate {}
        public struct ClearImmediateRenderers {}
        public struct DirectorLateUpdate {}
        public struct DirectorRenderImage {}
        public struct EndGraphicsJobsAfterScriptLateUpdate {}
        public struct EnlightenRuntimeUpdate {}
        public struct ExecuteGameCenterCallbacks {}
        public struct FinishFrameRendering {}
        public struct GUIClearEvents {}
        public struct InputEndFrame {}
        public struct MemoryFrameMaintenance {}
        public struct ParticleSystemEndUpdateAll {}
        public struct PhysicsSkinnedClothBeginUpdate {}
        public struct PhysicsSkinnedClothFinishUpdate {}
        public struct PlayerEmitCanvasGeometry {}
        public struct PlayerSendFrameComplete {}
        public struct PlayerSendFramePostPresent {}
        public struct PlayerSendFrameStarted {}
        public struct PlayerUpdateCanvases {}
        public struct PresentAfterDraw {}
        public struct ProcessWebSendMessages {}
        public struct ProfilerEndFrame {}
        public struct ProfilerSynchronizeStats {}
        public struct ResetInputAxis {}
        public struct ScriptRunDelayedDynamicFrameRate {}
        public struct ShaderHandleErrors {}
        public struct SortingGroupsUpdate {}
        public struct ThreadedLoadingDebug {}
        public struct TriggerEndOfFrameCallbacks {}
        public struct UpdateAllRenderers {}
        public struct UpdateAllSkinnedMeshes {}
        public struct UpdateAudio {}
        public struct UpdateCanvasRectTransform {}
        public struct UpdateCaptureScreenshot {}
        public struct UpdateCustomRenderTextures {}
        public struct UpdateRectTransform {}
        public struct UpdateResolution {}
        public struct UpdateSubstance {}
        public struct UpdateVideo {}
        public struct UpdateVideoTextures {}
        public struct VFXUpdate {}
        public struct XRPostPresent {}
    }

    public struct PreLateUpdate
    {
        public struct AIUpdatePostScript {}
        public struct ConstraintManagerUpdate {}
        public struct DirectorDeferredEvaluate {}
        public struct DirectorUpdateAnimationBegin {}
        public struct DirectorUpdateAnimationEnd {}
        public struct EndGraphicsJobsAfterScriptUpdate {}
        public struct LegacyAnimationUpdate {}
        public struct ParticleSystemBeginUpdateAll {}
        public struct ScriptRunBehaviourLateUpdate {}
        public struct DEvuUpdate {}
        public struct UpdateMasterServerInterface {}
        public struct UpdateNetworkManager {}
    }

    public struct PreUpdate
    {
        public struct AIUpdate {}
        public struct CheckTexFieldInput {}
        public struct IMGUISendQueuedEvents {}
        public struct NewInputUpdate {}
        public struct Physics2DUpdate {}
        public struct PhysicsUpdate {}
        public struct SendMouseEvents {}
        public struct UpdateVideo {}
        public struct WindUpdate {}
    }

    public struct Update
    {
        public struct DirectorUpdate {}
        public struct ScriptRunBehaviourUpdate {}
        public struct ScriptRunDelayedDynamicFrameRate {}
        public struct ScriptRunDelayedTasks {}
    }
}
