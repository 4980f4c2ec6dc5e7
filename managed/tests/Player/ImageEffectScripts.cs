using VuzadEngine;

namespace PlayerFixture
{
    // An image effect that changes the camera's image texel by texel: it reads its source back
    // into a texture of its own (kept from frame to frame), changes every texel and blits the
    // result into its destination.
    public abstract class PixelEffect : MonoBehaviour
    {
        Texture2D m_Texels;

        protected abstract Color32 Change(Color32 texel);

        protected void Run(RenderTexture source, RenderTexture destination)
        {
            if (m_Texels == null || m_Texels.width != source.width || m_Texels.height != source.height)
            {
                m_Texels = new Texture2D(source.width, source.height, TextureFormat.RGBA32, false);
                m_Texels.filterMode = FilterMode.Point;
            }
            RenderTexture previous = RenderTexture.active;
            RenderTexture.active = source;
            m_Texels.ReadPixels(new Rect(0, 0, source.width, source.height), 0, 0);
            RenderTexture.active = previous;
            Color32[] pixels = m_Texels.GetPixels32(0);
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = Change(pixels[i]);
            m_Texels.SetPixels32(pixels, 0);
            m_Texels.Apply();
            Graphics.Blit(m_Texels, destination);
        }
    }

    // Keeps red, halves green, drops blue.
    public class TintEffect : PixelEffect
    {
        protected override Color32 Change(Color32 t)
        {
            return new Color32(t.r, (byte)(t.g / 2), 0, t.a);
        }

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Run(source, destination);
        }
    }

    public class InvertEffect : PixelEffect
    {
        protected override Color32 Change(Color32 t)
        {
            return new Color32((byte)(255 - t.r), (byte)(255 - t.g), (byte)(255 - t.b), t.a);
        }

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Run(source, destination);
        }
    }
}
