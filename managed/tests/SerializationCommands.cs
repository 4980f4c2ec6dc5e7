// Classes whose fields exist only for the serialization rules under test: most are never read.
#pragma warning disable 0169, 0414
using System;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // Classes whose command lists the serialization-command tests check field by field.
    public class NoSerializedFields : MonoBehaviour
    {
        static int s_Static = 1;
        const int kConstant = 2;
        private int m_Private;
        public readonly int m_ReadOnly = 3;
        [NonSerialized] public int m_NotSerialized;
    }

    public class VisibilityRules : MonoBehaviour
    {
        public int m_Public;
        private int m_Hidden;
        [SerializeField] private int m_Marked;
        [SerializeField] static int s_MarkedStatic;
        public Action m_Delegate;
        public Dictionary<int, int> m_Dictionary;
        public KeyValuePair<int, int> m_OtherGeneric;
        public List<KeyValuePair<int, int>> m_ListOfOtherGeneric;
        public VisibilityRules m_OwnScript;
    }

    [SerializePrivateVariables]
    public class AllPrivates : MonoBehaviour
    {
        private int m_One;
        private float m_Two;
    }

    public class BaseFields : MonoBehaviour
    {
        public int m_Base;
    }

    public class DerivedFields : BaseFields
    {
        public int m_Derived;
    }

    [Serializable]
    public class Plain
    {
        public int m_Value;
        public Plain m_Self;
    }

    [Serializable]
    public struct PlainStruct
    {
        public int m_A;
        public bool m_B;
    }

    [Serializable]
    public class WithCallbacks : ISerializationCallbackReceiver
    {
        public int m_Inner;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { }
    }

    public class CallbackScript : MonoBehaviour, ISerializationCallbackReceiver
    {
        public WithCallbacks m_Nested;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { }
    }

    public class DerivedCallbackScript : CallbackScript
    {
        public int m_More;
    }

    public interface ISerializedShape
    {
    }

    public class NotSerializable
    {
        public int m_X;
    }

    public enum SmallEnum
    {
        A,
        B
    }

    public enum LargeEnum : long
    {
        A,
        B
    }

    [Serializable]
    public unsafe struct SerializableFixedBuffer
    {
        public fixed int m_Buffer[4];
    }

    public class FieldKinds : MonoBehaviour
    {
        public int[] m_IntArray;
        public List<int> m_IntList;
        public List<Plain> m_PlainList;
        public PlainStruct m_Struct;
        public Plain m_Plain;
        public MonoBehaviour m_Object;
        public bool m_Flag;
        public char m_Letter;
        public SmallEnum m_Small;
        public LargeEnum m_Large;
        public SerializableFixedBuffer m_Fixed;
        [SerializeReference] public NotSerializable m_AnyReference;
        [SerializeReference] public ISerializedShape[] m_Shapes;
        [SerializeReference] public NotSerializable[] m_NotAccepted;
        [SerializeReference] public int m_ReferenceOnInt;
        public NotSerializable m_NotSerializable;
        public System.Text.StringBuilder m_CoreLibrary;
    }

    // A chain of nested classes deeper than the depth limit, with a struct and a private class
    // field at the limit.
    [Serializable] public class Level8 { public PlainStruct m_Struct; public Plain m_Class; public int[] m_Array; private Plain m_Private; }
    [Serializable] public class Level7 { public Level8 m_Next; }
    [Serializable] public class Level6 { public Level7 m_Next; }
    [Serializable] public class Level5 { public Level6 m_Next; }
    [Serializable] public class Level4 { public Level5 m_Next; }
    [Serializable] public class Level3 { public Level4 m_Next; }
    [Serializable] public class Level2 { public Level3 m_Next; }
    [Serializable] public class Level1 { public Level2 m_Next; }

    public class DeepScript : MonoBehaviour
    {
        public Level1 m_Next;
    }
}

namespace ScriptingTests
{
    // The field kinds whose type-tree nodes the type-tree tests compare.
    public class TreeFields : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int m_Int;
        public bool m_Bool;
        public char m_Char;
        public ushort m_UShort;
        public string m_Text;
        public int[] m_IntArray;
        public List<int> m_IntList;
        public byte[] m_Bytes;
        public Plain m_Plain;
        public List<Plain> m_Plains;
        public PlainStruct m_Struct;
        public MonoBehaviour m_Object;
        public SerializableFixedBuffer m_Fixed;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { }
    }
}

namespace ScriptingTests
{
    // Arrays and lists whose contents the array view reads: a list's count is its size, not the
    // length of its items array.
    [Serializable]
    public class ArrayHolder
    {
        public int[] m_Array = new int[5];
        public List<int> m_List = new List<int>(8) { 1, 2, 3 };
        public List<int> m_NullList;
        public int[] m_NullArray;
    }
}

namespace ScriptingTests
{
    // A cycle of two classes: at the depth limit the private field comes first, and the depth
    // rule refuses it before the visibility rules would.
    [Serializable] public class CycleA { public CycleB m_Next; }
    [Serializable] public class CycleB { private CycleA m_Hidden; public CycleA m_Next; }

    public class CycleScript : MonoBehaviour
    {
        public CycleA m_A;
    }
}
