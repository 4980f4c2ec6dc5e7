namespace VuzadEngine
{
    // Captures the rendered screen at the end of the frame into a new texture, or into a PNG file
    // written when the frame is presented.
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

        // The frame is captured when it is presented and written by a background writer; a later
        // request before that replaces this one.
        public static void CaptureScreenshot(string filename)
        {
            CaptureScreenshot(filename, 1, StereoScreenCaptureMode.LeftEye);
        }
    }
}
