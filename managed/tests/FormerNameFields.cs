using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.Serialization;

namespace ScriptingTests
{
    // The stored layout before the renames of FormerNameCurrent.
    public class FormerNameOlder : MonoBehaviour
    {
        public int m_Count = 7;
        public short m_Small = 9;
        public string m_Title = "old";
        public float m_Second = 2.5f;
        public int m_BothOld = 1;
        public int m_Both = 2;
        public FormerNameInnerOlder m_Inner = new FormerNameInnerOlder { m_Value = 5 };
        public FormerNameInnerOlder[] m_Inners = { new FormerNameInnerOlder { m_Value = 6 }, new FormerNameInnerOlder { m_Value = 8 } };
        public int[] m_Values = { 1, 2, 3 };
    }

    [Serializable]
    public class FormerNameInnerOlder
    {
        public int m_Value;
    }

    [Serializable]
    public class FormerNameInner
    {
        [FormerlySerializedAs("m_Value")]
        public int m_Amount;
    }

    // Every field was renamed since FormerNameOlder was stored.
    public class FormerNameCurrent : MonoBehaviour
    {
        [FormerlySerializedAs("m_Count")]
        public int m_Total;
        // Stored as a short: read through the conversion, as under the current name.
        [FormerlySerializedAs("m_Small")]
        public int m_Widened;
        [FormerlySerializedAs("m_Title")]
        public string m_Caption;
        [FormerlySerializedAs("m_First")]
        [FormerlySerializedAs("m_Second")]
        public float m_Ratio;
        // Both names are stored (the former one first): the current one is read.
        [FormerlySerializedAs("m_BothOld")]
        public int m_Both;
        [FormerlySerializedAs("m_Gone")]
        public int m_Kept = 42;
        [FormerlySerializedAs("m_Inner")]
        public FormerNameInner m_Nested;
        [FormerlySerializedAs("m_Inners")]
        public List<FormerNameInner> m_NestedList;
        [FormerlySerializedAs("m_Values")]
        public int[] m_Items;
    }
}
