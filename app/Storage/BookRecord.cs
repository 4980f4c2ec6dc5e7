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

        // The PNGs of the first count slots' pictures, in order. The pages are independent, so
        // they are encoded at once: on the worker pool's threads and the calling thread, one share
        // per processor, each taking the next page not yet taken. A page that fails fails the call
        // with its own exception, once every share is done.
        static byte[][] PagePngs(List<PageSlot> slots, int count)
        {
            byte[][] pngs = new byte[count][];
            WorkerPool.Each(count, SystemInfo.processorCount, i => pngs[i] = ImageConversion.EncodeToPNG(slots[i].picture));
            return pngs;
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

        // The file bytes of every book are made in one buffer kept from save to save, so that a
        // book's megabytes are not allocated (and their memory pages touched anew) for each save.
        static byte[] s_FileBuffer = new byte[0];
        static readonly object s_FileBufferLock = new object();

        // Written through a temporary file, so that a failed write leaves an earlier file whole.
        public void WriteFile(string path)
        {
            lock (s_FileBufferLock)
            {
                int count = PutFileBytes(ref s_FileBuffer);
                ImageFileUtility.WriteFileReplacing(path, s_FileBuffer, count);
            }
        }

        // The first count slots written as a book file, through a temporary file: the bytes of a
        // record of their page texts (each slot's mark and its picture's PNG as Base64), made
        // straight from the PNGs, without a string for a picture, a page or the book.
        public static void WriteSlots(string path, List<PageSlot> slots, int count)
        {
            byte[][] pngs = PagePngs(slots, count);
            lock (s_FileBufferLock)
            {
                int bytes = PutSlotFileBytes(slots, pngs, ref s_FileBuffer);
                ImageFileUtility.WriteFileReplacing(path, s_FileBuffer, bytes);
            }
        }

        // The file's bytes: JsonUtility's compact text of this record in UTF-8.
        public byte[] FileBytes()
        {
            byte[] buffer = new byte[0];
            int count = PutFileBytes(ref buffer);
            Array.Resize(ref buffer, count);
            return buffer;
        }

        // The file's bytes put at the buffer's start (a buffer too short replaced by a longer
        // one); their count. Page texts of printable ASCII, as page records are, go straight into
        // the bytes with the writer's escapes (a backslash before each quote and backslash), so
        // that the book's text of twice their bytes is never made as a string; any other book
        // takes JsonUtility's own way.
        int PutFileBytes(ref byte[] buffer)
        {
            if (pages == null)
                return PutUtf8(JsonUtility.ToJson(this), ref buffer);
            string head = Head(pageCount);
            // The head, the commas between the pages and the closing "]}".
            long length = head.Length + Math.Max(pages.Length - 1, 0) + 2;
            foreach (string page in pages)
            {
                int escapes = PrintableEscapes(page);
                if (escapes < 0)
                    return PutUtf8(JsonUtility.ToJson(this), ref buffer);
                length += page.Length + escapes + 2;
            }
            byte[] bytes = Room(ref buffer, length);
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
            bytes[at++] = (byte)'}';
            return at;
        }

        // The file bytes of a record of the slots' page texts, put at the buffer's start; their
        // count. A page text is JsonUtility's compact text of the page record, which the book's
        // text holds escaped: {\"pageNumber\":7,\"picture\":\"...\"} (Base64 holds no character
        // JSON escapes). Each picture's Base64 is written at once on the worker pool into its
        // page's place.
        static int PutSlotFileBytes(List<PageSlot> slots, byte[][] pngs, ref byte[] buffer)
        {
            int count = pngs.Length;
            string head = Head(count);
            string[] openings = new string[count];
            long[] starts = new long[count];
            long length = head.Length;
            for (int i = 0; i < count; ++i)
            {
                openings[i] = (i > 0 ? "," : "") + PageHead + slots[i].mark.ToString(CultureInfo.InvariantCulture) + PagePicture;
                length += openings[i].Length;
                starts[i] = length;
                length += Base64Length(pngs[i].Length) + PageEnd.Length;
            }
            length += 2;
            byte[] bytes = Room(ref buffer, length);
            int at = Put(head, bytes, 0, false);
            for (int i = 0; i < count; ++i)
            {
                at = Put(openings[i], bytes, at, false);
                at = Put(PageEnd, bytes, at + Base64Length(pngs[i].Length), false);
            }
            bytes[at++] = (byte)']';
            bytes[at++] = (byte)'}';
            WorkerPool.Each(count, SystemInfo.processorCount, i => PutBase64(pngs[i], bytes, (int)starts[i]));
            return at;
        }

        // The pieces of a compact book file around its page count and, in each page text, around
        // the page number and the picture's Base64: the page text's own quotes and the page
        // record's quotes escaped inside them.
        public const string FileHead = "{\"pageCount\":";
        public const string FilePages = ",\"pages\":[";
        public const string PageHead = "\"{\\\"pageNumber\\\":";
        public const string PagePicture = ",\\\"picture\\\":\\\"";
        public const string PageEnd = "\\\"}\"";

        static string Head(int pageCount)
        {
            return FileHead + pageCount.ToString(CultureInfo.InvariantCulture) + FilePages;
        }

        // The buffer, or a longer one in its place when it is shorter than the length. A file of
        // 2 GB or more cannot be one array: it fails as an allocation too large does.
        static byte[] Room(ref byte[] buffer, long length)
        {
            if (length > int.MaxValue)
                throw new OutOfMemoryException("a book file of " + length + " bytes");
            if (buffer.Length < length)
                buffer = new byte[length];
            return buffer;
        }

        static int PutUtf8(string text, ref byte[] buffer)
        {
            byte[] bytes = Room(ref buffer, Encoding.UTF8.GetByteCount(text));
            return Encoding.UTF8.GetBytes(text, 0, text.Length, bytes, 0);
        }

        static int Base64Length(int bytes)
        {
            return (bytes + 2) / 3 * 4;
        }

        // Base64's digits in the order of their values.
        public const string Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        static readonly byte[] s_Base64Digits = Encoding.ASCII.GetBytes(Base64Digits);

        // The bytes' padded Base64, as Convert.ToBase64String writes it, at the position.
        static unsafe void PutBase64(byte[] data, byte[] bytes, int at)
        {
            fixed (byte* digits = s_Base64Digits)
            fixed (byte* source = data)
            fixed (byte* into = bytes)
            {
                byte* o = into + at;
                int whole = data.Length / 3 * 3, i = 0;
                for (; i < whole; i += 3)
                {
                    int v = source[i] << 16 | source[i + 1] << 8 | source[i + 2];
                    o[0] = digits[v >> 18];
                    o[1] = digits[(v >> 12) & 63];
                    o[2] = digits[(v >> 6) & 63];
                    o[3] = digits[v & 63];
                    o += 4;
                }
                if (i < data.Length)
                {
                    bool two = i + 1 < data.Length;
                    int v = source[i] << 16 | (two ? source[i + 1] << 8 : 0);
                    o[0] = digits[v >> 18];
                    o[1] = digits[(v >> 12) & 63];
                    o[2] = two ? digits[(v >> 6) & 63] : (byte)'=';
                    o[3] = (byte)'=';
                }
            }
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
