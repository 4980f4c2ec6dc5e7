using System;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;

namespace BuilderFixture
{
    // The engine calls the fixture's scripts receive, in order.
    public static class Journal
    {
        static List<string> s_Entries = new List<string>();

        public static void Add(string entry)
        {
            s_Entries.Add(entry);
        }

        // The entries so far, joined by ",", and a fresh journal.
        public static string Take()
        {
            string text = string.Join(",", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    public enum Mood
    {
        Calm,
        Busy,
        Sleepy
    }

    [Serializable]
    public class Leaf
    {
        public int m_Count = 1;
        public string m_Label = "leaf";
    }

    [Serializable]
    public struct Spot
    {
        public int m_X;
        public float m_Y;
    }

    // A scriptable object among a scene's assets.
    public class Seeds : ScriptableObject
    {
        public int m_Count = 5;
        public string m_Kind = "none";
    }

    // The journal entries of a script: its name and the call.
    public class JournalScript : MonoBehaviour
    {
        void Awake() { Journal.Add(GetType().Name + ".Awake"); }
        void OnEnable() { Journal.Add(GetType().Name + ".OnEnable"); }
        void Start() { Journal.Add(GetType().Name + ".Start"); }
        void Update() { Journal.Add(GetType().Name + ".Update"); }
    }

    // A field of every kind the builder authors; the loading test reads the object references
    // natively.
    public class Gardener : JournalScript
    {
        public bool m_Flag;
        public sbyte m_SByte;
        public byte m_Byte;
        public short m_Short;
        public ushort m_UShort;
        public int m_Int;
        public uint m_UInt;
        public long m_Long;
        public ulong m_ULong;
        public float m_Float;
        public double m_Double;
        public string m_Text = "default";
        public Mood m_Mood;
        public int[] m_Ints;
        public List<string> m_Names = new List<string>();
        public Leaf m_Leaf = new Leaf();
        public List<Leaf> m_Leaves = new List<Leaf>();
        public Spot m_Spot;
        public Vector3 m_Position;
        public Color m_Tint;
        public Quaternion m_Turn;
        [SerializeField] int m_Private = 3;
        public int m_Untouched = 41;
        public Transform m_Target;
        public Watcher m_Watcher;
        public Seeds m_Seeds;
        public GameObject m_Hidden;

        static string F(double value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // Every field's value, for the loading test to compare.
        public string Describe()
        {
            var parts = new List<string>();
            parts.Add(m_Flag + " " + m_SByte + " " + m_Byte + " " + m_Short + " " + m_UShort + " " + m_Int + " " + m_UInt + " " + m_Long + " " + m_ULong);
            parts.Add(F(m_Float) + " " + F(m_Double) + " " + m_Text + " " + m_Mood);
            parts.Add("ints " + (m_Ints == null ? "null" : string.Join(" ", Array.ConvertAll(m_Ints, i => i.ToString()))));
            parts.Add("names " + string.Join(" ", m_Names.ToArray()));
            parts.Add("leaf " + m_Leaf.m_Count + " " + m_Leaf.m_Label);
            var leaves = new List<string>();
            foreach (Leaf leaf in m_Leaves)
                leaves.Add(leaf.m_Count + ":" + leaf.m_Label);
            parts.Add("leaves " + string.Join(" ", leaves.ToArray()));
            parts.Add("spot " + m_Spot.m_X + " " + F(m_Spot.m_Y));
            parts.Add("position " + F(m_Position.x) + " " + F(m_Position.y) + " " + F(m_Position.z));
            parts.Add("tint " + F(m_Tint.r) + " " + F(m_Tint.g) + " " + F(m_Tint.b) + " " + F(m_Tint.a));
            parts.Add("turn " + F(m_Turn.x) + " " + F(m_Turn.y) + " " + F(m_Turn.z) + " " + F(m_Turn.w));
            parts.Add("private " + m_Private + " untouched " + m_Untouched);
            parts.Add("seeds " + ((object)m_Seeds == null ? "null" : m_Seeds.m_Count + " " + m_Seeds.m_Kind));
            return string.Join("; ", parts.ToArray());
        }
    }

    [DefaultExecutionOrder(-5)]
    public class Watcher : JournalScript
    {
    }

    // Authored disabled.
    [DefaultExecutionOrder(10)]
    public class Sleeper : JournalScript
    {
    }

    // On an inactive game object.
    public class Hidden : JournalScript
    {
    }

    // Abstract: no script asset is made for it.
    public abstract class Tool : MonoBehaviour
    {
    }
}
