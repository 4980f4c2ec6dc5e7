using VuzadEngine;

namespace ScriptingTests
{
    // A script that takes its Animator's root motion over: it counts the moves it was handed.
    public class AnimatorMoveTaker : MonoBehaviour
    {
        public static int moves;

        void OnAnimatorMove()
        {
            moves++;
        }
    }

    public static class AnimatorRootMotionCalls
    {
        // "<moves>" since the last call, then the count starts again.
        public static string TakeMoves()
        {
            int taken = AnimatorMoveTaker.moves;
            AnimatorMoveTaker.moves = 0;
            return taken.ToString();
        }
    }
}
