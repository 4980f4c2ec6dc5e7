using System;
using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // Runs a coroutine's steps so that a failure ends them with a logged error instead of
    // ending the routine that runs them: what follows (giving the screen back) still happens.
    public static class GuardedSteps
    {
        // The steps' waits, until they end or fail.
        public static IEnumerator Run(IEnumerator steps, string failureText)
        {
            while (true)
            {
                bool more;
                try
                {
                    more = steps.MoveNext();
                }
                catch (Exception failure)
                {
                    Debug.LogError(failureText + failure.GetType().Name + ": " + failure.Message);
                    more = false;
                }
                if (!more)
                    yield break;
                yield return steps.Current;
            }
        }
    }
}
