using System;
using System.Collections;
using VuzadEngine;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Reads what the safe-area managers of the safe-area scene did on the host's device screen:
    // the canvas manager's fitters on its active children (one fitting, one only placing its
    // canvas, one inactive) and the camera manager's fitter on the main camera.
    public class SafeAreaProbe : MonoBehaviour
    {
        public Canvas screenCanvas;
        public RectTransform content;
        public Canvas badge;
        public Canvas hidden;
        public Camera sceneCamera;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            yield return null;
            yield return null;
            Rect safe = Screen.safeArea;
            Note("screen " + Screen.width + " x " + Screen.height + " safe " + Text(safe));
            Vector2 min = content.anchorMin, max = content.anchorMax;
            // With zero offsets the content covers the safe area of the screen-sized canvas.
            Rect screenRect = ((RectTransform)screenCanvas.transform).rect;
            Rect contentRect = content.rect;
            Report("CanvasesFitTheDevicesSafeArea",
                   First(Expect(Round(min.x) == 0.0 && Round(min.y) == 0.0419 && Round(max.x) == 1.0 && Round(max.y) == 0.9458,
                                "the content is anchored " + Text(min) + " to " + Text(max)),
                         Expect(Near(contentRect.width, screenRect.width) && Near(contentRect.height, screenRect.height * safe.height / Screen.height),
                                "the content is " + Text(contentRect) + " in " + Text(screenRect)),
                         Expect(badge.sortingOrder == 7 && Anchored(badge, 0.25f, 0.75f), "the badge has order " + badge.sortingOrder + " at " +
                                Text(((RectTransform)badge.transform).anchorMin) + " to " + Text(((RectTransform)badge.transform).anchorMax)),
                         Expect(hidden.sortingOrder == 0 && Anchored(hidden, 0.25f, 0.75f), "the inactive fitter was applied")));
            Rect view = sceneCamera.rect, pixels = sceneCamera.pixelRect;
            Report("CamerasTakeTheDevicesSafeArea",
                   First(Expect(Round(view.x) == 0.0 && Round(view.y) == 0.0419 && Round(view.width) == 1.0 && Round(view.height) == 0.9039,
                                "the camera's rect is " + Text(view)),
                         Expect(Near(pixels.x, safe.x) && Near(pixels.y, safe.y) && Near(pixels.width, safe.width) && Near(pixels.height, safe.height),
                                "the camera draws into " + Text(pixels))));
            Note("safe area done");
        }

        static double Round(float value)
        {
            return Math.Round(value, 4);
        }

        static bool Near(float a, float b)
        {
            return Math.Abs(a - b) < 0.01f;
        }

        static bool Anchored(Canvas canvas, float low, float high)
        {
            RectTransform rect = (RectTransform)canvas.transform;
            return rect.anchorMin == new Vector2(low, low) && rect.anchorMax == new Vector2(high, high);
        }

        static string Text(Vector2 value)
        {
            return "(" + CheckReport.Text(value.x) + ", " + CheckReport.Text(value.y) + ")";
        }

        static string Text(Rect value)
        {
            return "(" + CheckReport.Text(value.x) + ", " + CheckReport.Text(value.y) + ", " + CheckReport.Text(value.width) + ", " + CheckReport.Text(value.height) + ")";
        }
    }
}
