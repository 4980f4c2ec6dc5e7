using System;
using Object = VuzadEngine.Object;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Runs the app's checks in the checks scene: the ones that need no frames at its start, then
    // the strokes over a second of frames, then quits.
    public class AppChecks : MonoBehaviour
    {
        public GameObject strokeTemplate;

        void Start()
        {
            Func<string>[] checks = {
                BezierChecks.FitsAndSlidingSamples, BezierChecks.HandlesFollowTheirNeighbours, BezierChecks.FixedAndAdaptiveSamples,
                BezierChecks.ThinningFitsBackwardsAndKeepsShortInput, PrefsChecks.FloatRecords, PrefsChecks.IntegerEntries,
                PrefsChecks.BoolRecords, PrefsChecks.StringRecords, PrefsChecks.FallbacksAndCorruptEntries,
                ScalerChecks.SameSizeNearestIsTheIdentity, ScalerChecks.BilinearStartsAtTheFirstSourcePixel,
                ScalerChecks.BilinearPixelsFollowTheFormula, ScalerChecks.WorkerCountsGiveIdenticalBytes, ScalerChecks.ByteTexturesScaleAsTheirFloatColours, ScalerChecks.AScaleAfterAnotherOfTheSameSizeGivesItsOwnPixels, ScalerChecks.RefusedSizesAndNarrowSources,
                ScalerChecks.SharesCoverEveryRowAndFailuresEndTheWait, StrokePointsAreKeptByDistance, ImageTextOperations,
                CaptureNamesAreChecked, SharedStateHoldsItsFixedValues, MissingImageFilesGiveNoSprite,
                AFailedBookWriteLeavesTheEarlierBookWhole, BookFilesHoldThePagesInOrder, OutsideTextReadsAsTheStreamReaderReadsIt,
                BookFileBytesAreJsonUtilitysText, StoredBooksReadAsTheirRecordsText,
            };
            foreach (Func<string> check in checks)
            {
                string failure;
                try
                {
                    failure = check();
                }
                catch (Exception thrown)
                {
                    failure = thrown.GetType().Name + ": " + thrown.Message;
                }
                Report(check.Method.Name, failure);
            }
            StartCoroutine(DripsOverASecond());
        }

        BrushStrokeDrawer NewStroke()
        {
            GameObject stroke = Object.Instantiate(strokeTemplate, Vector3.zero, Quaternion.identity);
            return stroke.GetComponent<BrushStrokeDrawer>();
        }

        // The first two points always; later ones at exactly the minimum distance, not closer.
        string StrokePointsAreKeptByDistance()
        {
            BrushStrokeDrawer stroke = NewStroke();
            stroke.AddPoint(0.0f, 0.0f);
            stroke.AddPoint(0.0f, 0.0f);
            stroke.AddPoint(0.05f, 0.0f, 9.0f);
            stroke.AddPoint(0.099f, 0.0f);
            stroke.AddPoint(0.1f, 0.0f);
            string kept = Joined(stroke.points);
            List<Vector3> expected = new List<Vector3> { Vector3.zero, Vector3.zero, new Vector3(0.05f, 0.0f, 0.0f), new Vector3(0.1f, 0.0f, 0.0f) };
            Object.Destroy(stroke.gameObject);
            return Expect(Same(stroke.points, expected), "the stroke kept " + kept);
        }

        static string ImageTextOperations()
        {
            for (int i = 0; i < 2000; ++i)
            {
                int digits = ImageFileUtility.RandomSixDigits();
                if (digits < 100000 || digits > 999998)
                    return "six digits gave " + digits;
            }
            return First(Expect(ImageFileUtility.Mask("") == "" && ImageFileUtility.Mask("a1b") == "***", "masking is wrong"),
                         Expect(ImageFileUtility.MatchesPattern("code 123456") && !ImageFileUtility.MatchesPattern("12345"), "the pattern is wrong"));
        }

        // A file that is not there gives no sprite and leaves the last one as it was.
        static string MissingImageFilesGiveNoSprite()
        {
            string missing = Application.persistentDataPath + "/no-such-picture";
            Sprite before = ImageFileUtility.lastSprite;
            bool none = ImageFileUtility.LoadReducedSprite(missing) == null && ImageFileUtility.LoadFullSprite(missing) == null &&
                        ImageFileUtility.LoadThumbnailSprite(missing) == null;
            return Expect(none && (object)ImageFileUtility.lastSprite == (object)before, "a missing file gave a sprite");
        }

        // A book file is written beside its name and then moved over it: a write that fails once
        // its temporary file is open, or that cannot open one, leaves the earlier book as it was
        // (and the first no temporary file), and a longer temporary file left over is written
        // anew, not into.
        // A book written from its slots is, byte for byte, the file of a record of each slot's
        // own page text in the slots' order (the PNGs encoded and their Base64 written at once on
        // the worker threads, for more pages than processors, pictures whose PNGs leave each
        // remainder of Base64, marks of one digit, two and below zero, and no pages); the pictures
        // read back from those texts at once are each page's own PNG; a page that cannot be
        // encoded (its picture is not readable) fails the call with the engine's exception and
        // leaves the earlier book as it was.
        static string BookFilesHoldThePagesInOrder()
        {
            List<PageSlot> slots = new List<PageSlot>();
            for (int k = 0; k < SystemInfo.processorCount + 3; ++k)
            {
                Texture2D picture = new Texture2D(3 + k % 4, 2 + k % 3);
                Color32[] texels = picture.GetPixels32();
                for (int i = 0; i < texels.Length; ++i)
                    texels[i] = new Color32((byte)(k * 17 + i), (byte)(k * 5), (byte)i, 255);
                picture.SetPixels32(texels, 0);
                picture.Apply();
                slots.Add(new PageSlot(k * 37 - 5, picture));
            }
            Directory.CreateDirectory(Application.persistentDataPath);
            string path = Path.Combine(Application.persistentDataPath, "SlotsCheckBook");
            int count = slots.Count - 1;
            BookRecord.WriteSlots(path, slots, count);
            string[] texts = new string[count];
            bool[] remainders = new bool[3];
            for (int k = 0; k < count; ++k)
            {
                texts[k] = BookRecord.PageText(slots[k]);
                remainders[ImageConversion.EncodeToPNG(slots[k].picture).Length % 3] = true;
            }
            string order = Expect(Convert.ToBase64String(File.ReadAllBytes(path)) ==
                                      Convert.ToBase64String(new BookRecord { pageCount = count, pages = texts }.FileBytes()),
                                  "the book of " + count + " slots is " + File.ReadAllText(path));
            BookRecord.WriteSlots(path, slots, 0);
            string none = Expect(File.ReadAllText(path) == JsonUtility.ToJson(new BookRecord { pageCount = 0, pages = new string[0] }),
                                 "the book of no slots is " + File.ReadAllText(path));
            // Read back at once, each text gives its own page's PNG; a text that is no page
            // record and a picture that is no Base64 give none.
            string[] stored = new string[texts.Length + 2];
            texts.CopyTo(stored, 0);
            stored[texts.Length] = "no record";
            stored[texts.Length + 1] = JsonUtility.ToJson(new PageRecord { pageNumber = 1, picture = "no Base64!" });
            byte[][] pictures = BookRecord.PagePictures(stored, stored.Length);
            for (int k = 0; k < texts.Length && order == ""; ++k)
                if (pictures[k] == null || Convert.ToBase64String(pictures[k]) != Convert.ToBase64String(ImageConversion.EncodeToPNG(slots[k].picture)))
                    order = "page picture " + k + " is not its page's";
            if (order == "" && (pictures[texts.Length] == null || pictures[texts.Length].Length != 0 || pictures[texts.Length + 1] != null))
                order = "a text that is no page record or a picture that is no Base64 gave bytes";
            slots[2].picture.Apply(false, true);
            string before = File.ReadAllText(path);
            bool refused = false;
            try
            {
                BookRecord.WriteSlots(path, slots, slots.Count);
            }
            catch (ArgumentException)
            {
                refused = true;
            }
            bool kept = File.ReadAllText(path) == before;
            foreach (PageSlot slot in slots)
                Object.Destroy(slot.picture);
            File.Delete(path);
            return First(order,
                         none,
                         Expect(remainders[0] && remainders[1] && remainders[2], "the pictures' PNGs do not leave each remainder of three bytes"),
                         Expect(refused && kept, "a page that is not readable was encoded, or its failed write changed the book"));
        }

        // Page texts written straight into the file's bytes and those left to JsonUtility alike
        // give JsonUtility's UTF-8 text of the record.
        static string BookFileBytesAreJsonUtilitysText()
        {
            BookRecord[] books = {
                new BookRecord { pageCount = 2, pages = new[] { JsonUtility.ToJson(new PageRecord { pageNumber = 7, picture = "AB+/9z==" }), "a \" and a \\ end" } },
                new BookRecord { pageCount = -3, pages = new string[0] },
                new BookRecord { pageCount = 1, pages = new[] { " ~" } },
                new BookRecord { pageCount = 2, pages = new[] { "plain", "line\nbreak\u0001\t\u007f" } },
                new BookRecord { pageCount = 1, pages = new[] { "\u00e9 \ud83d\ude00 \ud800 lone" } },
                new BookRecord { pageCount = 2, pages = new[] { null, "after none" } },
                new BookRecord { pageCount = 0, pages = null },
            };
            foreach (BookRecord book in books)
            {
                byte[] expected = Encoding.UTF8.GetBytes(JsonUtility.ToJson(book));
                byte[] actual = book.FileBytes();
                if (Convert.ToBase64String(actual) != Convert.ToBase64String(expected))
                    return "the file of " + JsonUtility.ToJson(book) + " is " + Encoding.UTF8.GetString(actual);
            }
            return null;
        }

        // A stored book read from its file gives the page count, the page texts and the pictures
        // that JsonUtility's record of the file's text gives (or fails alike): for a book in its
        // writer's form and for files near it in every way that form is told apart (spaces,
        // escapes, other integers, other Base64, other members, other files), read into one
        // buffer whatever the length of the file before.
        static string StoredBooksReadAsTheirRecordsText()
        {
            Texture2D drawn = new Texture2D(5, 3);
            drawn.Apply();
            string[] pageTexts = {
                BookRecord.PageText(new PageSlot(4, drawn)), "{\"pageNumber\":1,\"picture\":\"QUJD\"}", "{\"pageNumber\":-12,\"picture\":\"QUI=\"}",
                "{\"pageNumber\":0,\"picture\":\"QQ==\"}", "{\"pageNumber\":1,\"picture\":\"\"}", "{\"pageNumber\":1,\"picture\":\"QR==\"}",
                "{\"pageNumber\":1,\"picture\":\"QUK=\"}", "{\"pageNumber\":1,\"picture\":\"Q\\/==\"}", "{\"pageNumber\":1,\"picture\":\"QUJ\"}",
                "{\"pageNumber\":1,\"picture\":\"Q===\"}", "{\"pageNumber\":1,\"picture\":\"no Base64!\"}", "{\"pageNumber\":01,\"picture\":\"QUJD\"}",
                "{\"pageNumber\":-0,\"picture\":\"QUJD\"}", "{\"pageNumber\":1234567890,\"picture\":\"QUJD\"}", "{\"picture\":\"QUJD\",\"pageNumber\":2}",
                "{\"pageNumber\":1, \"picture\":\"QUJD\"}", "{\"pageNumber\":1,\"picture\":\"QUJD\",\"more\":1}", "no record",
            };
            List<byte[]> files = new List<byte[]>();
            files.Add(new BookRecord { pageCount = 3, pages = new[] { pageTexts[0], pageTexts[1], pageTexts[2] } }.FileBytes());
            foreach (string page in pageTexts)
                files.Add(new BookRecord { pageCount = 1, pages = new[] { page } }.FileBytes());
            foreach (string text in new[] { "{\"pageCount\":5,\"pages\":[]}", "{\"pageCount\":-1,\"pages\":[\"{\\\"pageNumber\\\":1,\\\"picture\\\":\\\"QUJD\\\"}\"]}",
                                            "{\"pageCount\":007,\"pages\":[]}", "{ \"pageCount\":0,\"pages\":[]}", "{\"pageCount\":0,\"pages\":[]} ",
                                            "{\"pageCount\":1}", "{\"pageCount\":1,\"pages\":null}", "[]", "{\"pageCount\":1,\"pages\":[\"",
                                            "{\"pageCount\":1,\"pages\":[\"{\\\"pageNumber\\\":1,\\\"picture\\\":\\\"QUJD\\\"}\",]}" })
                files.Add(Encoding.UTF8.GetBytes(text));
            Directory.CreateDirectory(Application.persistentDataPath);
            string path = Path.Combine(Application.persistentDataPath, "StoredCheckBook");
            string failure = "";
            for (int k = 0; k < files.Count && failure == ""; ++k)
            {
                File.WriteAllBytes(path, files[k]);
                // Every page, and a limit below the pages.
                int limit = k % 2 == 0 ? 100 : 1;
                string expected = Outcome(() => {
                    BookRecord record = JsonUtility.FromJson<BookRecord>(File.ReadAllText(path));
                    return record == null || record.pages == null
                               ? null
                               : Described(record.pageCount, record.pages.Length,
                                           BookRecord.PagePictures(record.pages, Math.Min(Math.Min(record.pageCount, record.pages.Length), limit)));
                });
                string actual = Outcome(() => {
                    StoredBook book = StoredBook.Read(path, limit);
                    return book == null ? null : Described(book.pageCount, book.pageTexts, book.pictures);
                });
                if (actual != expected)
                    failure = "the stored book " + Encoding.UTF8.GetString(files[k]) + " reads as " + actual + ", its record as " + expected;
            }
            File.Delete(path);
            Object.Destroy(drawn);
            return failure;
        }

        static string Outcome(Func<string> read)
        {
            try
            {
                return read() ?? "no book";
            }
            catch (Exception thrown)
            {
                return thrown.GetType().Name;
            }
        }

        static string Described(int pageCount, int pageTexts, byte[][] pictures)
        {
            string text = pageCount + " pages in " + pageTexts + " texts:";
            foreach (byte[] picture in pictures)
                text += " " + (picture == null ? "none" : "[" + Convert.ToBase64String(picture) + "]");
            return text;
        }

        static string AFailedBookWriteLeavesTheEarlierBookWhole()
        {
            Directory.CreateDirectory(Application.persistentDataPath);
            string path = Path.Combine(Application.persistentDataPath, "WriteCheckBook");
            string temporary = path + ".tmp";
            BookRecord first = new BookRecord { pageCount = 1, pages = new[] { "first" } };
            BookRecord second = new BookRecord { pageCount = 2, pages = new[] { "a", "b" } };
            first.WriteFile(path);

            // No bytes: the write throws once the temporary file is open.
            bool midwayFailed = Fails(() => ImageFileUtility.WriteFileReplacing(path, null));
            string midway = First(Expect(midwayFailed && File.ReadAllText(path) == JsonUtility.ToJson(first),
                                         "a write failing midway left " + File.ReadAllText(path)),
                                  Expect(!File.Exists(temporary), "a write failing midway left its temporary file"));

            // A temporary file left over (by a crash), four times as long as the next book.
            File.WriteAllText(temporary, new string('X', 4 * JsonUtility.ToJson(second).Length));
            second.WriteFile(path);
            string leftover = Expect(File.ReadAllText(path) == JsonUtility.ToJson(second) && !File.Exists(temporary),
                                     "over a leftover temporary file the book is " + File.ReadAllText(path));
            if (First(midway, leftover) != "")
                return First(midway, leftover);

            // A folder where the temporary file would go.
            Directory.CreateDirectory(temporary);
            bool blockedFailed = Fails(() => first.WriteFile(path));
            string blocked = Expect(blockedFailed && File.ReadAllText(path) == JsonUtility.ToJson(second),
                                    "a write without its temporary file left " + File.ReadAllText(path));
            Directory.Delete(temporary);
            File.Delete(path);
            return First(midway, leftover, blocked);
        }

        // An outside file's text is what the stream reader makes of its bytes (UTF-8 with
        // byte-order-mark detection): plain text, characters of several bytes, broken sequences
        // across the reader's buffer sizes, an unfinished last character (which the reader drops),
        // the byte-order marks of UTF-8, UTF-16 and UTF-32, and a leading NUL.
        static string OutsideTextReadsAsTheStreamReaderReadsIt()
        {
            Directory.CreateDirectory(Application.persistentDataPath);
            string path = Path.Combine(Application.persistentDataPath, "OutsideTextCheck");
            List<byte[]> cases = new List<byte[]> {
                Encoding.UTF8.GetBytes("{\"pageCount\":1}"), Encoding.UTF8.GetBytes("a\u00e9\u20ac\ud83d\ude00z"),
                new byte[] { 0x41, 0xE2, 0x82 }, new byte[] { 0x41, 0xC3 }, new byte[] { 0x41, 0xFF, 0x42 },
                new byte[] { 0xEF, 0xBB, 0xBF, 0x41, 0x42 }, new byte[] { 0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00 },
                new byte[] { 0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42 }, new byte[] { 0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00 },
                new byte[] { 0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41 }, new byte[] { 0x00, 0x41, 0x42 },
            };
            foreach (int at in new[] { 1022, 1023, 1024, 4094, 4095, 4096 })
            {
                byte[] bytes = new byte[6000];
                for (int i = 0; i < bytes.Length; ++i)
                    bytes[i] = (byte)'a';
                bytes[at] = 0xE2;
                bytes[at + 1] = 0x82;
                bytes[at + 3] = 0xF0;
                bytes[at + 4] = 0x9F;
                bytes[at + 5] = 0x98;
                bytes[at + 6] = 0x80;
                cases.Add(bytes);
            }
            string failure = "";
            for (int k = 0; k < cases.Count && failure == ""; ++k)
            {
                File.WriteAllBytes(path, cases[k]);
                string expected;
                using (StreamReader reader = new StreamReader(new MemoryStream(cases[k]), Encoding.UTF8, true))
                    expected = reader.ReadToEnd();
                if (OutsideFile.ReadAllText(path) != expected)
                    failure = "case " + k + " read as other text than the stream reader's";
            }
            File.Delete(path);
            return failure;
        }

        static bool Fails(Action action)
        {
            try
            {
                action();
                return false;
            }
            catch (Exception)
            {
                return true;
            }
        }

        // The book names' prefix is 24 characters; the keys are distinct; the book-source markers
        // are tested saved first, so the sample marker must not hold the saved one, nor the new
        // one either.
        static string SharedStateHoldsItsFixedValues()
        {
            string[] keys = { SharedAppState.BookSourceKey, SharedAppState.CurrentBookKey, SharedAppState.NextBookKey, SharedAppState.MaxBooksKey,
                              SharedAppState.NewBookCountKey, SharedAppState.ShelfHintCountKey, SharedAppState.ShelfVisitedKey };
            HashSet<string> distinct = new HashSet<string>(keys);
            return First(Expect(SharedAppState.BookNamePrefix.Length == 24, "the prefix has " + SharedAppState.BookNamePrefix.Length + " characters"),
                         Expect(distinct.Count == keys.Length && !distinct.Contains(""), "the keys are not distinct"),
                         Expect(SharedAppState.ShelfHintLimit == 2 && !SharedAppState.ReturnFromEditor, "the shared values are not 2 and false"),
                         Expect(!SharedAppState.SampleBookMarker.Contains(SharedAppState.SavedBookMarker) &&
                                    !SharedAppState.NewBookMarker.Contains(SharedAppState.SavedBookMarker) &&
                                    !SharedAppState.NewBookMarker.Contains(SharedAppState.SampleBookMarker),
                                "a book-source marker holds another"));
        }

        // Names that would leave the capture folder, or hold no name at all, are refused.
        static string CaptureNamesAreChecked()
        {
            foreach (string name in new string[] { "page_1", "Book-2", "a" })
                if (!PageSnapshotCapture.IsSafeCaptureName(name))
                    return name + " is refused";
            foreach (string name in new string[] { null, "", "../page", "a/b", "a\\b", "page.jpg", "page 1", "a\0", new string('x', 65) })
                if (PageSnapshotCapture.IsSafeCaptureName(name))
                    return "'" + name + "' is taken";
            string path = PageSnapshotCapture.CapturePath("page");
            return Expect(Path.GetDirectoryName(path) == Application.persistentDataPath, "a capture goes to " + path);
        }

        // A stroke with drips drawn for a second: at most one drip every 0.25 s, the first no
        // earlier than 0.25 s after the stroke began, each falling 0.2 to 1.3 with widths and
        // rates in their ranges, its tip moving in x and y only.
        IEnumerator DripsOverASecond()
        {
            BrushStrokeDrawer stroke = NewStroke();
            stroke.drips = true;
            stroke.pointZ = 0.5f;
            float begun = Time.time;
            List<float> spawns = new List<float>();
            int drips = 0;
            for (int frame = 0; Time.time - begun < 1.0f; ++frame)
            {
                stroke.AddPoint(frame * 0.1f, 0.0f);
                int now = stroke.GetComponentsInChildren<PaintDrip>().Length;
                if (now > drips)
                    spawns.Add(Time.time - begun);
                drips = now;
                yield return null;
            }
            yield return null;
            string failure = First(Expect(spawns.Count >= 1 && spawns.Count <= 4, spawns.Count + " drips in a second"),
                                   Expect(spawns.Count == 0 || spawns[0] >= 0.25f, "the first drip came at " + (spawns.Count > 0 ? spawns[0] : 0)));
            for (int i = 1; i < spawns.Count && failure == ""; ++i)
                failure = Expect(spawns[i] - spawns[i - 1] >= 0.25f, "drips " + (spawns[i] - spawns[i - 1]) + " s apart");
            foreach (PaintDrip drip in stroke.GetComponentsInChildren<PaintDrip>())
            {
                float width = stroke.startWidth;
                float fall = drip.start.y - drip.target.y;
                failure = First(failure,
                                Expect(fall >= 0.2f && fall <= 1.3f && drip.target.x == drip.start.x, "a drip falls " + fall),
                                Expect(drip.startWidth >= width * 0.2f && drip.startWidth <= width * 0.7f, "a drip is " + drip.startWidth + " wide"),
                                Expect(drip.targetEndWidth >= width * 0.1f && drip.targetEndWidth <= width * 0.4f, "a drip thins to " + drip.targetEndWidth),
                                Expect(drip.growRate == drip.widthRate && drip.growRate >= 0.1f && drip.growRate <= 6.0f, "a drip's rate is " + drip.growRate),
                                Expect(drip.growing && drip.tip.z == 0.5f && drip.tip.x == drip.start.x && drip.tip.y < drip.start.y,
                                       "a drip's tip is at " + Text(drip.tip)));
            }
            Report("DripsOverASecond", failure);
            Note("checks done");
            Application.Quit();
        }
    }
}
