using System.Collections.Generic;
using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // The blur-composite effect with its blits written down (target size, pass and the first
    // component of the shader's vector parameter at that blit) before they are made.
    public class RecordingBlurEffect : BlurCompositeEffect
    {
        internal readonly List<string> m_Blits = new List<string>();

        internal override void BlitPass(Texture source, RenderTexture destination, int pass)
        {
            m_Blits.Add(destination.width + "x" + destination.height + " pass " + pass + " offset " + Text(m_EffectMaterial.GetVector(kParameter).x));
            base.BlitPass(source, destination, pass);
        }
    }

    // The effect's frame on a 1024 x 768 source, called as the camera calls it.
    public static class EffectChecks
    {
        public static void RunAll(Shader shader, Shader unsupported)
        {
            Check("AQuarterResolutionBlurWorksOnQuarterTargets", () => Blits(shader, WorkResolution.Quarter, 1,
                new[] {"256x192 pass 1 offset 0.5", "256x192 pass 2 offset 0.5", "256x192 pass 3 offset 0.5", "1024x768 pass 0 offset 0.5"}));
            Check("AHalfResolutionBlurWorksOnHalfTargets", () => Blits(shader, WorkResolution.Half, 1,
                new[] {"512x384 pass 1 offset 1", "512x384 pass 2 offset 1", "512x384 pass 3 offset 1", "1024x768 pass 0 offset 1"}));
            Check("ThreeIterationsMakeEightBlits", () => Blits(shader, WorkResolution.Quarter, 3,
                new[] {"256x192 pass 1 offset 0.5", "256x192 pass 2 offset 0.5", "256x192 pass 3 offset 0.5", "256x192 pass 2 offset 1.5",
                       "256x192 pass 3 offset 1.5", "256x192 pass 2 offset 2.5", "256x192 pass 3 offset 2.5", "1024x768 pass 0 offset 2.5"}));
            Check("AnEffectWithoutAShaderTurnsOffAndMakesNoEffectPass", () => TurnedOff(null, true));
            Check("AnEffectWithAnUnsupportedShaderTurnsOff", () => All(Expect(!unsupported.isSupported, "the shader is supported"), TurnedOff(unsupported, false)));
        }

        static RecordingBlurEffect Effect(Shader shader)
        {
            GameObject holder = new GameObject("Effect");
            holder.SetActive(false);
            RecordingBlurEffect effect = holder.AddComponent<RecordingBlurEffect>();
            effect.effectShader = shader;
            holder.SetActive(true);
            return effect;
        }

        static string Blits(Shader shader, WorkResolution resolution, int iterations, string[] expected)
        {
            RecordingBlurEffect effect = Effect(shader);
            effect.workResolution = resolution;
            effect.blurIterations = iterations;
            RenderTexture source = new RenderTexture(1024, 768, 0);
            RenderTexture destination = new RenderTexture(1024, 768, 0);
            effect.OnRenderImage(source, destination);
            string blits = string.Join(", ", effect.m_Blits);
            Object.Destroy(effect.gameObject);
            return Expect(blits == string.Join(", ", expected), "the blits were " + blits);
        }

        // The effect's frame with the shader: it turns itself off and makes no pass of its own;
        // only an unsupported shader marks it not supported.
        static string TurnedOff(Shader shader, bool stillSupported)
        {
            RecordingBlurEffect effect = Effect(shader);
            RenderTexture source = new RenderTexture(64, 48, 0);
            RenderTexture destination = new RenderTexture(64, 48, 0);
            effect.OnRenderImage(source, destination);
            bool enabled = effect.enabled;
            bool supported = effect.isSupported;
            int blits = effect.m_Blits.Count;
            Object.Destroy(effect.gameObject);
            return All(Expect(!enabled, "the effect is still on"), Expect(blits == 0, "the effect blitted " + blits + " times"),
                       Expect(supported == stillSupported, "the effect's support flag is " + supported));
        }
    }
}
