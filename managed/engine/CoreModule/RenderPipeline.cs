using System;
using System.Runtime.InteropServices;
using Vuzad.Collections;
using Vuzad.Jobs;

namespace VuzadEngine.Rendering
{
    // The engine's render loop, as a scriptable pipeline sees it: the loop's native pointer.
    [StructLayout(LayoutKind.Sequential)]
    public struct ScriptableRenderContext : IEquatable<ScriptableRenderContext>
    {
        IntPtr m_Ptr;

        internal ScriptableRenderContext(IntPtr ptr)
        {
            m_Ptr = ptr;
        }

        public bool Equals(ScriptableRenderContext other) { return m_Ptr == other.m_Ptr; }
        public override bool Equals(object other) { return other is ScriptableRenderContext && Equals((ScriptableRenderContext)other); }
        public override int GetHashCode() { return m_Ptr.GetHashCode(); }
        public static bool operator ==(ScriptableRenderContext a, ScriptableRenderContext b) { return a.Equals(b); }
        public static bool operator !=(ScriptableRenderContext a, ScriptableRenderContext b) { return !a.Equals(b); }
    }

    // A renderer that replaces the built-in one. Once disposed it renders no more.
    public abstract class RenderPipeline
    {
        public bool disposed { get; private set; }

        protected abstract void Render(ScriptableRenderContext context, Camera[] cameras);

        internal void InternalRender(ScriptableRenderContext context, Camera[] cameras)
        {
            if (disposed)
                throw new ObjectDisposedException(string.Format("{0} has been disposed. Do not call Render on a disposed pipeline.", this));
            Render(context, cameras);
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
            disposed = true;
        }

        protected virtual void Dispose(bool disposing)
        {
        }
    }

    // The asset that makes a project's pipelines. Its defaults for the engine's built-in materials
    // and shaders are null: the engine keeps its own.
    public abstract class RenderPipelineSource : ScriptableObject
    {
        internal RenderPipeline InternalCreatePipeline() { return CreatePipeline(); }

        protected abstract RenderPipeline CreatePipeline();

        public virtual Material defaultMaterial { get { return null; } }
        public virtual Material defaultParticleMaterial { get { return null; } }
        public virtual Material defaultLineMaterial { get { return null; } }
        public virtual Material defaultTerrainMaterial { get { return null; } }
        public virtual Material defaultUIMaterial { get { return null; } }
        public virtual Material defaultUIOverdrawMaterial { get { return null; } }
        public virtual Material defaultUIETC1SupportedMaterial { get { return null; } }
        public virtual Material default2DMaterial { get { return null; } }
        public virtual Shader defaultShader { get { return null; } }
        public virtual Shader interactiveShader { get { return null; } }
        public virtual Shader interactiveTransparentShader { get { return null; } }
        public virtual Shader interactiveMaskedShader { get { return null; } }
        public virtual Shader terrainDetailLitShader { get { return null; } }
        public virtual Shader terrainDetailGrassShader { get { return null; } }
        public virtual Shader terrainDetailGrassBillboardShader { get { return null; } }
        public virtual Shader defaultTreeShader { get { return null; } }
        public virtual Shader defaultBillboardTreeShader { get { return null; } }
        public virtual string[] renderingLayerMaskNames { get { return null; } }
    }

    // The current pipeline source and the pipeline it made. The engine renders through them by
    // name; with the built-in renderer both stay null.
    public static class RenderPipelineManager
    {
        static RenderPipelineSource s_CurrentPipelineSource;
        static RenderPipeline s_CurrentPipeline;

        public static RenderPipeline currentPipeline
        {
            get { return s_CurrentPipeline; }
            set { s_CurrentPipeline = value; }
        }

        internal static RenderPipelineSource currentPipelineSource
        {
            get { return s_CurrentPipelineSource; }
        }

        static void CleanupRenderPipeline()
        {
            if (s_CurrentPipeline == null || s_CurrentPipeline.disposed)
                return;
            s_CurrentPipeline.Dispose();
            s_CurrentPipelineSource = null;
            s_CurrentPipeline = null;
            SupportedRenderingFeatures.active = new SupportedRenderingFeatures();
        }

        // The engine's render of the cameras it hands over, with its context's address.
        static void DoRenderLoop_Internal(RenderPipelineSource source, Camera[] cameras, IntPtr renderLoopPtr)
        {
            PrepareRenderPipeline(source);
            if (s_CurrentPipeline == null)
                return;
            s_CurrentPipeline.InternalRender(new ScriptableRenderContext(renderLoopPtr), cameras);
        }

        static void PrepareRenderPipeline(RenderPipelineSource source)
        {
            if (!ReferenceEquals(source, s_CurrentPipelineSource))
            {
                CleanupRenderPipeline();
                s_CurrentPipelineSource = source;
            }
            if (s_CurrentPipelineSource != null && (s_CurrentPipeline == null || s_CurrentPipeline.disposed))
                s_CurrentPipeline = s_CurrentPipelineSource.InternalCreatePipeline();
        }
    }

