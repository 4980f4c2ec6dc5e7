using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Text;
using System.Threading;
using VuzadEngine;

namespace PictureBook
{
    // A stored book: its page count and, per page in order, the JSON text of its page record.
    [Serializable]
    public class BookRecord
    {
        public int pageCount;
        public string[] pages;

        // The JSON text of a slot's page record, its picture as padded Base64 PNG.
        public static string PageText(PageSlot slot)
        {
            PageRecord record = new PageRecord { pageNumber = slot.mark, picture = Convert.ToBase64String(ImageConversion.EncodeToPNG(slot.picture)) };
            return JsonUtility.ToJson(record);
        }

        // The page texts of the first count slots, in order. The pages are independent, so they
        // are encoded at once: on the worker pool's threads and the calling thread, one share per
        // processor, each taking the next page not yet taken. A page that fails fails the call
        // with its own exception, once every share is done.
        public static string[] PageTexts(List<PageSlot> slots, int count)
        {
            string[] texts = new string[count];
            int next = -1;
            Exception failure = WorkerPool.Run(Math.Min(count, SystemInfo.processorCount), share => {
                for (int i = Interlocked.Increment(ref next); i < count; i = Interlocked.Increment(ref next))
                    texts[i] = PageText(slots[i]);
            });
            if (failure != null)
                ExceptionDispatchInfo.Capture(failure).Throw();
            return texts;
        }

        // The PNG bytes of the first count page texts, in order: each text parsed as a page
        // record and its picture read from Base64, at once on the worker pool's threads and the
        // calling thread, each share taking the next page. A text that is no page record gives no
        // bytes (an empty array), a picture that is no Base64 null.
        public static byte[][] PagePictures(string[] pages, int count)
        {
            byte[][] pictures = new byte[count][];
            int next = -1;
            Exception failure = WorkerPool.Run(Math.Min(count, SystemInfo.processorCount), share => {
                for (int i = Interlocked.Increment(ref next); i < count; i = Interlocked.Increment(ref next))
                    pictures[i] = PageRecord.Parse(pages[i]).PictureBytes();
            });
            if (failure != null)
                ExceptionDispatchInfo.Capture(failure).Throw();
            return pictures;
        }

        // Written through a temporary file, so that a failed write leaves an earlier file whole.
        public void WriteFile(string path)
        {
            ImageFileUtility.WriteFileReplacing(path, Encoding.UTF8.GetBytes(JsonUtility.ToJson(this)));
        }
    }

    // A stored page: the slot's mark when saved and its picture as Base64 PNG text.
    [Serializable]
    public class PageRecord
    {
        public int pageNumber;
        public string picture;

        // A page text that is no page record gives one without a picture.
        public static PageRecord Parse(string text)
        {
            try
            {
                return JsonUtility.FromJson<PageRecord>(text) ?? new PageRecord();
            }
            catch (ArgumentException)
            {
                return new PageRecord();
            }
        }

        // The picture's PNG bytes, or null for a picture that is no Base64.
        public byte[] PictureBytes()
        {
            try
            {
                return Convert.FromBase64String(picture ?? "");
            }
            catch (FormatException)
            {
                return null;
            }
        }

        // Loads the picture into the texture. One that is no Base64 PNG within the size cap, or
        // that does not decode, leaves the texture white at the size it had; false then.
        public bool LoadPictureInto(Texture2D texture, long maxPixels)
        {
            return LoadPngInto(texture, PictureBytes(), maxPixels);
        }

        // Loads PNG bytes into the texture. Bytes that are none (null), no PNG within the size
        // cap, or that do not decode leave the texture white at the size it had; false then.
        public static bool LoadPngInto(Texture2D texture, byte[] png, long maxPixels)
        {
            int width = texture.width, height = texture.height;
            if (png != null && PngHeader.LoadWithin(texture, png, maxPixels))
                return true;
            texture.Resize(width, height);
            Color32[] white = new Color32[width * height];
            for (int i = 0; i < white.Length; ++i)
                white[i] = new Color32(255, 255, 255, 255);
            texture.SetPixels32(white, 0);
            return false;
        }
    }
}
