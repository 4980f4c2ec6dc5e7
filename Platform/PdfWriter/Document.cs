using System;
using System.Collections.Generic;

namespace VuzadPdf
{
    // A page or image box in points (1/72 inch); the border mask bits name the sides drawn.
    public class Rectangle
    {
        public const int Top = 1;
        public const int Bottom = 2;
        public const int Left = 4;
        public const int Right = 8;
        public const int Box = Top | Bottom | Left | Right;

        public Rectangle(float width, float height)
        {
            Width = width;
            Height = height;
        }

        public float Width { get; private set; }
        public float Height { get; private set; }
    }

    public static class PageSize
    {
        public static readonly Rectangle A4 = new Rectangle(595, 842);
    }

    // An RGB colour, 0-255 per channel.
    public sealed class BaseColor
    {
        public static readonly BaseColor Black = new BaseColor(0, 0, 0);

        public BaseColor(int red, int green, int blue)
        {
            Red = red;
            Green = green;
            Blue = blue;
        }

        public int Red { get; private set; }
        public int Green { get; private set; }
        public int Blue { get; private set; }
    }

    // A document of pages of one size. Images added flow down the page from the top-left corner
    // inside the margins; one that no longer fits starts a new page. Without a bound writer (see
    // PdfWriter.GetInstance) the pages are laid out and written nowhere.
    public sealed class Document
    {
        readonly Rectangle m_PageSize;
        readonly float m_MarginLeft;
        readonly float m_MarginTop;
        readonly float m_MarginBottom;
        PdfWriter m_Writer;
        bool m_Open;
        bool m_Closed;
        // What the current page holds, and how far down its content reaches below the top margin.
        readonly List<PlacedImage> m_Placed = new List<PlacedImage>();
        float m_UsedHeight;

        public Document(Rectangle pageSize, float marginLeft, float marginRight, float marginTop, float marginBottom)
        {
            if (pageSize == null)
                throw new ArgumentNullException("pageSize");
            m_PageSize = pageSize;
            // The right margin bounds nothing: an image wider than the room between the margins
            // keeps its size and reaches past it.
            m_MarginLeft = marginLeft;
            m_MarginTop = marginTop;
            m_MarginBottom = marginBottom;
        }

        public Rectangle PageSize
        {
            get { return m_PageSize; }
        }

        public bool IsOpen
        {
            get { return m_Open; }
        }

        // Starts the first page.
        public void Open()
        {
            if (m_Closed)
                throw new InvalidOperationException("The document is closed.");
            if (m_Open)
                return;
            m_Open = true;
            if (m_Writer != null)
                m_Writer.Begin();
        }

        // Ends the current page and starts another, only when the current one has content: an
        // empty page is kept for what comes next. Answers whether a page was started.
        public bool NewPage()
        {
            CheckOpen();
            if (m_Placed.Count == 0)
                return false;
            EndPage();
            return true;
        }

        // Places the image below the content of the current page, at the left margin.
        public bool Add(Image image)
        {
            if (image == null)
                throw new ArgumentNullException("image");
            CheckOpen();
            float height = image.ScaledHeight;
            float room = m_PageSize.Height - m_MarginTop - m_MarginBottom - m_UsedHeight;
            if (height > room && m_Placed.Count > 0)
                EndPage();
            float y = m_PageSize.Height - m_MarginTop - m_UsedHeight - height;
            m_UsedHeight += height;
            int objectNumber = m_Writer != null ? m_Writer.WriteImage(image) : 0;
            m_Placed.Add(new PlacedImage(image, objectNumber, m_MarginLeft, y));
            return true;
        }

        // Writes the last page and finishes the file (page tree, cross-reference table, trailer).
        // The stream stays open for its owner. Closing again does nothing.
        public void Close()
        {
            if (m_Closed)
                return;
            if (m_Open && m_Writer != null)
            {
                // A document always has a page, even one left empty.
                if (m_Placed.Count > 0 || m_Writer.PageCount == 0)
                    EndPage();
                m_Writer.Finish();
            }
            m_Open = false;
            m_Closed = true;
        }

        internal void Bind(PdfWriter writer)
        {
            if (m_Open || m_Closed)
                throw new InvalidOperationException("A writer is bound before the document opens.");
            if (m_Writer != null)
                throw new InvalidOperationException("The document already has a writer.");
            m_Writer = writer;
        }

        void CheckOpen()
        {
            if (!m_Open)
                throw new InvalidOperationException(m_Closed ? "The document is closed." : "The document is not open.");
        }

        void EndPage()
        {
            if (m_Writer != null)
                m_Writer.WritePage(m_PageSize, m_Placed);
            m_Placed.Clear();
            m_UsedHeight = 0;
        }
    }

    // An image on a page as it was when added: its XObject, its box and its border.
    sealed class PlacedImage
    {
        public PlacedImage(Image image, int objectNumber, float x, float y)
        {
            ObjectNumber = objectNumber;
            X = x;
            Y = y;
            Width = image.ScaledWidth;
            Height = image.ScaledHeight;
            Border = image.Border;
            BorderColor = image.BorderColor ?? BaseColor.Black;
            BorderWidth = image.BorderWidth;
        }

        public readonly int ObjectNumber;
        public readonly float X;
        public readonly float Y;
        public readonly float Width;
        public readonly float Height;
        public readonly int Border;
        public readonly BaseColor BorderColor;
        public readonly float BorderWidth;
    }
}
