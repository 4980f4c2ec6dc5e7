namespace VuzadEngine.UI
{
    // Destroying engine objects the way the running mode wants.
    public static class UIDestroy
    {
        // While playing with the engine's deferred destroy, a game object first detached from its
        // parent so that it leaves the hierarchy at once; otherwise at once.
        public static void SafeDestroy(Object obj)
        {
            if (obj == null)
                return;
            if (Application.isPlaying)
            {
                GameObject go = obj as GameObject;
                if (go != null)
                    go.transform.SetParent(null);
                Object.Destroy(obj);
            }
            else
            {
                Object.DestroyImmediate(obj);
            }
        }

        // At once inside the editor, otherwise with the engine's deferred destroy.
        public static void SafeDestroyImmediate(Object obj)
        {
            if (obj == null)
                return;
            if (Application.isEditor)
                Object.DestroyImmediate(obj);
            else
                Object.Destroy(obj);
        }
    }
}
