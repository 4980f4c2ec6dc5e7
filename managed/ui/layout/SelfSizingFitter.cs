using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The base of the fitters that size their own rect: the cached rect, a refit on enabling,
    // on resizing and on a changed setting, and a rebuild of the rect's layout on disabling.
    [RequireComponent(typeof(RectTransform))]
    public abstract class SelfSizingFitter : UIBehaviour, ISelfLayoutDriver
    {
        [System.NonSerialized] RectTransform m_Rect;

        protected RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_Rect, null))
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        protected abstract void Refit();

        public abstract void DriveHorizontal();
        public abstract void DriveVertical();

        protected void SetAndRefit<T>(ref T currentValue, T newValue) where T : struct
        {
            if (PropertyChange.SetValue(ref currentValue, newValue))
                Refit();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            Refit();
        }

        protected override void OnDisable()
        {
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        protected override void OnRectTransformDimensionsChange()
        {
            Refit();
        }
    }
}
