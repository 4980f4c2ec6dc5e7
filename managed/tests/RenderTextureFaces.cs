using VuzadEngine;
using VuzadEngine.Experimental.Rendering;

namespace ScriptingTests
{
    // Managed callers of the render-texture faces: the descriptor as the engine lays it out; the
    // answer is text the native test reads.
    public static class RenderTextureFaces
    {
        // A 16 x 16 render texture for the tests that hand one to the engine.
        public static RenderTexture NewRenderTexture()
        {
            return new RenderTexture(new RenderTextureDescriptor(16, 16, GraphicsFormat.R8G8B8A8_UNorm, 0));
        }

        public static string Descriptor()
        {
            RenderTextureDescriptor desc = new RenderTextureDescriptor(128, 64, GraphicsFormat.R8G8B8A8_UNorm, 24);
            RenderTexture texture = new RenderTexture(desc);
            RenderTextureDescriptor back = texture.descriptor;
            string answer = back.width + "x" + back.height + " format " + (int)back.graphicsFormat + " depth " + back.depthFormatCode +
                            " flags 0x" + back.flags.ToString("x") + " vr " + back.vrUsage + " memoryless " + back.memoryless;
            Object.DestroyImmediate(texture);
            return answer;
        }
    }
}
