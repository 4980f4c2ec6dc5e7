using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Small classes whose binary forms the binary-field tests compare byte by byte.
    public class BinaryBoolInt : MonoBehaviour
    {
        public bool m_Flag = true;
        public int m_Value = 0x01020304;
    }

    public class BinaryByteArray : MonoBehaviour
    {
        public byte[] m_Bytes = { 7, 8, 9 };
    }

    public class BinaryString : MonoBehaviour
    {
        public string m_Text = "h\u00e9ll";
    }

    public class BinaryNulls : MonoBehaviour
    {
        public string m_Text;
        public int[] m_Array;
        public List<int> m_List;
    }

    public class BinaryFixedBuffer : MonoBehaviour
    {
        public SerializableFixedBuffer m_Fixed;
        public int m_After = 99;
    }

    public class BinaryInts : MonoBehaviour
    {
        public int[] m_Ints = { 1, 2, 3 };
        public List<int> m_IntList = new List<int>(8) { 4, 5, 6 };
        public short m_Short = -2;
        public long m_Long = 0x0102030405060708;
    }

    [Serializable]
    public class BinaryInner
    {
        public int m_Value = 5;
        public string m_Name = "inner";
    }

    [Serializable]
    public struct BinaryPoint
    {
        public int m_X;
        public float m_Y;
    }

    [Serializable]
    public class BinaryShape : ISerializedShape
    {
        public int m_Sides;
    }

    // Every generic command kind, for round trips.
    public class BinaryAllKinds : MonoBehaviour
    {
        public bool m_Flag = true;
        public sbyte m_SByte = -3;
        public ushort m_UShort = 65000;
        public char m_Char = 'Z';
        public uint m_UInt = 0xfedcba98;
        public ulong m_ULong = 0x1122334455667788;
        public double m_Double = 2.5;
        public float m_Single = -1.25f;
        public SmallEnum m_Enum = SmallEnum.B;
        public string m_Text = "text";
        public string[] m_Texts = { "a", null, "\u00fc\u00fc" };
        public int[] m_Ints = { 10, 20 };
        public List<int> m_IntList = new List<int> { 1, 2, 3, 4 };
        public BinaryInner m_Inner = new BinaryInner();
        public BinaryInner m_NullInner;
        public BinaryPoint m_Point = new BinaryPoint { m_X = 3, m_Y = 4.5f };
        public List<BinaryInner> m_Inners = new List<BinaryInner> { new BinaryInner(), null };
        public BinaryPoint[] m_Points = { new BinaryPoint { m_X = 1, m_Y = 2 }, new BinaryPoint { m_X = 3, m_Y = 4 } };
        public SerializableFixedBuffer m_Fixed;
        public MonoBehaviour m_Object;
        public MonoBehaviour[] m_Objects = new MonoBehaviour[2];
    }

    public class BinaryReferences : MonoBehaviour
    {
        [SerializeReference] public ISerializedShape m_First;
        [SerializeReference] public ISerializedShape m_Second;
        [SerializeReference] public ISerializedShape m_Null;
        [SerializeReference] public ISerializedShape[] m_Shapes;
        [SerializeReference] public ISerializedShape[] m_Empty = new ISerializedShape[0];
    }

    public class TreeReferences : MonoBehaviour
    {
        [SerializeReference] public ISerializedShape m_Shape;
        [SerializeReference] public ISerializedShape[] m_Shapes;
    }

    public class BinaryMath : MonoBehaviour
    {
        public Matrix4x4 m_Matrix = new Matrix4x4 { m01 = 1.0f };
        public Vector3[] m_Points = { new Vector3(1, 2, 3), new Vector3(4, 5, 6) };
    }

    public class BinaryEngineClasses : MonoBehaviour
    {
        public AnimationCurve m_Curve;
        public RectOffset m_Offset = new RectOffset(1, 2, 3, 4);
        public RectOffset[] m_Offsets = { new RectOffset(5, 6, 7, 8), null };
        public Gradient m_Gradient = new Gradient();
    }

    // One field of each math struct and engine class row, for their type-tree nodes.
    public class TreeRows : MonoBehaviour
    {
        public Vector3 m_Vector3;
        public Vector3Int m_Vector3Int;
        public Vector2 m_Vector2;
        public Vector2Int m_Vector2Int;
        public Quaternion m_Quaternion;
        public Color m_Color;
        public Bounds m_Bounds;
        public BoundsInt m_BoundsInt;
        public Vector4 m_Vector4;
        public Rect m_Rect;
        public RectInt m_RectInt;
        public Matrix4x4 m_Matrix;
        public Color32 m_Color32;
        public LayerMask m_Mask;
        public PropertyName m_Property;
        public VuzadEngine.Rendering.SphericalHarmonicsL2 m_Harmonics;
        public AnimationCurve m_Curve;
        public Gradient m_Gradient;
        public RectOffset m_Offset;
        public Vector2[] m_Points;
    }

    // A style class for the style row: its native style is handed in by the test, so it needs no
    // internal calls; the after-read hook counts its calls.
    [StructLayout(LayoutKind.Sequential)]
    public class BinaryStyle
    {
        internal IntPtr m_Ptr;
        public static IntPtr s_NextNative;
        public static int s_AfterDeserializeCalls;

        public BinaryStyle()
        {
            m_Ptr = s_NextNative;
        }

        void InternalOnAfterDeserialize()
        {
            ++s_AfterDeserializeCalls;
        }

        public static void Prepare(IntPtr native)
        {
            s_NextNative = native;
            s_AfterDeserializeCalls = 0;
        }

        public static int AfterDeserializeCalls() { return s_AfterDeserializeCalls; }
    }

    public class BinaryStyles : MonoBehaviour
    {
        public BinaryStyle m_Style;
        public int m_After = 7;
    }

    // A class that stores nothing: its elements take no stream bytes.
    [Serializable]
    public class BinaryNothing
    {
    }

    // One stored count of each kind the binary reader takes, each followed by a value that shows
    // whether reading went on after it.
    public class BinaryNothings : MonoBehaviour
    {
        public BinaryNothing[] m_Items;
        public int m_After = 77;
    }

    public class BinaryTexts : MonoBehaviour
    {
        public string[] m_Items;
        public int m_After = 77;
    }

    public class BinaryInners : MonoBehaviour
    {
        public BinaryInner[] m_Items;
        public int m_After = 77;
    }

    public class BinaryCurves : MonoBehaviour
    {
        public AnimationCurve[] m_Items;
        public int m_After = 77;
    }

    public class BinaryObjects : MonoBehaviour
    {
        public MonoBehaviour[] m_Items;
        public int m_After = 77;
    }

    public class BinaryShapes : MonoBehaviour
    {
        [SerializeReference] public ISerializedShape[] m_Items;
        public int m_After = 77;
    }

    public class BinaryEngineObjects : MonoBehaviour
    {
        public Transform m_Transform;
        public GameObject m_GameObject;
        public Transform[] m_Transforms;
    }

    // Counts the callbacks a transfer runs; a struct's callback must see its own storage.
    [Serializable]
    public struct CountingPoint : ISerializationCallbackReceiver
    {
        public int m_Value;
        public int m_Seen;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { m_Seen = m_Value + 1; }
    }

    public class BinaryCallbacks : MonoBehaviour, ISerializationCallbackReceiver
    {
        [NonSerialized] public int m_Before;
        [NonSerialized] public int m_After;
        public CountingPoint m_Point;
        public void OnBeforeSerialize() { ++m_Before; }
        public void OnAfterDeserialize() { ++m_After; }
    }

    // Forces collections from its callbacks, between the commands of its owner.
    [Serializable]
    public class Collector : ISerializationCallbackReceiver
    {
        public int m_Tag;
        public void OnBeforeSerialize() { GC.Collect(0); }
        public void OnAfterDeserialize() { GC.Collect(0); GC.Collect(); }

        // Fills the nursery with garbage, so that memory left by lost objects is reused.
        public static void Churn()
        {
            for (int round = 0; round < 4; ++round)
            {
                for (int i = 0; i < 20000; ++i)
                    s_Sink = new int[8];
                GC.Collect(0);
            }
        }

        // Keeps the allocations from being optimised away.
#pragma warning disable 0414
        static object s_Sink;
#pragma warning restore 0414
    }

    public unsafe struct LargeBlock
    {
        public fixed byte m_Bytes[16000];
    }

    // Large enough to be allocated old: what is stored into it survives nursery collections only
    // through write barriers.
    public class BinaryUnderCollection : MonoBehaviour
    {
        [NonSerialized] public LargeBlock m_Large;
        public string m_Text = "first";
        public Collector m_C1 = new Collector();
        public int[] m_Ints = { 1, 2, 3, 4, 5 };
        public Collector m_C2 = new Collector();
        public List<string> m_Names = new List<string> { "x", "yy", "zzz" };
        public Collector m_C3 = new Collector();
        public List<BinaryInner> m_Inners = new List<BinaryInner> { new BinaryInner(), new BinaryInner() };
        public Collector m_C4 = new Collector();
        public BinaryInner m_Inner = new BinaryInner();
        [SerializeReference] public ISerializedShape[] m_Shapes = { null, null };
        public Collector m_C5 = new Collector();
    }
}
