namespace VuzadEngine.EventSystems
{
    // The base of every UI component: the engine's messages as hooks that do nothing unless a
    // component overrides them, plus the active and destroyed queries.
    public abstract class UIBehaviour : MonoBehaviour
    {
        protected virtual void Awake()
        {
        }

        protected virtual void OnEnable()
        {
        }

        protected virtual void Start()
        {
        }

        protected virtual void OnDisable()
        {
        }

        protected virtual void OnDestroy()
        {
        }

        // Enabled, on an object active in the hierarchy.
        public virtual bool IsActive()
        {
            return isActiveAndEnabled;
        }

        protected virtual void OnRectTransformDimensionsChange()
        {
        }

        protected virtual void OnBeforeTransformParentChanged()
        {
        }

        protected virtual void OnTransformParentChanged()
        {
        }

        protected virtual void OnDidApplyAnimationProperties()
        {
        }

        protected virtual void OnCanvasGroupChanged()
        {
        }

        protected virtual void OnCanvasHierarchyChanged()
        {
        }

        // True once the engine object behind this component is gone, though this reference is held.
        public bool IsDestroyed()
        {
            return this == null;
        }
    }
}
