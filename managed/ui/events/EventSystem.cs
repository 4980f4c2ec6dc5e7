using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine.Serialization;

namespace VuzadEngine.EventSystems
{
    // The hub of UI input for a scene: each frame the current system lets its input modules update,
    // picks the active one and lets it process; it owns the selection and raycasts for every
    // raycaster at once, topmost hit first. Main thread only.
    [AddComponentMenu("Event/Event System")]
    [DisallowMultipleComponent]
    public class EventSystem : UIBehaviour
    {
        const string kAlreadySelectingMessage = "Attempting to select {0} while already selecting an object.";
        // The pointer id of the left mouse button.
        const int kMouseLeftId = -1;

        // Every enabled system, in the order they were enabled; the first one runs.
        static readonly List<EventSystem> s_EventSystems = new List<EventSystem>();
        static readonly RaycastOrder s_RaycastComparer = new RaycastOrder();

        List<BaseInputModule> m_SystemInputModules = new List<BaseInputModule>();
        BaseInputModule m_CurrentInputModule;

        [SerializeField]
        [FormerlySerializedAs("m_Selected")]
        GameObject m_FirstSelected;
        [SerializeField] bool m_SendNavigationEvents = true;
        [SerializeField] int m_DragThreshold = 10;

        GameObject m_CurrentSelected;
        bool m_HasFocus = true;
        bool m_SelectionGuard;
        BaseEventData m_DummyData;

        protected EventSystem()
        {
        }

        // The first enabled system; writing moves an enabled system to the front.
        public static EventSystem current
        {
            get { return s_EventSystems.Count > 0 ? s_EventSystems[0] : null; }
            set
            {
                int index = s_EventSystems.IndexOf(value);
                if (index < 0)
                    return;
                s_EventSystems.RemoveAt(index);
                s_EventSystems.Insert(0, value);
            }
        }

        public bool sendNavigationEvents
        {
            get { return m_SendNavigationEvents; }
            set { m_SendNavigationEvents = value; }
        }

        public int pixelDragThreshold
        {
            get { return m_DragThreshold; }
            set { m_DragThreshold = value; }
        }

        public BaseInputModule currentInputModule
        {
            get { return m_CurrentInputModule; }
        }

        public GameObject firstSelectedGameObject
        {
            get { return m_FirstSelected; }
            set { m_FirstSelected = value; }
        }

        public GameObject currentSelectedGameObject
        {
            get { return m_CurrentSelected; }
        }

        [Obsolete("lastSelectedGameObject is no longer supported")]
        public GameObject lastSelectedGameObject
        {
            get { return null; }
        }

        public bool isFocused
        {
            get { return m_HasFocus; }
        }

        public bool alreadySelecting
        {
            get { return m_SelectionGuard; }
        }

        BaseEventData baseEventDataCache
        {
            get
            {
                if (m_DummyData == null)
                    m_DummyData = new BaseEventData(this);
                return m_DummyData;
            }
        }

        // Refills the list with this object's input modules, then drops those that are gone or
        // not active.
        public void UpdateModules()
        {
            GetComponents(m_SystemInputModules);
            for (int i = m_SystemInputModules.Count - 1; i >= 0; i--)
            {
                BaseInputModule module = m_SystemInputModules[i];
                if (module == null || !module.IsActive())
                    m_SystemInputModules.RemoveAt(i);
            }
        }

        // Sends deselect to the old and select to the new object. A change asked for while one is
        // running (from a select or deselect handler) is refused.
        public void SetSelectedGameObject(GameObject selected, BaseEventData pointer)
        {
            if (m_SelectionGuard)
            {
                Debug.LogError(string.Format(kAlreadySelectingMessage, selected));
                return;
            }
            m_SelectionGuard = true;
            if (selected == m_CurrentSelected)
            {
                m_SelectionGuard = false;
                return;
            }
            ExecuteEvents.Execute(m_CurrentSelected, pointer, ExecuteEvents.deselectHandler);
            m_CurrentSelected = selected;
            ExecuteEvents.Execute(m_CurrentSelected, pointer, ExecuteEvents.selectHandler);
            m_SelectionGuard = false;
        }

        public void SetSelectedGameObject(GameObject selected)
        {
            SetSelectedGameObject(selected, baseEventDataCache);
        }

        // Lets every active raycaster append its hits for the pointer, then sorts them topmost
        // first.
        public void RaycastAll(PointerEventData eventData, List<RaycastResult> raycastResults)
        {
            raycastResults.Clear();
            List<BaseRaycaster> modules = RaycasterManager.GetRaycasters();
            for (int i = 0; i < modules.Count; ++i)
            {
                BaseRaycaster module = modules[i];
                if (module == null || !module.IsActive())
                    continue;
                module.Raycast(eventData, raycastResults);
            }
            raycastResults.Sort(s_RaycastComparer);
        }

