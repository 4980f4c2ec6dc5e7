using System.Collections.Generic;

namespace VuzadEngine.EventSystems
{
    // What every input module shares: the input it reads, the cached event records, move
    // directions and the pointer enter/exit bookkeeping. The event system on the same object
    // registers it when it is enabled or disabled.
    [RequireComponent(typeof(EventSystem))]
    public abstract class BaseInputModule : UIBehaviour
    {
        // Below this length a move vector gives no direction.
        const float kDefaultMoveDeadZone = 0.6f;

        protected List<RaycastResult> m_RaycastResultCache = new List<RaycastResult>();
        AxisEventData m_AxisEventData;
        EventSystem m_EventSystem;
        BaseEventData m_BaseEventData;
        protected BaseInput m_InputOverride;
        BaseInput m_DefaultInput;

        // The override when set, else a plain input component of this object, added when there is
        // none (a component of a derived input class is not taken as the default).
        public BaseInput input
        {
            get
            {
                if (m_InputOverride != null)
                    return m_InputOverride;
                if (m_DefaultInput == null)
                {
                    BaseInput[] inputs = GetComponents<BaseInput>();
                    for (int i = 0; i < inputs.Length; i++)
                    {
                        if (inputs[i] != null && inputs[i].GetType() == typeof(BaseInput))
                        {
                            m_DefaultInput = inputs[i];
                            break;
                        }
                    }
                    if (m_DefaultInput == null)
                        m_DefaultInput = gameObject.AddComponent<BaseInput>();
                }
                return m_DefaultInput;
            }
        }

        public BaseInput inputOverride
        {
            get { return m_InputOverride; }
            set { m_InputOverride = value; }
        }

        protected EventSystem eventSystem
        {
            get { return m_EventSystem; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_EventSystem = GetComponent<EventSystem>();
            m_EventSystem.UpdateModules();
        }

        protected override void OnDisable()
        {
            m_EventSystem.UpdateModules();
            base.OnDisable();
        }

        public abstract void Process();

        // The first result that hit an object, or the empty result.
        protected static RaycastResult FindFirstRaycast(List<RaycastResult> candidates)
        {
            for (int i = 0; i < candidates.Count; ++i)
            {
                if (candidates[i].gameObject == null)
                    continue;
                return candidates[i];
            }
            return new RaycastResult();
        }

        protected static MoveDirection DetermineMoveDirection(float x, float y)
        {
            return DetermineMoveDirection(x, y, kDefaultMoveDeadZone);
        }

        protected static MoveDirection DetermineMoveDirection(float x, float y, float deadZone)
        {
            if (new Vector2(x, y).sqrMagnitude < deadZone * deadZone)
                return MoveDirection.None;
            if (Mathf.Abs(x) > Mathf.Abs(y))
                return x > 0 ? MoveDirection.Right : MoveDirection.Left;
            return y > 0 ? MoveDirection.Up : MoveDirection.Down;
        }

        // The nearest object that is an ancestor of both (an object is its own ancestor), or null.
        protected static GameObject FindCommonRoot(GameObject g1, GameObject g2)
        {
            if (g1 == null || g2 == null)
                return null;
            for (Transform t1 = g1.transform; t1 != null; t1 = t1.parent)
                for (Transform t2 = g2.transform; t2 != null; t2 = t2.parent)
                    if (t1 == t2)
                        return t1.gameObject;
            return null;
        }

        // Moves the pointer's enter state to the new target: exit for the old target and its
        // ancestors below the common root, deepest first, then enter for the new target and its
        // ancestors below that root, deepest first. A null target (or none entered before) exits
        // every hovered object once.
        protected void HandlePointerExitAndEnter(PointerEventData currentPointerData, GameObject newEnterTarget)
        {
            if (newEnterTarget == null || currentPointerData.pointerEnter == null)
            {
                for (int i = 0; i < currentPointerData.hovered.Count; ++i)
                    ExecuteEvents.Execute(currentPointerData.hovered[i], currentPointerData, ExecuteEvents.pointerExitHandler);
                currentPointerData.hovered.Clear();
                if (newEnterTarget == null)
                {
                    currentPointerData.pointerEnter = null;
                    return;
                }
            }
            if (currentPointerData.pointerEnter == newEnterTarget && newEnterTarget)
                return;
            GameObject commonRoot = FindCommonRoot(currentPointerData.pointerEnter, newEnterTarget);
            if (currentPointerData.pointerEnter != null)
            {
                Transform t = currentPointerData.pointerEnter.transform;
                while (t != null)
                {
                    if (commonRoot != null && commonRoot.transform == t)
                        break;
                    ExecuteEvents.Execute(t.gameObject, currentPointerData, ExecuteEvents.pointerExitHandler);
                    currentPointerData.hovered.Remove(t.gameObject);
                    t = t.parent;
                }
            }
            currentPointerData.pointerEnter = newEnterTarget;
            if (newEnterTarget != null)
            {
                Transform t = newEnterTarget.transform;
                while (t != null && t.gameObject != commonRoot)
                {
                    ExecuteEvents.Execute(t.gameObject, currentPointerData, ExecuteEvents.pointerEnterHandler);
                    currentPointerData.hovered.Add(t.gameObject);
                    t = t.parent;
                }
            }
        }

        protected virtual AxisEventData GetAxisEventData(float x, float y, float moveDeadZone)
        {
            if (m_AxisEventData == null)
                m_AxisEventData = new AxisEventData(eventSystem);
            m_AxisEventData.Reset();
            m_AxisEventData.moveVector = new Vector2(x, y);
            m_AxisEventData.moveDir = DetermineMoveDirection(x, y, moveDeadZone);
            return m_AxisEventData;
        }

        protected virtual BaseEventData GetBaseEventData()
        {
            if (m_BaseEventData == null)
                m_BaseEventData = new BaseEventData(eventSystem);
            m_BaseEventData.Reset();
            return m_BaseEventData;
        }

        public virtual bool IsPointerOverGameObject(int pointerId)
        {
            return false;
        }

        public virtual bool ShouldActivateModule()
        {
            return enabled && gameObject.activeInHierarchy;
        }

        public virtual void DeactivateModule()
        {
        }

        public virtual void ActivateModule()
        {
        }

        public virtual void UpdateModule()
        {
        }

        public virtual bool IsModuleSupported()
        {
            return true;
        }
    }
}
