using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // The space a translation or rotation is given in.
    public enum Space
    {
        World = 0,
        Self = 1,
    }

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

        // In degrees, each component in [0, 360).
        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.Euler(value); }
        }

        public Vector3 localEulerAngles
        {
            get { return localRotation.eulerAngles; }
            set { localRotation = Quaternion.Euler(value); }
        }

        // The world rotation applied to the up axis (0, 1, 0).
        public Vector3 up
        {
            get { return rotation * Vector3.up; }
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

        // Reparenting a rect transform through this property warns: layout code sets the parent
        // with SetParent.
        public Transform parent
        {
            get { return GetParent(); }
            set
            {
                if (GetType() == typeof(RectTransform))
                    Debug.LogWarning(kRectTransformParentWarning, this);
                SetParent(value, true);
            }
        }

        // The parent without the rect-transform warning.
        internal Transform parentInternal
        {
            get { return GetParent(); }
            set { SetParent(value, true); }
        }

        const string kRectTransformParentWarning =
            "The parent of a RectTransform is being set through the parent property; use SetParent, which can keep the local placement.";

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

        // Self space (any value but World) moves along the transform's own axes, by the same
        // length whatever its scale.
        public void Translate(Vector3 translation, Space relativeTo)
        {
            if (relativeTo != Space.World)
                position += TransformDirection(translation);
            else
                position = translation + position;
        }

        public void Translate(Vector3 translation)
        {
            Translate(translation, Space.Self);
        }

        // Degrees about z, x and y. Self space turns the local rotation; any other value turns the
        // world rotation about the world axes.
        public void Rotate(Vector3 eulers, Space relativeTo)
        {
            Quaternion eulerRot = Quaternion.Euler(eulers.x, eulers.y, eulers.z);
            if (relativeTo == Space.Self)
                localRotation = localRotation * eulerRot;
            else
                rotation = rotation * (Quaternion.Inverse(rotation) * eulerRot * rotation);
        }

        public void Rotate(Vector3 eulers)
        {
            Rotate(eulers, Space.Self);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            Internal_LookAt(worldPosition, worldUp);
        }

        // A target that is gone leaves the rotation as it is.
        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Transform target)
        {
            LookAt(target, Vector3.up);
        }

        void Internal_LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            Internal_LookAt_Injected(ref worldPosition, ref worldUp);
        }

        // The descendant at the "/"-separated path of child names, inactive ones included; null
        // when none matches.
        public Transform Find(string n)
        {
            if (n == null)
                throw new ArgumentNullException("n");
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
                int childCount = outer.childCount;
                return ++currentIndex < childCount;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }
    }
}
