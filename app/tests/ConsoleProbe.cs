using System;
using VuzadEngine;

namespace PictureBookTests
{
    // Logs one message of each log type once, for the test that reads how the console prints
    // each of them under the app's settings.
    public class ConsoleProbe : MonoBehaviour
    {
        void Start()
        {
            Debug.Log("console-probe log");
            Debug.LogWarning("console-probe warning");
            Debug.LogError("console-probe error");
            Debug.LogAssertion("console-probe assert");
            Debug.LogException(new InvalidOperationException("console-probe exception"));
        }
    }
}
