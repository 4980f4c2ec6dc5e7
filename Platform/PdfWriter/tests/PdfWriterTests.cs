using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using System.Text.RegularExpressions;
using VuzadTesting;

namespace VuzadPdf.Tests
{
    static class PdfWriterTests
    {
        static readonly int[] kRed = {220, 30, 30};
        static readonly int[] kGreen = {30, 200, 30};
        static readonly int[] kBlue = {30, 30, 220};
        static readonly int[] kYellow = {230, 220, 30};
        static readonly int[] kWhite = {255, 255, 255};
        static readonly int[] kBlack = {0, 0, 0};

        // A picture of four coloured quarters: red top-left, green top-right, blue bottom-left,
        // yellow bottom-right.
        static Picture Quarters(int width, int height)
        {
            var picture = new Picture(width, height);
            picture.Fill(0, 0, width / 2, height / 2, kRed);
            picture.Fill(width / 2, 0, width - width / 2, height / 2, kGreen);
            picture.Fill(0, height / 2, width / 2, height - height / 2, kBlue);
            picture.Fill(width / 2, height / 2, width - width / 2, height - height / 2, kYellow);
            return picture;
        }

        static byte[] Jpeg(Picture picture, bool gray = false)
        {
            string name = Guid.NewGuid().ToString("N");
            string input = TestProgram.PathFor(name + ".ppm"), output = TestProgram.PathFor(name + ".jpg");
            picture.WritePpm(input);
            string log;
            int status = TestProgram.Run("cjpeg", string.Format("-quality 95 {0}-outfile {1} {2}", gray ? "-grayscale " : "", output, input), out log);
            Check.Equal(0, status, "cjpeg: " + log);
            return File.ReadAllBytes(output);
        }

        // Writes the sheets one to a page as the book export does: a new page before each, the
        // image scaled by the given rule, a box border of width 0.
        static string WriteBook(string name, IEnumerable<byte[]> sheets, Action<Image> scale)
        {
            string path = TestProgram.PathFor(name + ".pdf");
            var document = new Document(PageSize.A4, 36, 36, 36, 36);
            using (var stream = new FileStream(path, FileMode.Create, FileAccess.ReadWrite, FileShare.ReadWrite))
            {
                PdfWriter.GetInstance(document, stream);
                document.Open();
                foreach (byte[] sheet in sheets)
                {
                    document.NewPage();
                    Image image = Image.GetInstance(sheet);
                    scale(image);
                    image.Border = Rectangle.Box;
                    image.BorderColor = BaseColor.Black;
                    image.BorderWidth = 0;
                    document.Add(image);
                }
                document.Close();
            }
            return path;
        }

        static void CheckStructure(string path, int pages)
        {
            string output;
            int status = TestProgram.Run("qpdf", "--check " + path, out output);
            Check.True(status == 0 && output.Contains("No syntax or stream encoding errors"), "qpdf --check: " + output);
            TestProgram.Run("qpdf", "--show-npages " + path, out output);
            Check.Equal(pages.ToString(), output.Trim(), "page count");
        }

        // The page rendered at 72 dpi: one pixel per point, row 0 at the top of the page.
        static Picture Render(string path, int page)
        {
            string prefix = TestProgram.PathFor(Guid.NewGuid().ToString("N"));
            string output;
            int status = TestProgram.Run("pdftoppm", string.Format("-r 72 -f {0} -l {0} -singlefile {1} {2}", page, path, prefix), out output);
            Check.Equal(0, status, "pdftoppm: " + output);
            return Picture.ReadPpm(prefix + ".ppm");
        }

        static void CheckPixel(Picture page, int x, int y, int[] expected, string what)
        {
            int[] actual = page.At(x, y);
            bool near = Enumerable.Range(0, 3).All(c => Math.Abs(actual[c] - expected[c]) <= 40);
            Check.True(near, string.Format("{0} at ({1},{2}): expected {3}, got {4}", what, x, y, string.Join(",", expected), string.Join(",", actual)));
        }

        static void ScaleToBox(Image image)
        {
            if (image.Height > image.Width)
                image.ScalePercent(700f / image.Height * 100f);
            else
                image.ScalePercent(540f / image.Width * 100f);
        }

