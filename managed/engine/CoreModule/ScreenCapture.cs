namespace VuzadEngine
{
    // Captures the rendered screen at the end of the frame.
    public partial class ScreenCapture
    {
        public static Texture2D CaptureScreenshotAsTexture()
        {
            return CaptureScreenshotAsTexture(1, 1);
        }

        public static Texture2D CaptureScreenshotAsTexture(int superSize)
        {
            return CaptureScreenshotAsTexture(superSize, 1);
        }
    }
}
