using System;
using System.Diagnostics;
using System.IO;
using System.Text;

namespace VuzadPdf.Tests
{
    // Usage: VuzadPdfWriterTests.exe SCRIPTS_DIR [FILTER]. The tools the tests call: cjpeg (JPEG
    // fixtures from pictures the tests draw), qpdf (structure check) and pdftoppm (rendering).
    static class TestProgram
    {
        static string s_Root;

        static int Main(string[] arguments)
        {
            return VuzadTesting.TestRunner.Run(arguments, Prepare, Stop);
        }

        static void Prepare()
        {
            s_Root = Path.Combine(Path.GetTempPath(), "vuzad-pdf-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(s_Root);
        }

        static void Stop()
        {
            if (s_Root != null && Directory.Exists(s_Root))
                Directory.Delete(s_Root, true);
        }

        public static string PathFor(string name)
        {
            return Path.Combine(s_Root, name);
        }

        // Runs the tool; answers its exit code and its output and error text together.
        public static int Run(string program, string arguments, out string output)
        {
            var start = new ProcessStartInfo(program, arguments) {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            using (Process process = Process.Start(start))
            {
                var error = process.StandardError.ReadToEndAsync();
                output = process.StandardOutput.ReadToEnd();
                if (!process.WaitForExit(60000))
                {
                    process.Kill();
                    throw new TimeoutException(program + " did not finish");
                }
                output += error.Result;
                return process.ExitCode;
            }
        }
    }

    // An RGB picture; row 0 is the top.
    sealed class Picture
    {
        public Picture(int width, int height)
        {
            Width = width;
            Height = height;
            Pixels = new byte[width * height * 3];
        }

        public readonly int Width;
        public readonly int Height;
        public readonly byte[] Pixels;

        public void Fill(int x0, int y0, int width, int height, int[] rgb)
        {
            for (int y = y0; y < y0 + height; ++y)
                for (int x = x0; x < x0 + width; ++x)
                    for (int c = 0; c < 3; ++c)
                        Pixels[(y * Width + x) * 3 + c] = (byte)rgb[c];
        }

        public int[] At(int x, int y)
        {
            int i = (y * Width + x) * 3;
            return new[] {(int)Pixels[i], Pixels[i + 1], Pixels[i + 2]};
        }

        public void WritePpm(string path)
        {
            using (var file = File.Create(path))
            {
                byte[] header = Encoding.ASCII.GetBytes(string.Format("P6\n{0} {1}\n255\n", Width, Height));
                file.Write(header, 0, header.Length);
                file.Write(Pixels, 0, Pixels.Length);
            }
        }

        // Reads a binary PPM as pdftoppm writes it (one blank between the header's fields).
        public static Picture ReadPpm(string path)
        {
            byte[] bytes = File.ReadAllBytes(path);
            int position = 0;
            Func<string> field = () => {
                while (char.IsWhiteSpace((char)bytes[position]))
                    ++position;
                int start = position;
                while (!char.IsWhiteSpace((char)bytes[position]))
                    ++position;
                return Encoding.ASCII.GetString(bytes, start, position - start);
            };
            if (field() != "P6")
                throw new InvalidDataException(path + " is not a binary PPM");
            var picture = new Picture(int.Parse(field()), int.Parse(field()));
            field();
            Array.Copy(bytes, position + 1, picture.Pixels, 0, picture.Pixels.Length);
            return picture;
        }
    }
}
