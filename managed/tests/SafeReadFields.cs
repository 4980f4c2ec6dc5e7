using System;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // The stored layout the tolerant-reading tests write: an older form of SafeReadCurrent.
    public class SafeReadOlder : MonoBehaviour
    {
        public int m_Flag = 1;
        public byte m_Byte = 1;
        public float m_FloatFlag = 1.0000001f;
        public int m_Text = 5;
        public SafeReadStoredInts m_Ten = new SafeReadStoredInts { m_Values = new[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } };
        public SafeReadStoredInts m_Three = new SafeReadStoredInts { m_Values = new[] { 11, 12, 13 } };
        public float m_OldScale = 2.5f;
        public short m_Count = 7;
        public Vector3 m_Position = new Vector3(1, 2, 3);
        public string[] m_Names = { "a", "b" };
        public int[] m_Empty = { };
    }

    [Serializable]
    public class SafeReadStoredInts
    {
        public int[] m_Values;
    }

    [Serializable]
    public unsafe struct SafeReadFixed8
    {
        public fixed int m_Values[8];
    }

    [Serializable]
    public class SafeReadInner
    {
        public int m_Value = 17;
    }

    public class SafeReadCurrent : MonoBehaviour
    {
        public bool m_Flag;
        public bool m_Byte;
        public bool m_FloatFlag;
        public string m_Text = "ctor";
        public SafeReadFixed8 m_Ten;
        public SafeReadFixed8 m_Three;
        public float m_Scale = 1;
        public long m_Count;
        public Vector3 m_Position;
        public List<string> m_Names;
        public int[] m_Empty = { 1, 2, 3, 4, 5 };
        public int m_Missing = 42;
        public List<int> m_NullList;
        public int[] m_NullArray;
        public SafeReadInner m_Inner;
    }
}
