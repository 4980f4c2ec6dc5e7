namespace VuzadEngine
{
    // Random numbers from the engine's one generator, drawn on the main thread.
    public sealed partial class Random
    {
        Random() {}

        // [minInclusive, maxExclusive); with the bounds swapped (maxExclusive, minInclusive]; equal
        // bounds give the bound without drawing.
        public static int Range(int minInclusive, int maxExclusive) { return RandomRangeInt(minInclusive, maxExclusive); }
    }
}
