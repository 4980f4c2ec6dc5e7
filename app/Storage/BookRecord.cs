using System;
using System.Collections.Generic;
using System.Globalization;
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
            ImageFileUtility.WriteFileReplacing(path, FileBytes());
        }

        // The file's bytes: JsonUtility's compact text of this record in UTF-8. Page texts of
        // printable ASCII, as page records are, go straight into the bytes with the writer's
        // escapes (a backslash before each quote and backslash), so that the book's text of twice
        // their bytes is never made as a string; any other book takes JsonUtility's own way.
        public byte[] FileBytes()
        {
            if (pages == null)
                return Encoding.UTF8.GetBytes(JsonUtility.ToJson(this));
            string head = "{\"pageCount\":" + pageCount.ToString(CultureInfo.InvariantCulture) + ",\"pages\":[";
            // The head, the commas between the pages and the closing "]}".
            long length = head.Length + Math.Max(pages.Length - 1, 0) + 2;
            foreach (string page in pages)
            {
                int escapes = PrintableEscapes(page);
                if (escapes < 0)
                    return Encoding.UTF8.GetBytes(JsonUtility.ToJson(this));
                length += page.Length + escapes + 2;
            }
            byte[] bytes = new byte[length];
            int at = Put(head, bytes, 0, false);
            for (int i = 0; i < pages.Length; ++i)
            {
                if (i > 0)
                    bytes[at++] = (byte)',';
                bytes[at++] = (byte)'"';
                at = Put(pages[i], bytes, at, true);
                bytes[at++] = (byte)'"';
            }
            bytes[at++] = (byte)']';
            bytes[at] = (byte)'}';
            return bytes;
        }

        // The quotes and backslashes of a text of printable ASCII, or -1 for any other text (none
        // included).
        static unsafe int PrintableEscapes(string text)
        {
            if (text == null)
                return -1;
            int escapes = 0;
            fixed (char* start = text)
            {
                for (char* c = start, end = start + text.Length; c < end; ++c)
                {
                    if (*c < 0x20 || *c > 0x7E)
                        return -1;
                    if (*c == '"' || *c == '\\')
                        ++escapes;
                }
            }
            return escapes;
        }

        // The ASCII text's bytes at the position, each quote and backslash escaped when asked; the
        // position after them.
        static unsafe int Put(string text, byte[] bytes, int at, bool escaped)
        {
            fixed (char* start = text)
            fixed (byte* into = bytes)
            {
                byte* o = into + at;
                for (char* c = start, end = start + text.Length; c < end; ++c)
                {
                    if (escaped && (*c == '"' || *c == '\\'))
                        *o++ = (byte)'\\';
                    *o++ = (byte)*c;
                }
                return (int)(o - into);
            }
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
