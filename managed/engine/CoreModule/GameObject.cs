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

        // Adds a component of each type in order once the object exists; a null array raises
        // after the creation.
        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type type in components)
                Internal_AddComponentWithType(type);
        }

        public GameObject gameObject
        {
            get { return this; }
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