        // A tall sheet ends 700 points high and a wide one 540 points wide, each at the top-left
        // corner inside the margins, upright, on a page of its own; the rest of the page is white.
        [Test]
        static void SheetsBecomePagesWithTheirPictureAtTheTopLeft()
        {
            byte[] tall = Jpeg(Quarters(300, 450)), wide = Jpeg(Quarters(450, 300));
            Image probe = Image.GetInstance(tall);
            ScaleToBox(probe);
            Check.Equal(700f, (float)Math.Round(probe.ScaledHeight, 3), "tall sheet height");
            string path = WriteBook("sheets", new[] {tall, wide}, ScaleToBox);
            CheckStructure(path, 2);

            Picture first = Render(path, 1);
            Check.Equal(595, first.Width, "A4 width");
            Check.Equal(842, first.Height, "A4 height");
            // Box: x 36 to 502.7, y 36 to 736 from the top.
            var firstCases = new[] {
                new {X = 36 + 116, Y = 36 + 175, Colour = kRed, What = "top-left quarter"},
                new {X = 36 + 350, Y = 36 + 175, Colour = kGreen, What = "top-right quarter"},
                new {X = 36 + 116, Y = 36 + 525, Colour = kBlue, What = "bottom-left quarter"},
                new {X = 36 + 350, Y = 36 + 525, Colour = kYellow, What = "bottom-right quarter"},
                new {X = 40, Y = 40, Colour = kRed, What = "inside the top-left corner"},
                new {X = 30, Y = 30, Colour = kWhite, What = "the margin"},
                new {X = 510, Y = 300, Colour = kWhite, What = "right of the picture"},
                new {X = 300, Y = 745, Colour = kWhite, What = "below the picture"},
            };
            foreach (var point in firstCases)
                CheckPixel(first, point.X, point.Y, point.Colour, "tall sheet, " + point.What);

            // Box: x 36 to 576 (past the right margin), y 36 to 396 from the top.
            Picture second = Render(path, 2);
            var secondCases = new[] {
                new {X = 36 + 135, Y = 36 + 90, Colour = kRed, What = "top-left quarter"},
                new {X = 36 + 405, Y = 36 + 270, Colour = kYellow, What = "bottom-right quarter"},
                new {X = 572, Y = 300, Colour = kYellow, What = "the right edge"},
                new {X = 583, Y = 300, Colour = kWhite, What = "right of the picture"},
                new {X = 300, Y = 405, Colour = kWhite, What = "below the picture"},
            };
            foreach (var point in secondCases)
                CheckPixel(second, point.X, point.Y, point.Colour, "wide sheet, " + point.What);
        }

        // Steps: N new page, A a 100-point image, T a 500-point image; the pages the file has.
        [Test]
        static void NewPageStartsAPageOnlyAfterContent()
        {
            byte[] small = Jpeg(Quarters(100, 100)), tall = Jpeg(Quarters(100, 500));
            var cases = new[] {
                new {Steps = "", Pages = 1},
                new {Steps = "NNA", Pages = 1},
                new {Steps = "ANA", Pages = 2},
                new {Steps = "ANNA", Pages = 2},
                new {Steps = "ANAN", Pages = 2},
                new {Steps = "AA", Pages = 1},
                new {Steps = "TT", Pages = 2},
            };
            foreach (var row in cases)
            {
                string path = TestProgram.PathFor("steps-" + row.Steps + ".pdf");
                var document = new Document(PageSize.A4, 36, 36, 36, 36);
                using (var stream = File.Create(path))
                {
                    PdfWriter.GetInstance(document, stream);
                    document.Open();
                    foreach (char step in row.Steps)
                    {
                        if (step == 'N')
                            document.NewPage();
                        else
                            document.Add(Image.GetInstance(step == 'A' ? small : tall));
                    }
                    document.Close();
                }
                CheckStructure(path, row.Pages);
            }
            // Two images on one page stack from the top margin down.
            Picture page = Render(TestProgram.PathFor("steps-AA.pdf"), 1);
            CheckPixel(page, 40, 40, kRed, "first image's top-left");
            CheckPixel(page, 40, 140, kRed, "second image's top-left");
            CheckPixel(page, 40, 240, kWhite, "below the second image");
        }

