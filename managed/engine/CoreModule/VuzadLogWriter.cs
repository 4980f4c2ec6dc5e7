using System;
using System.IO;
using System.Text;

namespace VuzadEngine
{
    // The class library's console output, written to the engine log as it comes (no line break is
    // added: a written line arrives as its text and then the line terminator).
    public sealed partial class VuzadLogWriter : TextWriter
    {
        public static void Init() { Console.SetOut(new VuzadLogWriter()); }

        public static void WriteStringToVuzadLog(string s)
        {
            if (s != null)
                WriteStringToVuzadLogImpl(s);
        }

        public override Encoding Encoding { get { return Encoding.UTF8; } }

        public override void Write(char value) { WriteStringToVuzadLogImpl(value.ToString()); }
        public override void Write(string s) { WriteStringToVuzadLog(s); }
        public override void Write(char[] buffer, int index, int count) { WriteStringToVuzadLogImpl(new string(buffer, index, count)); }
    }
}
