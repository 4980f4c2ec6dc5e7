namespace VuzadEngine
{
    // The colour space the player renders in.
    public enum ColorSpace
    {
        Uninitialized = -1,
        Gamma = 0,
        Linear = 1,
    }
}