        // Every cross-reference entry points at its object's first byte, counted from where the
        // stream stood when the document opened; startxref points at the table.
        [Test]
        static void CrossReferenceOffsetsPointAtTheirObjects()
        {
            byte[] jpeg = Jpeg(Quarters(40, 30));
            var stream = new MemoryStream();
            byte[] before = Encoding.ASCII.GetBytes("0123456789");
            stream.Write(before, 0, before.Length);
            var document = new Document(PageSize.A4, 36, 36, 36, 36);
            PdfWriter.GetInstance(document, stream);
            document.Open();
            document.Add(Image.GetInstance(jpeg));
            document.NewPage();
            document.Add(Image.GetInstance(jpeg));
            document.Close();
            byte[] file = stream.ToArray().Skip(before.Length).ToArray();
            string text = Encoding.GetEncoding("iso-8859-1").GetString(file);
            Check.True(text.StartsWith("%PDF-1.4\n"), "header");
            Match start = Regex.Match(text, @"startxref\n(\d+)\n%%EOF\n$");
            Check.True(start.Success, "startxref at the end");
            int table = int.Parse(start.Groups[1].Value);
            Match xref = Regex.Match(text.Substring(table), @"^xref\n0 (\d+)\n0000000000 65535 f \n");
            Check.True(xref.Success, "cross-reference table at startxref");
            int count = int.Parse(xref.Groups[1].Value);
            // Catalog, page tree, two images, two content streams, two pages, the information.
            Check.Equal(10, count, "objects");
            for (int number = 1; number < count; ++number)
            {
                string entry = text.Substring(table + xref.Length + (number - 1) * 20, 20);
                Check.True(Regex.IsMatch(entry, @"^\d{10} 00000 n \n$"), "entry form: " + entry);
                int offset = int.Parse(entry.Substring(0, 10));
                Check.True(text.Substring(offset).StartsWith(number + " 0 obj\n"), "object " + number + " at " + offset);
            }
            Check.True(Regex.IsMatch(text, @"trailer\n<< /Size 10 /Root 1 0 R /Info 9 0 R >>"), "trailer");
        }

        // The information dictionary holds the date and time the document opened, in UTC, to the
        // second: written in a zone 14 hours from UTC, a local time would be that far off.
        [Test]
        static void TheCreationDateIsWhenTheDocumentOpenedInUtc()
        {
            string zone = Environment.GetEnvironmentVariable("TZ");
            Environment.SetEnvironmentVariable("TZ", "Pacific/Kiritimati");
            TimeZoneInfo.ClearCachedData();
            try
            {
                WriteAndCheckTheCreationDate();
            }
            finally
            {
                Environment.SetEnvironmentVariable("TZ", zone);
                TimeZoneInfo.ClearCachedData();
            }
        }

        static void WriteAndCheckTheCreationDate()
        {
            Check.Equal(TimeSpan.FromHours(14), TimeZoneInfo.Local.GetUtcOffset(DateTime.UtcNow), "the zone's offset");
            var stream = new MemoryStream();
            var document = new Document(PageSize.A4, 36, 36, 36, 36);
            PdfWriter.GetInstance(document, stream);
            DateTime before = DateTime.UtcNow;
            document.Open();
            DateTime after = DateTime.UtcNow;
            document.Add(Image.GetInstance(Jpeg(Quarters(10, 10))));
            document.Close();
            string text = Encoding.GetEncoding("iso-8859-1").GetString(stream.ToArray());
            Match info = Regex.Match(text, @"\n(\d+) 0 obj\n<< /CreationDate \(D:(\d{14})Z\) >>\nendobj\n");
            Check.True(info.Success && text.Contains("/Info " + info.Groups[1].Value + " 0 R >>"), "information dictionary in the trailer");
            DateTime created = DateTime.ParseExact(info.Groups[2].Value, "yyyyMMddHHmmss", CultureInfo.InvariantCulture,
                                                   DateTimeStyles.AssumeUniversal | DateTimeStyles.AdjustToUniversal);
            Check.True(created >= before.AddTicks(-(before.Ticks % TimeSpan.TicksPerSecond)) && created <= after,
                       "created " + created.ToString("o") + ", opened between " + before.ToString("o") + " and " + after.ToString("o"));
        }

        static byte[] Segment(int marker, params byte[] body)
        {
            int length = body.Length + 2;
            return new byte[] {0xFF, (byte)marker, (byte)(length >> 8), (byte)length}.Concat(body).ToArray();
        }

