using System;

namespace VuzadPdf
{
    // A JPEG picture, embedded unchanged (DCT-encoded). Its plain size is its pixel size taken as
    // points; scaling changes only the size it is drawn at.
    public sealed class Image
    {
        // The frame-header markers: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
        static bool IsFrameHeader(int marker)
        {
            return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        }

        // The processes a PDF reader's DCT decoder takes: baseline (C0), extended sequential (C1) and
        // progressive (C2), all Huffman-coded. Lossless, hierarchical and arithmetic-coded frames are not.
        static bool IsDecodableFrame(int marker)
        {
            return marker >= 0xC0 && marker <= 0xC2;
        }

        readonly byte[] m_Data;

        Image(byte[] data, int width, int height, int components)
        {
            m_Data = data;
            Width = width;
            Height = height;
            Components = components;
            ScaledWidth = width;
            ScaledHeight = height;
            BorderColor = BaseColor.Black;
        }

        // Reads the frame header for the size and the colour components (1 gray, 3 RGB, 4 CMYK).
        // Bytes that are not a JPEG with 8-bit samples in one of those forms are refused with an
        // ArgumentException naming the fault.
        public static Image GetInstance(byte[] jpeg)
        {
            if (jpeg == null)
                throw new ArgumentNullException("jpeg");
            if (jpeg.Length < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
                throw new ArgumentException("The image is not a JPEG: it does not start with a start-of-image marker.", "jpeg");
            int position = 2;
            while (true)
            {
                if (position >= jpeg.Length || jpeg[position] != 0xFF)
                    throw Refused("no marker at byte " + position);
                while (position < jpeg.Length && jpeg[position] == 0xFF)
                    ++position;
                if (position >= jpeg.Length)
                    throw Refused("it ends inside a marker");
                int marker = jpeg[position++];
                // Markers without a segment.
                if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
                    continue;
                if (marker == 0xD9 || marker == 0xDA)
                    throw Refused("no frame header before the image data");
                if (position + 2 > jpeg.Length)
                    throw Refused("it ends inside a segment length");
                int length = (jpeg[position] << 8) | jpeg[position + 1];
                if (length < 2 || position + length > jpeg.Length)
                    throw Refused("a segment reaches past the end");
                if (IsFrameHeader(marker) && !IsDecodableFrame(marker))
                    throw Refused("its frame is of process 0x" + marker.ToString("X2") + " (only baseline, extended and progressive frames are embedded)");
                if (IsFrameHeader(marker))
                    return FromFrameHeader(jpeg, position, length);
                position += length;
            }
        }

        static Image FromFrameHeader(byte[] jpeg, int segment, int length)
        {
            if (length < 8)
                throw Refused("the frame header is too short");
            int precision = jpeg[segment + 2];
            int height = (jpeg[segment + 3] << 8) | jpeg[segment + 4];
            int width = (jpeg[segment + 5] << 8) | jpeg[segment + 6];
            int components = jpeg[segment + 7];
            if (precision != 8)
                throw Refused(precision + "-bit samples (only 8-bit samples are embedded)");
            if (width == 0 || height == 0)
                throw Refused("an empty frame size");
            if (components != 1 && components != 3 && components != 4)
                throw Refused(components + " colour components (1, 3 or 4 are embedded)");
            // Three bytes describe each component.
            if (length != 8 + 3 * components)
                throw Refused("the frame header is " + length + " bytes long, not the " + (8 + 3 * components) + " of " + components + " components");
            return new Image((byte[])jpeg.Clone(), width, height, components);
        }

        static ArgumentException Refused(string fault)
        {
            return new ArgumentException("The JPEG image is refused: " + fault + ".", "jpeg");
        }

        public float Width { get; private set; }
        public float Height { get; private set; }
        public float ScaledWidth { get; private set; }
        public float ScaledHeight { get; private set; }
        public int Components { get; private set; }

        // Sides drawn around the image (Rectangle.Top … Rectangle.Box), in BorderColor, BorderWidth
        // points wide inside the image's box; nothing is drawn at width 0.
        public int Border { get; set; }
        public BaseColor BorderColor { get; set; }
        public float BorderWidth { get; set; }

        // Scales both sides to the percentage of the plain size.
        public void ScalePercent(float percent)
        {
            ScaledWidth = Width * percent / 100f;
            ScaledHeight = Height * percent / 100f;
        }

        internal string ColorSpace
        {
            get { return Components == 1 ? "/DeviceGray" : Components == 3 ? "/DeviceRGB" : "/DeviceCMYK"; }
        }

        internal byte[] Data
        {
            get { return m_Data; }
        }
    }
}
