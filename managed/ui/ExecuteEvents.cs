using System;
using System.Collections.Generic;
using VuzadEngine.UI;

namespace VuzadEngine.EventSystems
{
    public delegate void EventFunction<T1>(T1 handler, BaseEventData eventData);

    // Delivers UI events to the components of game objects that implement the kind's handler
    // interface. Lists come from pools, so a delivery allocates nothing once they are warm.
    public static partial class ExecuteEvents
    {
        const string kNotAHandlerMessage = "Type {0} expected {1} received.";
        const string kNullResultsMessage = "The list of event handlers must not be null.";
        const string kWrongEventDataMessage = "Invalid type: {0} passed to event expecting {1}";

        static readonly ObjectPool<List<IEventSystemHandler>> s_HandlerListPool =
            new ObjectPool<List<IEventSystemHandler>>(null, l => l.Clear());
        static readonly List<Transform> s_InternalTransformList = new List<Transform>(30);

        // Runs the function on every live handler of the target; a handler that raises is logged
        // and the next one still runs. True when the target had at least one handler.
        public static bool Execute<T>(GameObject target, BaseEventData eventData, EventFunction<T> functor) where T : IEventSystemHandler
        {
            List<IEventSystemHandler> handlers = s_HandlerListPool.Get();
            GetEventList<T>(target, handlers);
            for (int i = 0; i < handlers.Count; i++)
            {
                T handler;
                try
                {
                    handler = (T)handlers[i];
                }
                catch (Exception e)
                {
                    Debug.LogException(new Exception(string.Format(kNotAHandlerMessage, typeof(T).Name, handlers[i].GetType().Name), e));
                    continue;
                }
                try
                {
                    functor(handler, eventData);
                }
                catch (Exception e)
                {
                    Debug.LogException(e);
                }
            }
            int count = handlers.Count;
            s_HandlerListPool.Release(handlers);
            return count > 0;
        }

        // Delivers to the root, then to each ancestor in turn, up to the first that handles it.
        public static GameObject ExecuteHierarchy<T>(GameObject root, BaseEventData eventData, EventFunction<T> callbackFunction) where T : IEventSystemHandler
        {
            GetEventChain(root, s_InternalTransformList);
            for (int i = 0; i < s_InternalTransformList.Count; i++)
            {
                Transform transform = s_InternalTransformList[i];
                if (Execute(transform.gameObject, eventData, callbackFunction))
                    return transform.gameObject;
            }
            return null;
        }

        // The root or its nearest ancestor with a live handler of the kind; nothing is called.
        public static GameObject GetEventHandler<T>(GameObject root) where T : IEventSystemHandler
        {
            if (root == null)
                return null;
            Transform t = root.transform;
            while (t != null)
            {
                if (CanHandleEvent<T>(t.gameObject))
                    return t.gameObject;
                t = t.parent;
            }
            return null;
        }

        public static bool CanHandleEvent<T>(GameObject go) where T : IEventSystemHandler
        {
            List<IEventSystemHandler> handlers = s_HandlerListPool.Get();
            GetEventList<T>(go, handlers);
            int count = handlers.Count;
            s_HandlerListPool.Release(handlers);
            return count != 0;
        }

        // Empties the list, then adds the root's transform and each parent up to the top.
        public static void GetEventChain(GameObject root, IList<Transform> eventChain)
        {
            eventChain.Clear();
            if (root == null)
                return;
            Transform t = root.transform;
            while (t != null)
            {
                eventChain.Add(t);
                t = t.parent;
            }
        }

        public static T ValidateEventData<T>(BaseEventData data) where T : class
        {
            T typed = data as T;
            if (typed != null)
                return typed;
            if (data == null)
                throw new NullReferenceException();
            throw new ArgumentException(string.Format(kWrongEventDataMessage, data.GetType(), typeof(T)));
        }

        static void GetEventList<T>(GameObject go, IList<IEventSystemHandler> results) where T : IEventSystemHandler
        {
            if (results == null)
                throw new ArgumentException(kNullResultsMessage, "results");
            if (go == null || !go.activeInHierarchy)
                return;
            List<Component> components = ListPool<Component>.Get();
            go.transform.GetComponents(typeof(Component), components);
            for (int i = 0; i < components.Count; i++)
                if (ShouldSendToComponent<T>(components[i]))
                    results.Add(components[i] as IEventSystemHandler);
            ListPool<Component>.Release(components);
        }

        // Whether a component receives the kind: it implements the handler interface and, when
        // it is a behaviour, is active and enabled.
        static bool ShouldSendToComponent<T>(Component component) where T : IEventSystemHandler
        {
            if (!(component is T))
                return false;
            Behaviour behaviour = component as Behaviour;
            if (behaviour != null)
                return behaviour.isActiveAndEnabled;
            return true;
        }
    }
}
