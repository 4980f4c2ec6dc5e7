using System.IO;
using System.Text;

namespace PictureBook
{
    // Reads a file that a user or an earlier run left behind (a book, the export backup, a
    // picture), whole and only when it is a regular file of a bounded size: a FIFO in its place
    // would block the open for ever and a link to a device would read without end. Neither is
    // opened; the failure is an IOException, as for a missing file.
    public static class OutsideFile
    {
        public const long MaxBytes = 256L << 20;

        public static byte[] ReadAllBytes(string path)
        {
            byte[] bytes = null;
            ReadAllBytes(path, ref bytes);
            return bytes;
        }

        // The same into the buffer's start, a buffer too short (or none) replaced by one of the
        // file's length; the count of the file's bytes.
        public static int ReadAllBytes(string path, ref byte[] buffer)
        {
            // A FIFO reports the attributes of an empty file and a link those of the link: an
            // empty file holds nothing to read, so both are refused before any open.
            FileInfo info = new FileInfo(path);
            if (!info.Exists)
                throw new FileNotFoundException("Could not find file \"" + path + "\"", path);
            if ((info.Attributes & (FileAttributes.Directory | FileAttributes.ReparsePoint | FileAttributes.Device)) != 0 || info.Length == 0)
                throw new IOException("\"" + path + "\" is not a regular file with content");
            if (info.Length > MaxBytes)
                throw new IOException("\"" + path + "\" is larger than " + MaxBytes + " bytes");
            using (FileStream stream = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.Read))
            {
                // A file changed meanwhile into anything but a regular file cannot seek.
                if (!stream.CanSeek || stream.Length > MaxBytes)
                    throw new IOException("\"" + path + "\" is not a regular file of at most " + MaxBytes + " bytes");
                int length = (int)stream.Length;
                if (buffer == null || buffer.Length < length)
                    buffer = new byte[length];
                int done = 0;
                while (done < length)
                {
                    int got = stream.Read(buffer, done, length - done);
                    if (got <= 0)
                        throw new IOException("\"" + path + "\" ended before its size");
                    done += got;
                }
                return length;
            }
        }

        // The text as File.ReadAllText reads it: UTF-8 unless a byte-order mark says otherwise.
        // Bytes that begin with an ASCII character other than NUL carry no byte-order mark, and
        // bytes that end with one end on a whole character: the reader's decoding of them, piece
        // by piece, is then one decoding of all of them, done here at once (a book's megabytes
        // without the reader's buffers). Anything else goes through the reader, which drops an
        // unfinished last character where one decoding would replace it.
        public static string ReadAllText(string path)
        {
            byte[] bytes = ReadAllBytes(path);
            return TextOf(bytes, bytes.Length);
        }

        // The text of a file's bytes (at least one), as ReadAllText reads it: the first count
        // bytes of the buffer.
        public static string TextOf(byte[] bytes, int count)
        {
            if (bytes[0] != 0 && bytes[0] < 0x80 && bytes[count - 1] < 0x80)
                return Encoding.UTF8.GetString(bytes, 0, count);
            using (StreamReader reader = new StreamReader(new MemoryStream(bytes, 0, count), Encoding.UTF8, true))
                return reader.ReadToEnd();
        }
    }
}
