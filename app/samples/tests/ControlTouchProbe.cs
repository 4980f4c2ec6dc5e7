using System.Collections;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // A joystick filling the screen under a control rig, dragged by the host script's finger:
    // pressed at the centre at 1 s, moved 250 pixels left at 1.5 s, to 50 right and 30 up of the
    // centre at 2 s, lifted at 2.5 s.
    public class ControlTouchProbe : MonoBehaviour
    {
        public DragJoystick stick;

        void Start()
        {
            StartCoroutine(Run());
        }

        string Reading()
        {
            Vector3 knob = stick.transform.position - stick.m_Origin;
            return "knob " + Text(knob.x) + " " + Text(knob.y) + " axes " + Text(VirtualInputLayer.ReadAxis(VirtualInputLayer.kHorizontal)) + " " +
                   Text(VirtualInputLayer.ReadAxis(VirtualInputLayer.kVertical));
        }

        IEnumerator Run()
        {
            yield return null;
            GameObject events = GameObject.Find("EventSystem");
            Check("TheControlRigShowsItsControlsAndMakesAnEventSystem",
                  () => All(Expect(stick.gameObject.activeInHierarchy, "the joystick is not shown"),
                            Expect(events != null && events.GetComponent<EventSystem>() != null && events.GetComponent<StandaloneInputModule>() != null,
                                   "no event system with an input module")));
            yield return BehaviourProbe.WaitUntilTime(1.8f);
            string left = Reading();
            yield return BehaviourProbe.WaitUntilTime(2.3f);
            string inside = Reading();
            yield return BehaviourProbe.WaitUntilTime(2.8f);
            string lifted = Reading();
            Check("ATouchDraggedJoystickStopsAtItsRange", () => Expect(left == "knob -100 0 axes -1 0", left));
            Check("ATouchDraggedJoystickReadsItsOffset", () => Expect(inside == "knob 50 30 axes 0.5 0.3", inside));
            Check("ALiftedJoystickReturnsToItsOrigin", () => Expect(lifted == "knob 0 0 axes 0 0", lifted));
            Note("control touches done");
        }
    }
}
