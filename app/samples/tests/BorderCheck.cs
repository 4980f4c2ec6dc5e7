using VuzadEngine;
using VuzadSamples;

namespace VuzadSamplesTests
{
    // Draws the one-pixel border of the target with a material of the shader: the caller counts
    // what reaches the device.
    public static class BorderCheck
    {
        public static string Run(Shader shader, RenderTexture target)
        {
            try
            {
                return Draw(shader, target);
            }
            catch (System.Exception exception)
            {
                return "threw " + exception.GetType().Name + ": " + exception.Message + " " + exception.StackTrace;
            }
        }

        static string Draw(Shader shader, RenderTexture target)
        {
            Material material = new Material(shader);
            if (material.passCount != 2)
                return "the material has " + material.passCount + " passes";
            ImageEffectBase.DrawBorder(target, material);
            RenderTexture.active = null;
            return "";
        }
    }
}
