using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // One key of a curve, 28 bytes as the engine stores it.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        float m_Time;
        float m_Value;
        float m_InTangent;
        float m_OutTangent;
        int m_WeightedMode;
        float m_InWeight;
        float m_OutWeight;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0.0f;
            m_OutTangent = 0.0f;
            m_WeightedMode = 0;
            m_InWeight = 1.0f / 3.0f;
            m_OutWeight = 1.0f / 3.0f;
        }

        public Keyframe(float time, float value, float inTangent, float outTangent)
            : this(time, value)
        {
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    }

    // A handle to a native keyframed curve, which lives until the finalizer destroys it.
    [StructLayout(LayoutKind.Sequential)]
    public partial class AnimationCurve : IEquatable<AnimationCurve>
    {
        internal IntPtr m_Ptr;

        public AnimationCurve(params Keyframe[] keys)
        {
            m_Ptr = Internal_Create(keys);
        }

        public AnimationCurve()
        {
            m_Ptr = Internal_Create(null);
        }

        ~AnimationCurve()
        {
            Internal_Destroy(m_Ptr);
        }

        public Keyframe this[int index] { get { return GetKey(index); } }

        public Keyframe GetKey(int index)
        {
            Keyframe key = new Keyframe();
            GetKey_Injected(index, ref key);
            return key;
        }

        public bool Equals(AnimationCurve other)
        {
            if (ReferenceEquals(other, null))
                return false;
            if (ReferenceEquals(this, other))
                return true;
            if (m_Ptr.Equals(other.m_Ptr))
                return true;
            return Internal_Equals(other.m_Ptr);
        }

        public override bool Equals(object obj)
        {
            if (ReferenceEquals(obj, null))
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            return Equals((AnimationCurve)obj);
        }

        public override int GetHashCode() { return m_Ptr.GetHashCode(); }
    }
}
