using System;
using System.Collections;
using System.IO;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Runs the picture helpers in the capture scene: a camera's target turned into a sprite, saved
    // image files and image bytes turned into sprites of the images' own size, and a capture of
    // the first slot alone.
    public class CaptureProbe : MonoBehaviour
    {
        // Renders into a 16 x 8 target, cleared to a solid colour; disabled, so that only the
        // helper's render draws into it.
        public Camera pageCamera;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            yield return null;
            Report("ACameraRendersIntoASpriteOfItsTarget", Guarded(ACameraRendersIntoASpriteOfItsTarget));
            Report("SavedImagesLoadAsSpritesOfTheirOwnSize", Guarded(SavedImagesLoadAsSpritesOfTheirOwnSize));
            yield return CapturingTheFirstSlotAlone();
            Note("capture done");
            Application.Quit();
        }

        static string Guarded(Func<string> check)
        {
            try
            {
                return check();
            }
            catch (Exception thrown)
            {
                return thrown.GetType().Name + ": " + thrown.Message;
            }
        }

        // Each render reads the camera's colour of the moment; the render target active before the
        // call is active again after it.
        string ACameraRendersIntoASpriteOfItsTarget()
        {
            RenderTexture other = new RenderTexture(4, 4, 0);
            string failure = "";
            foreach (Color colour in new Color[] { new Color(1, 0, 0, 1), new Color(0, 0, 1, 1) })
            {
                pageCamera.backgroundColor = colour;
                RenderTexture.active = other;
                Sprite sprite = ImageFileUtility.RenderCameraToSprite(pageCamera);
                RenderTexture after = RenderTexture.active;
                RenderTexture.active = null;
                if (sprite == null)
                    return "no sprite for " + colour;
                failure = First(failure, Expect(after == other, "the active target is not restored"), Whole(sprite, 16, 8),
                                AllNear(sprite.texture, colour, 1.0f / 255.0f, "the render of " + colour));
            }
            return failure;
        }

        // Both image loaders and the thumbnail loader take the file's own size whatever texture
        // they start from, and the bytes loader likewise; each result is the last sprite. A file
        // that is no image still gives a sprite.
        string SavedImagesLoadAsSpritesOfTheirOwnSize()
        {
            string path = Path.Combine(Application.persistentDataPath, "picture");
            Color green = new Color(0, 1, 0, 1), yellow = new Color(1, 1, 0, 1), magenta = new Color(1, 0, 1, 1);
            File.WriteAllBytes(path + ImageFileUtility.ImageSuffix, ImageConversion.EncodeToJPG(Solid(24, 16, green), 100));
            File.WriteAllBytes(path + ImageFileUtility.ThumbnailSuffix, ImageConversion.EncodeToJPG(Solid(40, 24, yellow), 100));
            // JPEG is lossy; these tolerate its rounding of a flat colour.
            const float kJpeg = 6.0f / 255.0f;
            string failure = "";
            Func<string, Sprite>[] imageLoaders = { ImageFileUtility.LoadReducedSprite, ImageFileUtility.LoadFullSprite };
            foreach (Func<string, Sprite> load in imageLoaders)
            {
                Sprite sprite = load(path);
                if (sprite == null)
                    return load.Method.Name + " gave no sprite";
                failure = First(failure, Whole(sprite, 24, 16), AllNear(sprite.texture, green, kJpeg, load.Method.Name),
                                Expect(ImageFileUtility.lastSprite == sprite, load.Method.Name + " is not the last sprite"));
            }
            Sprite thumbnail = ImageFileUtility.LoadThumbnailSprite(path);
            if (thumbnail == null)
                return "the thumbnail gave no sprite";
            failure = First(failure, Whole(thumbnail, 40, 24), AllNear(thumbnail.texture, yellow, kJpeg, "the thumbnail"),
                            Expect(ImageFileUtility.lastSprite == thumbnail, "the thumbnail is not the last sprite"));

            Sprite fromBytes = ImageFileUtility.SpriteFromBytes(ImageConversion.EncodeToPNG(Solid(5, 3, magenta)));
            if (fromBytes == null)
                return "the bytes gave no sprite";
            failure = First(failure, Whole(fromBytes, 5, 3), AllNear(fromBytes.texture, magenta, 0.0f, "the bytes"),
                            Expect(ImageFileUtility.lastSprite == fromBytes, "the bytes' sprite is not the last sprite"));

            File.WriteAllText(path + ImageFileUtility.ImageSuffix, "no picture");
            Sprite undecoded = ImageFileUtility.LoadReducedSprite(path);
            return First(failure, Expect(undecoded != null && ImageFileUtility.lastSprite == undecoded, "a file that is no image gave no sprite"));
        }

        // The first slot takes a new screen-size capture; the second keeps its texture.
        IEnumerator CapturingTheFirstSlotAlone()
        {
            PageSnapshotCapture capture = PageSnapshotCapture.Instance;
            Texture2D first = capture.firstSlot, second = capture.secondSlot;
            capture.CaptureFirstPair(false);
            yield return null;
            yield return null;
            Report("CapturingThePairWithoutTheFlagKeepsTheSecondSlot",
                   First(Expect(capture.firstSlot != first && capture.firstSlot != null, "the first slot was not replaced"),
                         Expect(capture.firstSlot == null || (capture.firstSlot.width == Screen.width && capture.firstSlot.height == Screen.height),
                                "the capture is not of the screen's size"),
                         Expect(capture.secondSlot == second, "the second slot was replaced")));
        }

        // A sprite over the whole of a texture of that size, pivot at its centre.
        static string Whole(Sprite sprite, int width, int height)
        {
            Rect rect = sprite.rect;
            Texture2D texture = sprite.texture;
            return Expect(rect.x == 0 && rect.y == 0 && rect.width == width && rect.height == height && texture != null && texture.width == width &&
                              texture.height == height && sprite.pivot == new Vector2(width / 2.0f, height / 2.0f),
                          "a sprite over " + rect.x + ", " + rect.y + ", " + rect.width + " x " + rect.height + " with pivot " + sprite.pivot.x + ", " +
                              sprite.pivot.y + " where " + width + " x " + height + " was expected");
        }

        static string AllNear(Texture2D texture, Color colour, float tolerance, string what)
        {
            Color32[] pixels = texture.GetPixels32();
            for (int i = 0; i < pixels.Length; ++i)
            {
                Color pixel = pixels[i];
                if (Mathf.Abs(pixel.r - colour.r) > tolerance || Mathf.Abs(pixel.g - colour.g) > tolerance || Mathf.Abs(pixel.b - colour.b) > tolerance)
                    return what + " has " + pixels[i].r + ", " + pixels[i].g + ", " + pixels[i].b + " at " + i % texture.width + ", " + i / texture.width;
            }
            return "";
        }

        static Texture2D Solid(int width, int height, Color colour)
        {
            Texture2D texture = new Texture2D(width, height);
            Color[] pixels = new Color[width * height];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = colour;
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }
    }
}
