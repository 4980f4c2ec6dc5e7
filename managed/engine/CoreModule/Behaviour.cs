
namespace VuzadEngine
{
    // A component that can be switched on and off.
    public partial class Behaviour : Component
    {
    }
}
