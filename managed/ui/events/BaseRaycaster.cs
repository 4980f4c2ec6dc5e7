using System;
using System.Collections.Generic;

namespace VuzadEngine.EventSystems
{
    // Answers which objects lie under a pointer. Every enabled raycaster stands in the raycaster
    // manager's list, which the event system asks for all hits at once.
    public abstract class BaseRaycaster : UIBehaviour
    {
        BaseRaycaster m_RootRaycaster;

        public abstract void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList);

        public abstract Camera eventCamera { get; }

        [Obsolete("Please use sortOrderPriority and renderOrderPriority", false)]
        public virtual int priority
        {
            get { return 0; }
        }

        public virtual int sortOrderPriority
        {
            get { return int.MinValue; }
        }

        public virtual int renderOrderPriority
        {
            get { return int.MinValue; }
        }

        // The outermost active raycaster on this object and its parents; graphic depths are
        // compared only between hits of one root.
        public BaseRaycaster rootRaycaster
        {
            get
            {
                if (m_RootRaycaster == null)
                {
                    BaseRaycaster[] baseRaycasters = GetComponentsInParent<BaseRaycaster>();
                    if (baseRaycasters.Length != 0)
                        m_RootRaycaster = baseRaycasters[baseRaycasters.Length - 1];
                }
                return m_RootRaycaster;
            }
        }

        // How far along the camera's ray its clip range reaches: the depth range over the ray's world
        // z, or without end when the ray runs flat in z.
        protected static float DistanceToClipPlane(Camera camera, Ray ray)
        {
            float projectionDirection = ray.direction.z;
            return Mathf.Approximately(0.0f, projectionDirection)
                ? Mathf.Infinity
                : Mathf.Abs((camera.farClipPlane - camera.nearClipPlane) / projectionDirection);
        }

        public override string ToString()
        {
            return "name: " + gameObject + "\n" +
                   "event camera: " + eventCamera + "\n" +
                   "sort order priority: " + sortOrderPriority + "\n" +
                   "render order priority: " + renderOrderPriority;
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            RaycasterManager.AddRaycaster(this);
        }

        protected override void OnDisable()
        {
            RaycasterManager.RemoveRaycasters(this);
            base.OnDisable();
        }

        protected override void OnCanvasHierarchyChanged()
        {
            base.OnCanvasHierarchyChanged();
            m_RootRaycaster = null;
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            m_RootRaycaster = null;
        }
    }

    // The enabled raycasters, in the order they were enabled.
    internal static class RaycasterManager
    {
        static readonly List<BaseRaycaster> s_Raycasters = new List<BaseRaycaster>();

        public static void AddRaycaster(BaseRaycaster baseRaycaster)
        {
            if (s_Raycasters.Contains(baseRaycaster))
                return;
            s_Raycasters.Add(baseRaycaster);
        }

        public static List<BaseRaycaster> GetRaycasters()
        {
            return s_Raycasters;
        }

        public static void RemoveRaycasters(BaseRaycaster baseRaycaster)
        {
            if (!s_Raycasters.Contains(baseRaycaster))
                return;
            s_Raycasters.Remove(baseRaycaster);
        }
    }
}
