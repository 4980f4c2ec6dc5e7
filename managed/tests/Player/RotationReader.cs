using System.Globalization;
using VuzadEngine;

namespace PlayerFixture
{
    // Prints the local rotation of its transform as a script reads it, once at the start
    // ("local rotation <name> <x> <y> <z> <w>", each component in round-trip form).
    public class RotationReader : MonoBehaviour
    {
        void Start()
        {
            Quaternion rotation = transform.localRotation;
            Debug.Log("local rotation " + gameObject.name + " " + Text(rotation.x) + " " + Text(rotation.y) + " " + Text(rotation.z) + " " +
                      Text(rotation.w));
        }

        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }
    }
}
