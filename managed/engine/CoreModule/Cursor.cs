namespace VuzadEngine
{
    // How the pointer is held: free, locked to the centre, or kept inside the window.
    public enum CursorLockMode
    {
        None = 0,
        Locked = 1,
        Confined = 2,
    }

    // The pointer's visibility and lock state, kept by the engine.
    public static partial class Cursor
    {
    }
}
