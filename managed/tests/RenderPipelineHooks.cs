using System;
using Vuzad.Collections;
using Vuzad.Jobs;
using VuzadEngine;
using VuzadEngine.Rendering;

namespace ScriptingTests
{
    // A pipeline that notes its renders ("render <cameras> <context hash>", then each camera's name)
    // and its disposal; while told to, each render asks the engine for a render of its own.
    public class NotingPipeline : RenderPipeline
    {
        protected override void Render(ScriptableRenderContext context, Camera[] cameras)
        {
            string note = "render " + cameras.Length + " " + context.GetHashCode();
            foreach (Camera camera in cameras)
                note += " " + camera.name;
            RenderPipelineHooks.Note(note);
            if (RenderPipelineHooks.reenter)
                RenderPipelineHooks.Reenter();
        }

        protected override void Dispose(bool disposing)
        {
            RenderPipelineHooks.Note("dispose " + disposing);
        }
    }

    // Makes noting pipelines, already disposed when told so.
    public class NotingPipelineSource : RenderPipelineSource
    {
        public bool m_MakeDisposed;

        protected override RenderPipeline CreatePipeline()
        {
            RenderPipelineHooks.Note("create " + name);
            NotingPipeline pipeline = new NotingPipeline();
            if (m_MakeDisposed)
                pipeline.Dispose();
            return pipeline;
        }
    }

    public static class RenderPipelineHooks
    {
        static string s_Log = "";

        // Whether the pipeline's renders call back into the engine's render (Reenter).
        public static bool reenter;

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        internal static extern void Reenter();

        public static void SetReenter(bool value) { reenter = value; }

        internal static void Note(string entry) { s_Log += entry + ";"; }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }

        public static ScriptableObject NewSource(string name, bool makeDisposed)
        {
            NotingPipelineSource source = ScriptableObject.CreateInstance<NotingPipelineSource>();
            source.name = name;
            source.m_MakeDisposed = makeDisposed;
            return source;
        }

        // "none", "live" or "disposed".
        public static string Current()
        {
            RenderPipeline current = RenderPipelineManager.currentPipeline;
            return current == null ? "none" : current.disposed ? "disposed" : "live";
        }

        public static void ClearCurrent() { RenderPipelineManager.currentPipeline = null; }

        // Makes features with these mode sets active.
        public static void SetFeatures(int defaultMixedModes, int mixedModes, int bakeTypes, int lightmapsModes)
        {
            SupportedRenderingFeatures features = new SupportedRenderingFeatures();
            features.defaultMixedLightingModes = (LightmapMixedBakeModes)defaultMixedModes;
            features.mixedLightingModes = (LightmapMixedBakeModes)mixedModes;
            features.lightmapBakeTypes = (LightmapBakeType)bakeTypes;
            features.lightmapsModes = (LightmapsMode)lightmapsModes;
            SupportedRenderingFeatures.active = features;
        }

        // The active features' mode sets and flags, as text.
        public static string Features()
        {
            SupportedRenderingFeatures f = SupportedRenderingFeatures.active;
            return (int)f.defaultMixedLightingModes + " " + (int)f.mixedLightingModes + " " + (int)f.lightmapBakeTypes + " " + (int)f.lightmapsModes + " " +
                   f.realtimeGlobalIllumination + f.lightProbeProxyVolumes + f.motionVectors + f.receiveShadows + f.reflectionProbes + f.rendererPriority +
                   f.terrainDetailUnsupported + f.overridesEnvironmentLighting + f.rendersUIOverlay;
        }

        // The source's defaults for the engine's built-in materials and shaders: all null.
        public static bool SourceDefaultsAreNull(ScriptableObject asset)
        {
            RenderPipelineSource source = (RenderPipelineSource)asset;
            return source.defaultMaterial == null && source.defaultParticleMaterial == null && source.defaultLineMaterial == null &&
                   source.defaultTerrainMaterial == null && source.defaultUIMaterial == null && source.defaultUIOverdrawMaterial == null &&
                   source.defaultUIETC1SupportedMaterial == null && source.default2DMaterial == null && source.defaultShader == null &&
                   source.interactiveShader == null && source.interactiveTransparentShader == null && source.interactiveMaskedShader == null &&
                   source.terrainDetailLitShader == null && source.terrainDetailGrassShader == null &&
                   source.terrainDetailGrassBillboardShader == null && source.defaultTreeShader == null && source.defaultBillboardTreeShader == null &&
                   source.renderingLayerMaskNames == null;
        }

        static CameraLodParameters Lod(int orthographic, float x, float fieldOfView, int pixelHeight)
        {
            CameraLodParameters lod = new CameraLodParameters();
            lod.isOrthographic = orthographic;
            lod.cameraPosition = new Vector3(x, 2.0f, 3.0f);
            lod.fieldOfView = fieldOfView;
            lod.orthoSize = 5.0f;
            lod.cameraPixelHeight = pixelHeight;
            return lod;
        }

        // Equality and hash of the level-of-detail parameters: "<equal> <nan equal> <zero signs>
        // <differs> <hash as composed>".
        public static string LodEquality()
        {
            CameraLodParameters a = Lod(1, 1.0f, 60.0f, 768);
            bool equal = a.Equals(Lod(1, 1.0f, 60.0f, 768)) && a.Equals((object)Lod(1, 1.0f, 60.0f, 768));
            bool nanEqual = Lod(0, 1.0f, float.NaN, 1).Equals(Lod(0, 1.0f, float.NaN, 1));
            // The position compares exactly: -0 and 0 are the same coordinate.
            bool zeroSigns = Lod(0, 0.0f, 1.0f, 1).Equals(Lod(0, -0.0f, 1.0f, 1));
            bool differs = a.Equals(Lod(0, 1.0f, 60.0f, 768)) || a.Equals(Lod(1, 1.5f, 60.0f, 768)) || a.Equals(Lod(1, 1.0f, 61.0f, 768)) ||
                           a.Equals(Lod(1, 1.0f, 60.0f, 767)) || a.Equals(3);
            int composed = unchecked(((((1 * 397) ^ a.cameraPosition.GetHashCode()) * 397 ^ 60.0f.GetHashCode()) * 397 ^ 5.0f.GetHashCode()) * 397 ^ 768);
            return equal + " " + nanEqual + " " + zeroSigns + " " + differs + " " + (a.GetHashCode() == composed);
        }

        // A group whose callback notes what it sees ("cull <planes> <first plane's distance>
        // <batches> <first batch's instances> <indices> <lod height>") and marks the first visible
        // index 7; a throwing group raises after noting.
        public static object NewGroup(bool throwing)
        {
            return new BatchRendererGroup((group, context) =>
            {
                Note("cull " + context.cullingPlanes.Length + " " + context.cullingPlanes[0].distance + " " + context.batchVisibility.Length + " " +
                     context.batchVisibility[0].instancesCount + " " + context.visibleIndices.Length + " " + context.lodParameters.cameraPixelHeight);
                if (throwing)
                    throw new InvalidOperationException("culling failed");
                NativeArray<int> visible = context.visibleIndices;
                visible[0] = 7;
                return new JobHandle();
            });
        }
    }
}
