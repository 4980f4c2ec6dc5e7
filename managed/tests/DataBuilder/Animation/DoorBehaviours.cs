using VuzadEngine;

namespace BuilderFixture
{
    // A state machine behaviour of the door fixture's Open state.
    public class DoorChime : StateMachineBehaviour
    {
        public int m_Rings = 1;
    }
}
