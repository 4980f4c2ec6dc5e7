using System;
using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // A stored book read for its pages' pictures: the page count its record gives, the page texts
    // it holds and the PNG bytes of its first pages' pictures, each as BookRecord.PagePictures
    // reads them from the record's page texts. A file in the exact form the book's writer gives
    // (compact, each page text a compact page record whose picture is padded Base64) is read
    // from its bytes, into a buffer kept from book to book: the pictures are decoded from the
    // file without the book's text, the page texts or the pictures' texts ever made as strings.
    // Any other file is read as JsonUtility reads its text.
    public sealed class StoredBook
    {
        public readonly int pageCount;
        public readonly int pageTexts;
        // The PNG bytes of the first pages (as many as the page count, the page texts and the
        // limit allow); a text that is no page record gives no bytes (an empty array), a picture
        // that is no Base64 null.
        public readonly byte[][] pictures;

        static byte[] s_FileBuffer;
        static readonly object s_FileBufferLock = new object();

        StoredBook(int pageCount, int pageTexts, byte[][] pictures)
        {
            this.pageCount = pageCount;
            this.pageTexts = pageTexts;
            this.pictures = pictures;
        }

        // The book a record holds with the pictures of at most limit pages, or null for no
        // record or one without pages.
        public static StoredBook Of(BookRecord record, int limit)
        {
            if (record == null || record.pages == null)
                return null;
            int count = Math.Min(Math.Min(record.pageCount, record.pages.Length), limit);
            return new StoredBook(record.pageCount, record.pages.Length, BookRecord.PagePictures(record.pages, count));
        }

        // The book of the file at the path with the pictures of at most limit pages, or null when
        // its text holds no record with pages; a file that cannot be read, or whose text is no
        // JSON, fails as OutsideFile and JsonUtility fail.
        public static StoredBook Read(string path, int limit)
        {
            lock (s_FileBufferLock)
            {
                int length = OutsideFile.ReadAllBytes(path, ref s_FileBuffer);
                return WrittenForm(s_FileBuffer, length, limit) ?? Of(JsonUtility.FromJson<BookRecord>(OutsideFile.TextOf(s_FileBuffer, length)), limit);
            }
        }

        // The first count pictures of the Base64 between the positions, decoded at once on the
        // worker pool's threads and the calling thread, each share taking the next page.
        static byte[][] Decoded(byte[] bytes, int[] starts, int[] ends, int count)
        {
            byte[][] decoded = new byte[count][];
            WorkerPool.Each(count, SystemInfo.processorCount, i => decoded[i] = DecodeBase64(bytes, starts[i], ends[i]));
            return decoded;
        }

        // The book of the first length bytes in the writer's form, or null for any other bytes:
        // no space, the page count and page numbers integers of at most nine digits without
        // leading zeros, each picture Base64 of whole quads, padded, whose unused bits are zero
        // (as a Base64 encoder writes it). A page count below zero, which no save writes, is left
        // to the record's reading (which fails on it).
        static StoredBook WrittenForm(byte[] bytes, int length, int limit)
        {
            int at = 0, pageCount;
            if (!Take(bytes, length, ref at, BookRecord.FileHead) || !TakeInteger(bytes, length, ref at, out pageCount) ||
                !Take(bytes, length, ref at, BookRecord.FilePages))
                return null;
            List<int> starts = new List<int>(), ends = new List<int>();
            while (at < length && bytes[at] != ']')
            {
                int number;
                if ((starts.Count > 0 && !Take(bytes, length, ref at, ",")) || !Take(bytes, length, ref at, BookRecord.PageHead) ||
                    !TakeInteger(bytes, length, ref at, out number) || !Take(bytes, length, ref at, BookRecord.PagePicture))
                    return null;
                int start = at;
                at = Base64End(bytes, length, at);
                if (at < 0 || !Take(bytes, length, ref at, BookRecord.PageEnd))
                    return null;
                starts.Add(start);
                ends.Add(at - BookRecord.PageEnd.Length);
            }
            if (!Take(bytes, length, ref at, "]}") || at != length || pageCount < 0)
                return null;
            int count = Math.Min(Math.Min(pageCount, starts.Count), limit);
            return new StoredBook(pageCount, starts.Count, Decoded(bytes, starts.ToArray(), ends.ToArray(), count));
        }

        // Whether the ASCII text stands at the position; past it if so.
        static bool Take(byte[] bytes, int length, ref int at, string text)
        {
            if (length - at < text.Length)
                return false;
            for (int k = 0; k < text.Length; ++k)
                if (bytes[at + k] != text[k])
                    return false;
            at += text.Length;
            return true;
        }

        static bool TakeInteger(byte[] bytes, int length, ref int at, out int value)
        {
            value = 0;
            bool negative = at < length && bytes[at] == '-';
            int first = negative ? at + 1 : at, end = first;
            while (end < length && end - first < 10 && bytes[end] >= '0' && bytes[end] <= '9')
                value = value * 10 + (bytes[end++] - '0');
            if (end == first || end - first > 9 || (bytes[first] == '0' && end - first > 1) || (negative && value == 0))
                return false;
            value = negative ? -value : value;
            at = end;
            return true;
        }

        // Each byte's Base64 digit value, or kNoDigit.
        const byte kNoDigit = 255;
        static readonly byte[] s_Base64Values = Base64Values();

        static byte[] Base64Values()
        {
            byte[] values = new byte[256];
            for (int k = 0; k < values.Length; ++k)
                values[k] = kNoDigit;
            for (int k = 0; k < BookRecord.Base64Digits.Length; ++k)
                values[BookRecord.Base64Digits[k]] = (byte)k;
            return values;
        }

        // The end of the padded Base64 of whole quads at the position, or -1 for none: its digits
        // end at the first byte that is none, its padding is one or two '=' ending the last quad,
        // and the bits the padding leaves unused are zero.
        static unsafe int Base64End(byte[] bytes, int length, int at)
        {
            fixed (byte* values = s_Base64Values)
            fixed (byte* start = bytes)
            {
                byte* p = start + at, end = start + length;
                while (p < end && values[*p] != kNoDigit)
                    ++p;
                int digits = (int)(p - (start + at));
                int padding = 0;
                while (p < end && *p == '=' && padding < 2)
                {
                    ++p;
                    ++padding;
                }
                if ((digits + padding) % 4 != 0 || (padding > 0 && digits == 0))
                    return -1;
                if (padding > 0)
                {
                    int last = values[start[at + digits - 1]];
                    if ((padding == 1 && (last & 3) != 0) || (padding == 2 && (last & 15) != 0))
                        return -1;
                }
                return (int)(p - start);
            }
        }

        // The bytes of the padded Base64 (checked by Base64End) between the positions.
        static unsafe byte[] DecodeBase64(byte[] bytes, int start, int end)
        {
            int padding = end - start >= 4 ? (bytes[end - 1] == '=' ? 1 : 0) + (bytes[end - 2] == '=' ? 1 : 0) : 0;
            byte[] decoded = new byte[(end - start) / 4 * 3 - padding];
            fixed (byte* values = s_Base64Values)
            fixed (byte* source = bytes)
            fixed (byte* into = decoded)
            {
                byte* s = source + start, o = into;
                int whole = decoded.Length / 3;
                for (int k = 0; k < whole; ++k, s += 4, o += 3)
                {
                    int v = values[s[0]] << 18 | values[s[1]] << 12 | values[s[2]] << 6 | values[s[3]];
                    o[0] = (byte)(v >> 16);
                    o[1] = (byte)(v >> 8);
                    o[2] = (byte)v;
                }
                if (padding > 0)
                {
                    int v = values[s[0]] << 18 | values[s[1]] << 12 | (padding == 1 ? values[s[2]] << 6 : 0);
                    o[0] = (byte)(v >> 16);
                    if (padding == 1)
                        o[1] = (byte)(v >> 8);
                }
            }
            return decoded;
        }
    }
}
