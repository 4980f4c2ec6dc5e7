using VuzadEngine;
using VuzadSamples;

namespace VuzadHelpers
{
    // The pairs both tween starters use: the amount along y, the easing, a back-and-forth loop and
    // the delay. The numbers are boxed as they stand (an integer or a double); the engine turns
    // them into floats.
    public static class TweenStarterArguments
    {
        internal const string kLoop = "BackAndForth";

        public static TweenArguments Table(object amount, string easing, object delay)
        {
            return HashtableTweenEngine.Hash(TweenKeys.Y, amount, TweenKeys.Easing, easing, TweenKeys.Loop, kLoop, TweenKeys.Delay, delay);
        }
    }

    // Moves its object up and down by two units, starting a tenth of a second after it starts.
    public class FirstTweenStarter : MonoBehaviour
    {
        public static TweenArguments Arguments()
        {
            return TweenStarterArguments.Table(2, "QuadInOut", 0.1);
        }

        void Start()
        {
            HashtableTweenEngine.TweenEntryA(gameObject, Arguments());
        }
    }

    // Turns its object a quarter turn about y and back, starting 0.4 s after it starts.
    public class SecondTweenStarter : MonoBehaviour
    {
        public static TweenArguments Arguments()
        {
            return TweenStarterArguments.Table(0.25, "SineInOut", 0.4);
        }

        void Start()
        {
            HashtableTweenEngine.TweenEntryB(gameObject, Arguments());
        }
    }
}
