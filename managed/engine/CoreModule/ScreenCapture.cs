namespace VuzadEngine
{
    // Captures the rendered screen at the end of the frame into a new texture.
    public partial class ScreenCapture
    {
        // The eye captured while a stereo display is active.
        public enum StereoScreenCaptureMode
        {
            LeftEye = 1,
            RightEye = 2,
            BothEyes = 3,
        }

        public static Texture2D CaptureScreenshotAsTexture()
        {
            return CaptureScreenshotAsTexture(1, StereoScreenCaptureMode.LeftEye);
        }

        public static Texture2D CaptureScreenshotAsTexture(int superSize)
        {
            return CaptureScreenshotAsTexture(superSize, StereoScreenCaptureMode.LeftEye);
        }
    }
}
