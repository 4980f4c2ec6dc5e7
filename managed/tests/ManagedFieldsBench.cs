using System;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace ScriptingTests
{
    // A class of 50 serialized fields of the common kinds, for the managed-field benchmark.
    [Serializable]
    public class FiftyFields
    {
        public int m_Int0 = 0;
        public int m_Int1 = 1;
        public int m_Int2 = 2;
        public int m_Int3 = 3;
        public int m_Int4 = 4;
        public int m_Int5 = 5;
        public int m_Int6 = 6;
        public int m_Int7 = 7;
        public int m_Int8 = 8;
        public int m_Int9 = 9;
        public int m_Int10 = 10;
        public int m_Int11 = 11;
        public int m_Int12 = 12;
        public int m_Int13 = 13;
        public int m_Int14 = 14;
        public int m_Int15 = 15;
        public int m_Int16 = 16;
        public int m_Int17 = 17;
        public int m_Int18 = 18;
        public int m_Int19 = 19;
        public float m_Float0 = 0.5f;
        public float m_Float1 = 1.5f;
        public float m_Float2 = 2.5f;
        public float m_Float3 = 3.5f;
        public float m_Float4 = 4.5f;
        public float m_Float5 = 5.5f;
        public float m_Float6 = 6.5f;
        public float m_Float7 = 7.5f;
        public float m_Float8 = 8.5f;
        public float m_Float9 = 9.5f;
        public bool m_Bool0 = true;
        public bool m_Bool1 = false;
        public bool m_Bool2 = true;
        public bool m_Bool3 = false;
        public bool m_Bool4 = true;
        public string m_Text0 = "field text 0";
        public string m_Text1 = "field text 1";
        public string m_Text2 = "field text 2";
        public string m_Text3 = "field text 3";
        public string m_Text4 = "field text 4";
        public double m_Double0 = 0.25;
        public double m_Double1 = 1.25;
        public double m_Double2 = 2.25;
        public double m_Double3 = 3.25;
        public double m_Double4 = 4.25;
        public long m_Long0 = 0L << 40;
        public long m_Long1 = 1L << 40;
        public long m_Long2 = 2L << 40;
        public int[] m_Ints0 = { 1, 2, 3, 4, 5, 6, 7, 8 };
        public int[] m_Ints1 = { 1, 2, 3, 4, 5, 6, 7, 8 };
    }

    // The peer of the managed-field benchmark: the runtime's own binary formatter over the same
    // objects.
    public static class FieldsBenchmark
    {
        public static FiftyFields[] Make(int count)
        {
            FiftyFields[] objects = new FiftyFields[count];
            for (int i = 0; i < count; ++i)
                objects[i] = new FiftyFields();
            return objects;
        }

        public static byte[] FormatterWrite(FiftyFields[] objects)
        {
            MemoryStream stream = new MemoryStream();
            new BinaryFormatter().Serialize(stream, objects);
            return stream.ToArray();
        }

        public static int FormatterRead(byte[] bytes)
        {
            FiftyFields[] objects = (FiftyFields[])new BinaryFormatter().Deserialize(new MemoryStream(bytes));
            return objects.Length;
        }
    }
}
