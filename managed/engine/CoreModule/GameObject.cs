using System;

namespace VuzadEngine
{
    // The scene object components are attached to.
    public sealed partial class GameObject : Object
    {
        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public Component GetComponentInChildren(Type type)
        {
            return GetComponentInChildren(type, false);
        }

        // The components of the type on this game object alone, inactive or not.
        public Component[] GetComponents(Type type)
        {
            return (Component[])GetComponentsInternal(type, false, false, true, false, null);
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, false, null);
        }

        public Component[] GetComponentsInParent(Type type, bool includeInactive)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, true, null);
        }

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }
    }
}
