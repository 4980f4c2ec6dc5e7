using VuzadEngine;

namespace VuzadSamplesTests
{
    public static class FixtureSprites
    {
        // A white 16 x 16 pixel sprite, pivot in its centre, 16 / pixelsPerUnit units wide.
        public static Sprite White(float pixelsPerUnit)
        {
            Texture2D texture = new Texture2D(16, 16);
            Color[] white = new Color[16 * 16];
            for (int i = 0; i < white.Length; ++i)
                white[i] = Color.white;
            texture.SetPixels(white);
            texture.Apply();
            return Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f), pixelsPerUnit);
        }
    }
}
