using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace VuzadPdf
{
    // Writes a document to a stream as PDF 1.4: the catalog first, each image as a DCTDecode image
    // XObject as it is added, each page (its content stream and dictionary) as it ends, then the
    // page tree, the information dictionary with the creation date (when the document opened, in
    // UTC, so that the file does not depend on the time zone), the cross-reference table and the
    // trailer. Offsets count the bytes this writer wrote, so the file starts where the stream
    // stood.
    public sealed class PdfWriter
    {
        const int kCatalog = 1;
        const int kPageTree = 2;

        readonly Stream m_Stream;
        long m_Written;
        // Byte offset of each object, by object number (0 is the free list's head).
        readonly List<long> m_Offsets = new List<long> {0, 0, 0};
        readonly List<int> m_Pages = new List<int>();
        DateTime m_Created;

        PdfWriter(Stream stream)
        {
            m_Stream = stream;
        }

        // Binds a writer on the stream to the document, before it opens.
        public static PdfWriter GetInstance(Document document, Stream stream)
        {
            if (document == null)
                throw new ArgumentNullException("document");
            if (stream == null)
                throw new ArgumentNullException("stream");
            if (!stream.CanWrite)
                throw new ArgumentException("The PDF stream cannot be written.", "stream");
            var writer = new PdfWriter(stream);
            document.Bind(writer);
            return writer;
        }

        internal int PageCount
        {
            get { return m_Pages.Count; }
        }

        internal void Begin()
        {
            m_Created = DateTime.UtcNow;
            // The comment of bytes above 127 marks the file as binary for transfer tools.
            Write("%PDF-1.4\n");
            WriteBytes(new byte[] {(byte)'%', 0xE2, 0xE3, 0xCF, 0xD3, (byte)'\n'});
            BeginObject(kCatalog);
            Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        }

        internal int WriteImage(Image image)
        {
            int number = NewObject();
            BeginObject(number);
            Write(string.Format(CultureInfo.InvariantCulture,
                                "<< /Type /XObject /Subtype /Image /Width {0} /Height {1} /ColorSpace {2} /BitsPerComponent 8 /Filter /DCTDecode /Length {3} >>\nstream\n",
                                (int)image.Width, (int)image.Height, image.ColorSpace, image.Data.Length));
            WriteBytes(image.Data);
            Write("\nendstream\nendobj\n");
            return number;
        }

        internal void WritePage(Rectangle size, List<PlacedImage> placed)
        {
            var content = new StringBuilder();
            var resources = new StringBuilder();
            foreach (PlacedImage image in placed)
            {
                content.AppendFormat(CultureInfo.InvariantCulture, "q {0} 0 0 {1} {2} {3} cm /Im{4} Do Q\n", Number(image.Width), Number(image.Height),
                                     Number(image.X), Number(image.Y), image.ObjectNumber);
                AppendBorder(content, image);
                resources.AppendFormat(CultureInfo.InvariantCulture, " /Im{0} {0} 0 R", image.ObjectNumber);
            }
            byte[] contentBytes = Encoding.ASCII.GetBytes(content.ToString());
            int contentNumber = NewObject();
            BeginObject(contentNumber);
            Write(string.Format(CultureInfo.InvariantCulture, "<< /Length {0} >>\nstream\n", contentBytes.Length));
            WriteBytes(contentBytes);
            Write("endstream\nendobj\n");

            int pageNumber = NewObject();
            BeginObject(pageNumber);
            Write(string.Format(CultureInfo.InvariantCulture,
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {0} {1}] /Resources << /ProcSet [/PDF /ImageB /ImageC] /XObject <<{2} >> >> /Contents {3} 0 R >>\nendobj\n",
                                Number(size.Width), Number(size.Height), resources, contentNumber));
            m_Pages.Add(pageNumber);
        }

        internal void Finish()
        {
            BeginObject(kPageTree);
            var kids = new StringBuilder();
            foreach (int page in m_Pages)
                kids.AppendFormat(CultureInfo.InvariantCulture, "{0}{1} 0 R", kids.Length == 0 ? "" : " ", page);
            Write(string.Format(CultureInfo.InvariantCulture, "<< /Type /Pages /Kids [{0}] /Count {1} >>\nendobj\n", kids, m_Pages.Count));
            int info = NewObject();
            BeginObject(info);
            Write("<< /CreationDate (D:" + m_Created.ToString("yyyyMMddHHmmss", CultureInfo.InvariantCulture) + "Z) >>\nendobj\n");

            long table = m_Written;
            var xref = new StringBuilder();
            xref.AppendFormat(CultureInfo.InvariantCulture, "xref\n0 {0}\n0000000000 65535 f \n", m_Offsets.Count);
            for (int number = 1; number < m_Offsets.Count; ++number)
                xref.AppendFormat(CultureInfo.InvariantCulture, "{0:D10} 00000 n \n", m_Offsets[number]);
            xref.AppendFormat(CultureInfo.InvariantCulture, "trailer\n<< /Size {0} /Root 1 0 R /Info {1} 0 R >>\nstartxref\n{2}\n%%EOF\n", m_Offsets.Count, info,
                              table);
            Write(xref.ToString());
            m_Stream.Flush();
        }

        // The sides of the border mask as lines inside the image's box, half the width in from
        // each edge.
        static void AppendBorder(StringBuilder content, PlacedImage image)
        {
            if (image.BorderWidth <= 0 || (image.Border & Rectangle.Box) == 0)
                return;
            float inset = image.BorderWidth / 2;
            float left = image.X + inset, right = image.X + image.Width - inset;
            float bottom = image.Y + inset, top = image.Y + image.Height - inset;
            BaseColor colour = image.BorderColor;
            content.AppendFormat(CultureInfo.InvariantCulture, "q {0} {1} {2} RG {3} w\n", Number(colour.Red / 255f), Number(colour.Green / 255f),
                                 Number(colour.Blue / 255f), Number(image.BorderWidth));
            var sides = new[] {
                new {Bit = Rectangle.Top, X0 = image.X, Y0 = top, X1 = image.X + image.Width, Y1 = top},
                new {Bit = Rectangle.Bottom, X0 = image.X, Y0 = bottom, X1 = image.X + image.Width, Y1 = bottom},
                new {Bit = Rectangle.Left, X0 = left, Y0 = image.Y, X1 = left, Y1 = image.Y + image.Height},
                new {Bit = Rectangle.Right, X0 = right, Y0 = image.Y, X1 = right, Y1 = image.Y + image.Height},
            };
            foreach (var side in sides)
                if ((image.Border & side.Bit) != 0)
                    content.AppendFormat(CultureInfo.InvariantCulture, "{0} {1} m {2} {3} l\n", Number(side.X0), Number(side.Y0), Number(side.X1),
                                         Number(side.Y1));
            content.Append("S Q\n");
        }

        static string Number(float value)
        {
            return value.ToString("0.####", CultureInfo.InvariantCulture);
        }

        int NewObject()
        {
            m_Offsets.Add(0);
            return m_Offsets.Count - 1;
        }

        void BeginObject(int number)
        {
            m_Offsets[number] = m_Written;
            Write(string.Format(CultureInfo.InvariantCulture, "{0} 0 obj\n", number));
        }

        void Write(string text)
        {
            WriteBytes(Encoding.ASCII.GetBytes(text));
        }

        void WriteBytes(byte[] bytes)
        {
            m_Stream.Write(bytes, 0, bytes.Length);
            m_Written += bytes.Length;
        }
    }
}