        public bool IsPointerOverGameObject()
        {
            return IsPointerOverGameObject(kMouseLeftId);
        }

        public bool IsPointerOverGameObject(int pointerId)
        {
            if (m_CurrentInputModule == null)
                return false;
            return m_CurrentInputModule.IsPointerOverGameObject(pointerId);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            s_EventSystems.Add(this);
        }

        protected override void OnDisable()
        {
            if (m_CurrentInputModule != null)
            {
                m_CurrentInputModule.DeactivateModule();
                m_CurrentInputModule = null;
            }
            s_EventSystems.Remove(this);
            base.OnDisable();
        }

        protected virtual void OnApplicationFocus(bool hasFocus)
        {
            m_HasFocus = hasFocus;
        }

        // Only the current system runs: it ticks every module, changes to the first that is
        // supported and wants to activate (or else the first supported one), and lets the current
        // module process unless it changed this frame.
        protected virtual void Update()
        {
            if (current != this)
                return;
            TickModules();
            bool changedModule = false;
            for (int i = 0; i < m_SystemInputModules.Count; i++)
            {
                BaseInputModule module = m_SystemInputModules[i];
                if (module.IsModuleSupported() && module.ShouldActivateModule())
                {
                    if (m_CurrentInputModule != module)
                    {
                        ChangeEventModule(module);
                        changedModule = true;
                    }
                    break;
                }
            }
            if (m_CurrentInputModule == null)
            {
                for (int i = 0; i < m_SystemInputModules.Count; i++)
                {
                    BaseInputModule module = m_SystemInputModules[i];
                    if (module.IsModuleSupported())
                    {
                        ChangeEventModule(module);
                        changedModule = true;
                        break;
                    }
                }
            }
            if (!changedModule && m_CurrentInputModule != null)
                m_CurrentInputModule.Process();
        }

        void TickModules()
        {
            for (int i = 0; i < m_SystemInputModules.Count; i++)
                if (m_SystemInputModules[i] != null)
                    m_SystemInputModules[i].UpdateModule();
        }

        void ChangeEventModule(BaseInputModule module)
        {
            if (m_CurrentInputModule == module)
                return;
            if (m_CurrentInputModule != null)
                m_CurrentInputModule.DeactivateModule();
            if (module != null)
                module.ActivateModule();
            m_CurrentInputModule = module;
        }

        // The raycast comparison, as one object so that sorting allocates nothing.
        sealed class RaycastOrder : IComparer<RaycastResult>
        {
            // Negative when a is above b: the result seen by the camera of higher depth first, then
            // the raycaster's priorities, sorting layer and order, the graphic's depth within one root
            // raycaster, nearness, and the order in which the results were added.
            public int Compare(RaycastResult lhs, RaycastResult rhs)
            {
                if (lhs.module != rhs.module)
                {
                    Camera lhsCamera = lhs.module.eventCamera;
                    Camera rhsCamera = rhs.module.eventCamera;
                    if (lhsCamera != null && rhsCamera != null && lhsCamera.depth != rhsCamera.depth)
                        return lhsCamera.depth < rhsCamera.depth ? 1 : -1;
                    if (lhs.module.sortOrderPriority != rhs.module.sortOrderPriority)
                        return rhs.module.sortOrderPriority.CompareTo(lhs.module.sortOrderPriority);
                    if (lhs.module.renderOrderPriority != rhs.module.renderOrderPriority)
                        return rhs.module.renderOrderPriority.CompareTo(lhs.module.renderOrderPriority);
                }
                if (lhs.sortingLayer != rhs.sortingLayer)
                {
                    int rid = SortingLayer.GetLayerValueFromID(rhs.sortingLayer);
                    int lid = SortingLayer.GetLayerValueFromID(lhs.sortingLayer);
                    return rid.CompareTo(lid);
                }
                if (lhs.sortingOrder != rhs.sortingOrder)
                    return rhs.sortingOrder.CompareTo(lhs.sortingOrder);
                if (lhs.depth != rhs.depth && lhs.module.rootRaycaster == rhs.module.rootRaycaster)
                    return rhs.depth.CompareTo(lhs.depth);
                if (lhs.distance != rhs.distance)
                    return lhs.distance.CompareTo(rhs.distance);
                return lhs.index.CompareTo(rhs.index);
            }
        }

        public override string ToString()
        {
            StringBuilder sb = new StringBuilder();
            sb.AppendLine("selected: " + currentSelectedGameObject);
            sb.AppendLine();
            sb.AppendLine();
            sb.AppendLine(m_CurrentInputModule != null ? m_CurrentInputModule.ToString() : "no input module");
            return sb.ToString();
        }
    }
}
