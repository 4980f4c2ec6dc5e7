using VuzadEngine;

namespace ScriptingTests
{
    // The script the add-component-by-type tests add; no other test uses it, so its script asset
    // is made by the addition itself.
    public class AddedByTypeScript : MonoBehaviour
    {
    }
}