    // The baked-lighting modes: the mode values, and as bits of a mode set.
    public enum MixedLightingMode
    {
        IndirectOnly = 0,
        Subtractive = 1,
        Shadowmask = 2,
    }

    [Flags]
    public enum LightmapMixedBakeModes
    {
        None = 0,
        IndirectOnly = 1,
        Subtractive = 2,
        Shadowmask = 4,
    }

    [Flags]
    public enum LightmapBakeType
    {
        Realtime = 4,
        Baked = 2,
        Mixed = 1,
    }

    [Flags]
    public enum LightmapsMode
    {
        NonDirectional = 0,
        CombinedDirectional = 1,
    }

    // What the active pipeline supports; the engine asks through the ByRef entries, which write
    // their answers through the pointer it gives.
    public class SupportedRenderingFeatures
    {
        static SupportedRenderingFeatures s_Active;

        public static SupportedRenderingFeatures active
        {
            get
            {
                if (s_Active == null)
                    s_Active = new SupportedRenderingFeatures();
                return s_Active;
            }
            set { s_Active = value; }
        }

#pragma warning disable 0414
        int m_Reserved = 0;
#pragma warning restore 0414
        public LightmapMixedBakeModes defaultMixedLightingModes = LightmapMixedBakeModes.None;
        public LightmapMixedBakeModes mixedLightingModes = LightmapMixedBakeModes.IndirectOnly | LightmapMixedBakeModes.Subtractive | LightmapMixedBakeModes.Shadowmask;
        public LightmapBakeType lightmapBakeTypes = LightmapBakeType.Realtime | LightmapBakeType.Baked | LightmapBakeType.Mixed;
        public LightmapsMode lightmapsModes = LightmapsMode.CombinedDirectional;
        public bool realtimeGlobalIllumination = true;
        public bool lightProbeProxyVolumes = true;
        public bool motionVectors = true;
        public bool receiveShadows = true;
        public bool reflectionProbes = false;
        public bool rendererPriority = false;
        public bool terrainDetailUnsupported = false;
        public bool overridesEnvironmentLighting = false;
        public bool rendersUIOverlay = true;

        internal static MixedLightingMode FallbackMixedLightingMode()
        {
            LightmapMixedBakeModes defaults = active.defaultMixedLightingModes;
            if (defaults != LightmapMixedBakeModes.None && (defaults & active.mixedLightingModes) == defaults)
            {
                if (defaults == LightmapMixedBakeModes.Shadowmask)
                    return MixedLightingMode.Shadowmask;
                if (defaults == LightmapMixedBakeModes.Subtractive)
                    return MixedLightingMode.Subtractive;
                return MixedLightingMode.IndirectOnly;
            }
            if (IsMixedLightingModeSupported(MixedLightingMode.Shadowmask))
                return MixedLightingMode.Shadowmask;
            if (IsMixedLightingModeSupported(MixedLightingMode.Subtractive))
                return MixedLightingMode.Subtractive;
            return MixedLightingMode.IndirectOnly;
        }

        internal static bool IsMixedLightingModeSupported(MixedLightingMode mode)
        {
            if (!IsLightmapBakeTypeSupported(LightmapBakeType.Mixed))
                return false;
            LightmapMixedBakeModes supported = active.mixedLightingModes;
            switch (mode)
            {
                case MixedLightingMode.Shadowmask: return (supported & LightmapMixedBakeModes.Shadowmask) != 0;
                case MixedLightingMode.Subtractive: return (supported & LightmapMixedBakeModes.Subtractive) != 0;
                case MixedLightingMode.IndirectOnly: return (supported & LightmapMixedBakeModes.IndirectOnly) != 0;
                default: return false;
            }
        }

        // Mixed baking needs baked lighting and at least one mixed mode.
        internal static bool IsLightmapBakeTypeSupported(LightmapBakeType bakeType)
        {
            if (bakeType == LightmapBakeType.Mixed &&
                (!IsLightmapBakeTypeSupported(LightmapBakeType.Baked) || active.mixedLightingModes == LightmapMixedBakeModes.None))
                return false;
            return (bakeType & ~active.lightmapBakeTypes) == 0;
        }

        internal static bool IsLightmapsModeSupported(LightmapsMode mode)
        {
            return (mode & ~active.lightmapsModes) == 0;
        }

        static unsafe void FallbackMixedLightingModeByRef(IntPtr fallbackModePtr)
        {
            *(int*)fallbackModePtr = (int)FallbackMixedLightingMode();
        }

        static unsafe void IsMixedLightingModeSupportedByRef(MixedLightingMode mode, IntPtr isSupportedPtr)
        {
            *(bool*)isSupportedPtr = IsMixedLightingModeSupported(mode);
        }

        static unsafe void IsLightmapBakeTypeSupportedByRef(LightmapBakeType bakeType, IntPtr isSupportedPtr)
        {
            *(bool*)isSupportedPtr = IsLightmapBakeTypeSupported(bakeType);
        }

        static unsafe void IsLightmapsModeSupportedByRef(LightmapsMode mode, IntPtr isSupportedPtr)
        {
            *(bool*)isSupportedPtr = IsLightmapsModeSupported(mode);
        }
    }
}