        static byte[] FrameHeader(int marker, int precision, int width, int height, int components)
        {
            var body = new List<byte> {(byte)precision, (byte)(height >> 8), (byte)height, (byte)(width >> 8), (byte)width, (byte)components};
            for (int c = 0; c < components; ++c)
                body.AddRange(new byte[] {(byte)(c + 1), 0x11, 0});
            return Segment(marker, body.ToArray());
        }

        static byte[] Bytes(params byte[][] parts)
        {
            return parts.SelectMany(p => p).ToArray();
        }

        // The frame header gives the size and the colour space, after any other segments; what is
        // not such a JPEG is refused naming the fault.
        [Test]
        static void JpegHeadersGiveSizeAndColourSpace()
        {
            byte[] start = {0xFF, 0xD8};
            byte[] app0 = Segment(0xE0, Encoding.ASCII.GetBytes("JFIF\0\u0001\u0001\0\0\u0001\0\u0001\0\0").Select(c => (byte)c).ToArray());
            byte[] huffman = Segment(0xC4, new byte[20]);
            byte[] scan = Segment(0xDA, 1, 1, 0, 0, 63, 0);
            var accepted = new[] {
                new {Bytes = Bytes(start, app0, FrameHeader(0xC0, 8, 17, 9, 1), scan), Width = 17, Height = 9, Space = "/DeviceGray"},
                new {Bytes = Bytes(start, app0, new byte[] {0xFF, 0xFF}, FrameHeader(0xC2, 8, 640, 480, 3), scan), Width = 640, Height = 480, Space = "/DeviceRGB"},
                new {Bytes = Bytes(start, huffman, FrameHeader(0xC1, 8, 3, 70000 & 0xFFFF, 4), scan), Width = 3, Height = 70000 & 0xFFFF, Space = "/DeviceCMYK"},
            };
            foreach (var row in accepted)
            {
                Image image = Image.GetInstance(row.Bytes);
                Check.Equal(row.Width + "x" + row.Height + " " + row.Space, image.Width + "x" + image.Height + " " + image.ColorSpace, "header " + row.Space);
            }
            byte[] png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
            var refused = new[] {
                new {Bytes = png, Fault = "does not start with a start-of-image marker", What = "PNG"},
                new {Bytes = Bytes(start, app0, scan), Fault = "no frame header before the image data", What = "scan first"},
                new {Bytes = Bytes(start, app0.Take(7).ToArray()), Fault = "a segment reaches past the end", What = "truncated"},
                new {Bytes = Bytes(start, FrameHeader(0xC0, 8, 4, 4, 2)), Fault = "2 colour components", What = "two components"},
                new {Bytes = Bytes(start, FrameHeader(0xC0, 12, 4, 4, 3)), Fault = "12-bit samples", What = "12-bit"},
                new {Bytes = Bytes(start, FrameHeader(0xC0, 8, 4, 0, 3)), Fault = "an empty frame size", What = "no height"},
                new {Bytes = Bytes(start, new byte[] {0x00, 0x11}), Fault = "no marker at byte 2", What = "no marker"},
                new {Bytes = Bytes(start, app0, FrameHeader(0xC3, 8, 4, 4, 3), scan), Fault = "process 0xC3", What = "lossless"},
                new {Bytes = Bytes(start, FrameHeader(0xC5, 8, 4, 4, 1), scan), Fault = "process 0xC5", What = "hierarchical"},
                new {Bytes = Bytes(start, FrameHeader(0xC9, 8, 4, 4, 3), scan), Fault = "process 0xC9", What = "arithmetic-coded"},
                new {Bytes = Bytes(start, Segment(0xC0, 8, 0, 4, 0, 4, 3, 1, 0x11, 0), scan), Fault = "11 bytes long, not the 17 of 3 components", What = "short header"},
                new {Bytes = Bytes(start, Segment(0xC2, 8, 0, 4, 0, 4, 1, 1, 0x11, 0, 0, 0), scan), Fault = "13 bytes long, not the 11", What = "long header"},
            };
            foreach (var row in refused)
            {
                var error = Check.Throws<ArgumentException>(() => Image.GetInstance(row.Bytes), row.What);
                Check.True(error.Message.Contains(row.Fault), row.What + ": " + error.Message);
            }
            Check.Throws<ArgumentNullException>(() => Image.GetInstance(null), "null bytes");
        }

