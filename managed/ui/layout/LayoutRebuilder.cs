using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // One layout pass over one subtree (its top is the layout root), queued with the canvas update
    // registry. Rebuilders are pooled and equal when they are for the same root, so the queue holds
    // at most one per root however many elements below it ask in a frame.
    public class LayoutRebuilder : ICanvasRebuildTarget
    {
        static readonly ObjectPool<LayoutRebuilder> s_RebuilderPool = new ObjectPool<LayoutRebuilder>(null, x => x.Clear());
        static readonly VuzadEngine.Events.VuzadEventCallback<Component> s_ComputeHorizontal = e => (e as ILayoutSizeProvider).ComputeHorizontalSizes();
        static readonly VuzadEngine.Events.VuzadEventCallback<Component> s_ComputeVertical = e => (e as ILayoutSizeProvider).ComputeVerticalSizes();
        static readonly VuzadEngine.Events.VuzadEventCallback<Component> s_DriveHorizontal = e => (e as ILayoutDriver).DriveHorizontal();
        static readonly VuzadEngine.Events.VuzadEventCallback<Component> s_DriveVertical = e => (e as ILayoutDriver).DriveVertical();
        static readonly System.Predicate<Component> s_IsInactiveBehaviour = IsInactiveBehaviour;

        RectTransform m_Root;
        int m_RootHash;

        static LayoutRebuilder()
        {
            RectTransform.reapplyDrivenProperties += OnReapplyDrivenProperties;
        }

        void Initialize(RectTransform controller)
        {
            m_Root = controller;
            m_RootHash = controller.GetHashCode();
        }

        void Clear()
        {
            m_Root = null;
            m_RootHash = 0;
        }

        static void OnReapplyDrivenProperties(RectTransform driven)
        {
            RequestLayoutRebuild(driven);
        }

        public Transform transform
        {
            get { return m_Root; }
        }

        public bool IsDestroyed()
        {
            return m_Root == null;
        }

        // Runs the whole layout pass for the root at once, outside the frame's rebuild.
        public static void RebuildLayoutNow(RectTransform layoutRoot)
        {
            LayoutRebuilder rebuilder = s_RebuilderPool.Get();
            rebuilder.Initialize(layoutRoot);
            rebuilder.Rebuild(CanvasRebuildStage.Layout);
            s_RebuilderPool.Release(rebuilder);
        }

        // All widths are computed and applied before any height is computed.
        public void Rebuild(CanvasRebuildStage stage)
        {
            if (stage != CanvasRebuildStage.Layout)
                return;
            ComputeSizesBottomUp(m_Root, s_ComputeHorizontal);
            DriveLayoutTopDown(m_Root, s_DriveHorizontal);
            ComputeSizesBottomUp(m_Root, s_ComputeVertical);
            DriveLayoutTopDown(m_Root, s_DriveVertical);
        }

        // Parents first; on one object the drivers of its own rect before those of its children. A
        // rect without an active driver ends the descent (deeper drivers are their own roots).
        static void DriveLayoutTopDown(RectTransform rect, VuzadEngine.Events.VuzadEventCallback<Component> action)
        {
            if (rect == null)
                return;
            List<Component> components = ListPool<Component>.Get();
            rect.GetComponents(typeof(ILayoutDriver), components);
            DropInactiveBehaviours(components);
            if (components.Count > 0)
            {
                for (int i = 0; i < components.Count; i++)
                    if (components[i] is ISelfLayoutDriver)
                        action(components[i]);
                for (int i = 0; i < components.Count; i++)
                    if (!(components[i] is ISelfLayoutDriver))
                        action(components[i]);
                for (int i = 0; i < rect.childCount; i++)
                    DriveLayoutTopDown(rect.GetChild(i) as RectTransform, action);
            }
            ListPool<Component>.Release(components);
        }

        // Children first. A rect with no size provider and no child driver cuts its subtree off.
        static void ComputeSizesBottomUp(RectTransform rect, VuzadEngine.Events.VuzadEventCallback<Component> action)
        {
            if (rect == null)
                return;
            List<Component> components = ListPool<Component>.Get();
            rect.GetComponents(typeof(ILayoutSizeProvider), components);
            DropInactiveBehaviours(components);
            if (components.Count == 0 && rect.GetComponent(typeof(IChildLayoutDriver)) == null)
            {
                ListPool<Component>.Release(components);
                return;
            }
            for (int i = 0; i < rect.childCount; i++)
                ComputeSizesBottomUp(rect.GetChild(i) as RectTransform, action);
            for (int i = 0; i < components.Count; i++)
                action(components[i]);
            ListPool<Component>.Release(components);
        }

        static bool IsInactiveBehaviour(Component component)
        {
            Behaviour behaviour = component as Behaviour;
            return behaviour != null && !behaviour.isActiveAndEnabled;
        }

        static void DropInactiveBehaviours(List<Component> components)
        {
            components.RemoveAll(s_IsInactiveBehaviour);
        }

        static bool IsActiveBehaviour(Component component)
        {
            Behaviour behaviour = component as Behaviour;
            return component != null && behaviour != null && behaviour.isActiveAndEnabled;
        }

        // Queues the layout root of a changed rect: the highest ancestor reached through parents
        // that each carry an active child driver; the rect itself only when it drives layout.
        public static void RequestLayoutRebuild(RectTransform rect)
        {
            if (rect == null || rect.gameObject == null)
                return;
            List<Component> components = ListPool<Component>.Get();
            bool validLayoutGroup = true;
            RectTransform layoutRoot = rect;
            RectTransform parent = layoutRoot.parent as RectTransform;
            while (validLayoutGroup && !(parent == null || parent.gameObject == null))
            {
                validLayoutGroup = false;
                parent.GetComponents(typeof(IChildLayoutDriver), components);
                for (int i = 0; i < components.Count; ++i)
                    if (IsActiveBehaviour(components[i]))
                    {
                        validLayoutGroup = true;
                        layoutRoot = parent;
                        break;
                    }
                parent = parent.parent as RectTransform;
            }
            if (layoutRoot != rect || HasActiveDriver(layoutRoot, components))
                QueueLayoutRoot(layoutRoot);
            ListPool<Component>.Release(components);
        }

        static bool HasActiveDriver(RectTransform rect, List<Component> components)
        {
            if (rect == null || rect.gameObject == null)
                return false;
            rect.GetComponents(typeof(ILayoutDriver), components);
            for (int i = 0; i < components.Count; ++i)
                if (IsActiveBehaviour(components[i]))
                    return true;
            return false;
        }

        static void QueueLayoutRoot(RectTransform layoutRoot)
        {
            if (layoutRoot == null)
                return;
            LayoutRebuilder rebuilder = s_RebuilderPool.Get();
            rebuilder.Initialize(layoutRoot);
            if (!CanvasUpdateRegistry.TryRegisterForLayoutRebuild(rebuilder))
                s_RebuilderPool.Release(rebuilder);
        }

        public void OnLayoutRebuildDone()
        {
            s_RebuilderPool.Release(this);
        }

        public void OnGraphicRebuildDone()
        {
        }

        public override int GetHashCode()
        {
            return m_RootHash;
        }

        // Equal when for the same root: rebuilders of two roots whose hash codes collide still
        // both run.
        public override bool Equals(object obj)
        {
            LayoutRebuilder other = obj as LayoutRebuilder;
            return other != null && other.m_RootHash == m_RootHash && ReferenceEquals(other.m_Root, m_Root);
        }

        public override string ToString()
        {
            return "(Layout Rebuilder for) " + m_Root;
        }
    }
}
