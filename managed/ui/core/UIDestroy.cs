namespace VuzadEngine.UI
{
    // Destroying engine objects the way the running mode wants.
    public static class UIDestroy
    {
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
