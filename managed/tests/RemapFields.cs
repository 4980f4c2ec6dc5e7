using System;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // Classes the reference-remapping tests visit.
    [Serializable]
    public class RemapInner
    {
        public int m_Value = 11;
        public GameObject m_Target;
    }

    [Serializable]
    public class RemapHeld
    {
        public GameObject m_Target;
        [SerializeReference] public RemapLink m_Next;
    }

    [Serializable]
    public class RemapLink
    {
        public GameObject m_Target;
        [SerializeReference] public RemapHeld m_Back;
    }

    public class RemapFilled : MonoBehaviour
    {
        public int[] m_Array;
        public List<int> m_List;
        public RemapInner m_Inner;
        public AnimationCurve m_Curve;
        public GameObject[] m_Targets;
    }

    public class RemapReferences : MonoBehaviour
    {
        public GameObject m_GameObject;
        public Transform m_Transform;
        public RemapInner m_Inner = new RemapInner();
        [SerializeReference] public RemapHeld m_First;
        [SerializeReference] public RemapHeld m_Second;
    }

    [Serializable]
    public struct RemapPoint
    {
        public int m_Value;
        public GameObject m_Target;
    }

    public class RemapArrays : MonoBehaviour
    {
        public GameObject[] m_Targets;
        public RemapInner[] m_Inners;
        public RemapPoint[] m_Points;

        public void Fill(GameObject first, GameObject second)
        {
            m_Targets = new GameObject[] { first, null, second };
            m_Inners = new RemapInner[] { null, new RemapInner { m_Target = first } };
            m_Points = new RemapPoint[] { new RemapPoint { m_Value = 3, m_Target = second } };
        }
    }

    public class RemapCallbacks : MonoBehaviour, ISerializationCallbackReceiver
    {
        public string m_Log = "";

        public void OnBeforeSerialize() { m_Log += "before,"; }
        public void OnAfterDeserialize() { m_Log += "after,"; }
    }

    public class RemapClone : MonoBehaviour
    {
        public int m_Value;
        public string m_Name;
        public GameObject m_Self;
        public Transform m_OwnTransform;
        public GameObject m_Outside;
        [SerializeReference] public RemapHeld m_Held;
        [SerializeReference] public RemapHeld m_SameHeld;

        public void Fill(int value, GameObject self, Transform own, GameObject outside)
        {
            m_Value = value;
            m_Name = "copied";
            m_Self = self;
            m_OwnTransform = own;
            m_Outside = outside;
            m_Held = new RemapHeld { m_Target = self };
            m_SameHeld = m_Held;
        }
    }
}
