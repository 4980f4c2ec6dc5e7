using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // The hierarchy node of a game object; enumerating it gives its children in order.
    public partial class Transform : Component, IEnumerable
    {
        // The pose accessors sit on the scripts' per-frame path: inlined into their callers.
        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 ret = default(Vector3);
                get_position_Injected(ref ret);
                return ret;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { set_position_Injected(ref value); }
        }

        public Vector3 localPosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 ret = default(Vector3);
                get_localPosition_Injected(ref ret);
                return ret;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { set_localPosition_Injected(ref value); }
        }

        public Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Quaternion ret = default(Quaternion);
                get_rotation_Injected(ref ret);
                return ret;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { set_rotation_Injected(ref value); }
        }

        // The world rotation applied to the forward axis (0, 0, 1).
        public Vector3 forward
        {
            get { return rotation * Vector3.forward; }
        }

        public Quaternion localRotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Quaternion ret = default(Quaternion);
                get_localRotation_Injected(ref ret);
                return ret;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { set_localRotation_Injected(ref value); }
        }

        public Vector3 localScale
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 ret = default(Vector3);
                get_localScale_Injected(ref ret);
                return ret;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { set_localScale_Injected(ref value); }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get
            {
                Matrix4x4 ret = default(Matrix4x4);
                get_worldToLocalMatrix_Injected(ref ret);
                return ret;
            }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get
            {
                Matrix4x4 ret = default(Matrix4x4);
                get_localToWorldMatrix_Injected(ref ret);
                return ret;
            }
        }

        public Transform parent
        {
            get { return GetParent(); }
            set { SetParent(value, true); }
        }

        public void SetParent(Transform p)
        {
            SetParent(p, true);
        }

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 ret = default(Vector3);
            TransformDirection_Injected(ref direction, ref ret);
            return ret;
        }

        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 ret = default(Vector3);
            TransformPoint_Injected(ref position, ref ret);
            return ret;
        }

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 ret = default(Vector3);
            InverseTransformPoint_Injected(ref position, ref ret);
            return ret;
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            Internal_LookAt_Injected(ref worldPosition, ref worldUp);
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target != null)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Transform target)
        {
            LookAt(target, new Vector3(0.0f, 1.0f, 0.0f));
        }

        // The descendant at the "/"-separated path of child names; null when none matches.
        public Transform Find(string n)
        {
            return FindRelativeTransformWithPath(this, n, false);
        }

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform outer;
            int currentIndex = -1;

            internal Enumerator(Transform outer)
            {
                this.outer = outer;
            }

            public object Current
            {
                get { return outer.GetChild(currentIndex); }
            }

            public bool MoveNext()
            {
                return ++currentIndex < outer.childCount;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }
    }
}
