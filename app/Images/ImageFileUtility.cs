using System;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;
using VuzadEngine;

namespace PictureBook
{
    // Sprites from saved image files, image bytes, a camera's target or a texture, and three
    // small text operations.
    public static class ImageFileUtility
    {
        public const string ImageSuffix = ".jpg";
        public const string ThumbnailSuffix = "_thumb.jpg";
        const int kThumbnailSize = 256;

        public static Sprite lastSprite;
        static readonly string s_Pattern;

        static ImageFileUtility()
        {
            s_Pattern = "[0-9]{6}";
        }

        public static Sprite LoadReducedSprite(string path)
        {
            return LoadSprite(path + ImageSuffix, Screen.width / 3, Screen.height / 3);
        }

        public static Sprite LoadFullSprite(string path)
        {
            return LoadSprite(path + ImageSuffix, Screen.width, Screen.height);
        }

        public static Sprite LoadThumbnailSprite(string path)
        {
            return LoadSprite(path + ThumbnailSuffix, kThumbnailSize, kThumbnailSize);
        }

        // Null for an empty path or a missing file; the decoding's result is not checked.
        static Sprite LoadSprite(string file, int width, int height)
        {
            if (string.IsNullOrEmpty(file) || !File.Exists(file))
                return null;
            return SpriteFromBytes(ReadBytes(file), width, height);
        }

        public static Sprite SpriteFromBytes(byte[] bytes)
        {
            return SpriteFromBytes(bytes, Screen.width / 3, Screen.height / 3);
        }

        // Decoding gives the texture the image's own size and format.
        static Sprite SpriteFromBytes(byte[] bytes, int width, int height)
        {
            Texture2D texture = new Texture2D(width, height, TextureFormat.RGB24, false);
            ImageConversion.LoadImage(texture, bytes);
            lastSprite = SpriteFromTexture(texture);
            return lastSprite;
        }

        public static byte[] ReadBytes(string path)
        {
            return OutsideFile.ReadAllBytes(path);
        }

        // The camera must have a target texture; the active render target is restored after.
        public static Sprite RenderCameraToSprite(Camera camera)
        {
            RenderTexture previous = RenderTexture.active;
            RenderTexture target = camera.targetTexture;
            RenderTexture.active = target;
            camera.Render();
            Texture2D texture = new Texture2D(target.width, target.height);
            texture.ReadPixels(new Rect(0.0f, 0.0f, target.width, target.height), 0, 0);
            texture.Apply();
            RenderTexture.active = previous;
            return SpriteFromTexture(texture);
        }

        public static Sprite SpriteFromTexture(Texture2D texture)
        {
            return Sprite.Create(texture, new Rect(0.0f, 0.0f, texture.width, texture.height), new Vector2(0.5f, 0.5f));
        }

        // 100000 to 999998.
        public static int RandomSixDigits()
        {
            return new System.Random().Next(100000, 999999);
        }

        public static string Mask(string text)
        {
            return new string('*', text.Length);
        }

        public static bool MatchesPattern(string text)
        {
            return Regex.IsMatch(text, s_Pattern);
        }

        public const string TemporarySuffix = ".tmp";
        // The result of an IOException for a disk without room ("Disk full").
        const int kDiskFullResult = unchecked((int)0x80070027);

        // Where a file is written before it takes its name.
        public static string TemporaryPath(string path)
        {
            return path + TemporarySuffix;
        }

        // The whole temporary file takes the place of the file at the path in one rename.
        public static void MoveOver(string temporary, string path)
        {
            if (File.Exists(path))
                File.Replace(temporary, path, null);
            else
                File.Move(temporary, path);
        }

        // The write, and once more when it found the disk without room and room could be made;
        // any other failure, or one for which no room was made, goes on as it is.
        public static void WriteMakingRoom(Action write, Func<bool> makeRoom)
        {
            try
            {
                write();
            }
            catch (IOException failure) when (FoundNoRoom(failure) && makeRoom())
            {
                write();
            }
        }

        public static bool FoundNoRoom(IOException failure)
        {
            return failure.HResult == kDiskFullResult;
        }

        // Written beside the file first and then moved over it, so that a failed write never
        // leaves half a file under the name; nor does it leave the temporary file (a full disk
        // leaves it empty or cut).
        public static void WriteFileReplacing(string path, byte[] bytes)
        {
            WriteFileReplacing(path, bytes, bytes != null ? bytes.Length : 0);
        }

        // The same for the first count bytes (a buffer kept between writes is longer than its file).
        public static void WriteFileReplacing(string path, byte[] bytes, int count)
        {
            string temporary = TemporaryPath(path);
            try
            {
                using (FileStream stream = new FileStream(temporary, FileMode.Create, FileAccess.Write))
                {
                    stream.Write(bytes, 0, count);
                    stream.Flush(true);
                }
                MoveOver(temporary, path);
            }
            catch (Exception)
            {
                if (File.Exists(temporary))
                    File.Delete(temporary);
                throw;
            }
        }
    }
}