        // One-component pictures are embedded as gray and render as such.
        [Test]
        static void GrayPicturesRenderGray()
        {
            var picture = new Picture(200, 100);
            picture.Fill(0, 0, 100, 100, new[] {40, 40, 40});
            picture.Fill(100, 0, 100, 100, new[] {200, 200, 200});
            byte[] gray = Jpeg(picture, true);
            Check.Equal("/DeviceGray", Image.GetInstance(gray).ColorSpace, "colour space");
            string path = WriteBook("gray", new[] {gray}, image => { });
            CheckStructure(path, 1);
            Picture page = Render(path, 1);
            CheckPixel(page, 36 + 50, 36 + 50, new[] {40, 40, 40}, "dark half");
            CheckPixel(page, 36 + 150, 36 + 50, new[] {200, 200, 200}, "light half");
        }

        // Borders are drawn inside the image's box on the sides of the mask, and not at width 0.
        [Test]
        static void BordersDrawOnlyWithAWidth()
        {
            var solid = new Picture(200, 200);
            solid.Fill(0, 0, 200, 200, kRed);
            byte[] jpeg = Jpeg(solid);
            var cases = new[] {
                new {Border = Rectangle.Box, Width = 0f, Top = kRed, Left = kRed},
                new {Border = Rectangle.Box, Width = 8f, Top = kBlack, Left = kBlack},
                new {Border = Rectangle.Top, Width = 8f, Top = kBlack, Left = kRed},
            };
            foreach (var row in cases)
            {
                string path = TestProgram.PathFor("border.pdf");
                var document = new Document(PageSize.A4, 36, 36, 36, 36);
                using (var stream = File.Create(path))
                {
                    PdfWriter.GetInstance(document, stream);
                    document.Open();
                    Image image = Image.GetInstance(jpeg);
                    image.Border = row.Border;
                    image.BorderColor = BaseColor.Black;
                    image.BorderWidth = row.Width;
                    document.Add(image);
                    document.Close();
                }
                CheckStructure(path, 1);
                Picture page = Render(path, 1);
                string what = "border " + row.Border + " width " + row.Width;
                CheckPixel(page, 36 + 100, 36 + 3, row.Top, what + ", top edge");
                CheckPixel(page, 36 + 3, 36 + 100, row.Left, what + ", left edge");
                CheckPixel(page, 36 + 100, 36 + 100, kRed, what + ", middle");
            }
        }

        // A document without a writer lays out and writes nothing; the order open, add, close is
        // enforced; a writer is bound once, before opening, to a writable stream; closing twice and
        // closing the stream afterwards are harmless.
        [Test]
        static void OpenAddCloseOrderAndWriterBinding()
        {
            Image image = Image.GetInstance(Jpeg(Quarters(10, 10)));
            var alone = new Document(PageSize.A4, 36, 36, 36, 36);
            Check.Throws<InvalidOperationException>(() => alone.Add(image), "add before open");
            Check.Throws<InvalidOperationException>(() => alone.NewPage(), "new page before open");
            alone.Open();
            Check.True(alone.Add(image), "add without a writer");
            Check.True(alone.NewPage(), "new page after content");
            alone.Close();
            Check.Throws<InvalidOperationException>(() => alone.Add(image), "add after close");
            Check.Throws<InvalidOperationException>(() => PdfWriter.GetInstance(alone, new MemoryStream()), "writer after close");

            var readOnly = new MemoryStream(new byte[16], false);
            Check.Throws<ArgumentException>(() => PdfWriter.GetInstance(new Document(PageSize.A4, 36, 36, 36, 36), readOnly), "read-only stream");
            Check.Throws<ArgumentNullException>(() => PdfWriter.GetInstance(new Document(PageSize.A4, 36, 36, 36, 36), null), "no stream");

            var opened = new Document(PageSize.A4, 36, 36, 36, 36);
            opened.Open();
            Check.Throws<InvalidOperationException>(() => PdfWriter.GetInstance(opened, new MemoryStream()), "writer after open");

            var twice = new Document(PageSize.A4, 36, 36, 36, 36);
            var stream = new MemoryStream();
            PdfWriter.GetInstance(twice, stream);
            Check.Throws<InvalidOperationException>(() => PdfWriter.GetInstance(twice, new MemoryStream()), "second writer");
            twice.Open();
            twice.Add(image);
            twice.Close();
            long length = stream.Length;
            twice.Close();
            Check.Equal(length, stream.Length, "second close writes nothing");
            stream.Close();
        }
    }
}
