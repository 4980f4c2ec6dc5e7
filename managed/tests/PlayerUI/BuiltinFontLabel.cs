using VuzadEngine;
using VuzadEngine.UI;

namespace PlayerUIFixture
{
    // Gives the text on its object the engine's built-in font.
    public class BuiltinFontLabel : MonoBehaviour
    {
        void Awake()
        {
            GetComponent<Text>().AssignDefaultFont();
        }
    }
}
