using System;
using System.Collections;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // Counts the follow steps a rig is given.
    public class CountingRig : FollowRigBase
    {
        internal int m_Steps;

        protected override void TrackTarget(float deltaTime)
        {
            ++m_Steps;
        }
    }

    // Turns its object about the vertical at a steady rate, every frame before the late update.
    public class Spinner : MonoBehaviour
    {
        public float degreesPerSecond;

        void Update()
        {
            transform.rotation = Quaternion.Euler(0.0f, Time.time * degreesPerSecond, 0.0f);
        }
    }

    // Runs the sample behaviours' checks in the player over frames of the virtual clock (1/60 s):
    // the virtual input layer, the on-screen controls (the touch pad and the tilt axis read the
    // host script's touch and accel lines) and the camera rigs.
    public class BehaviourProbe : MonoBehaviour
    {
        // Two objects with the player tag, the second inactive.
        public GameObject firstPlayer;
        public GameObject secondPlayer;
        // A material whose shader the device supports, for the blur effect.
        public Material supported;
        // A material whose shader has programs for another device only.
        public Material unsupported;

        // A press of the axis button waiting for the next fixed step (delta time 0.02).
        AxisPressButton m_PressInFixedStep;
        float m_PressedValue = float.NaN;

        void Start()
        {
            StartCoroutine(RunAll());
        }

        void FixedUpdate()
        {
            if (m_PressInFixedStep == null)
                return;
            m_PressInFixedStep.OnPointerDown(Pointer(Vector2.zero));
            m_PressedValue = m_PressInFixedStep.m_Axis.Value;
            m_PressInFixedStep = null;
        }

        static PointerEventData Pointer(Vector2 position)
        {
            PointerEventData pointer = new PointerEventData(null);
            pointer.position = position;
            return pointer;
        }

        // The angle in degrees of the turn from one rotation to the other.
        static float AngleBetween(Quaternion a, Quaternion b)
        {
            return (float)Math.Acos(Mathf.Min(Mathf.Abs(Quaternion.Dot(a, b)), 1.0f)) * 2.0f * 57.29578f;
        }

        static IEnumerator Frames(int count)
        {
            for (int i = 0; i < count; ++i)
                yield return null;
        }

        IEnumerator RunAll()
        {
            Check("AnUnregisteredAxisReadsZeroAndBecomesRegistered", UnregisteredAxis);
            yield return ButtonFrames();
            Check("AFreshButtonReportsNeitherDownNorUp", FreshButton);
            Check("TheDeviceBackendRefusesWritesAndOtherKindsChangeNothing", DeviceBackend);
            Check("SettingOneVirtualMouseComponentKeepsTheOthers", VirtualMouse);
            Check("ASecondAxisUnderATakenNameIsNotRegistered", DuplicateAxis);
            Check("UnregisteringWithoutANameThrows", UnregisterWithoutName);

            yield return Joystick();
            Check("AScrollbarValueMapsOntoMinusOneToOne", Scrollbar);
            yield return PressButtonStep();
            yield return StillSwipe();
            yield return Tilt();

            EffectChecks.RunAll(supported.shader, unsupported.shader);
            yield return FollowHooks();
            yield return PlayerSearch();
            yield return SpinLimit();
            yield return SpringBack();
            yield return FieldOfView();
            yield return WallGuardChecks.Run();
            Note("behaviour checks done");
        }

        // ---- Virtual input layer ----

        static string UnregisteredAxis()
        {
            const string name = "Never registered";
            return All(Expect(!VirtualInputLayer.AxisExists(name), "the axis exists before it is read"),
                       Expect(VirtualInputLayer.ReadAxis(name) == 0.0f, "the axis does not read 0"),
                       Expect(VirtualInputLayer.AxisExists(name), "the read left no axis registered"));
        }

        IEnumerator ButtonFrames()
        {
            const string name = "Jump";
            int pressed = Time.frameCount;
            VirtualInputLayer.PressButton(name);
            bool downInPressFrame = VirtualInputLayer.ReadButtonDown(name);
            bool heldInPressFrame = VirtualInputLayer.ReadButton(name);
            yield return null;
            bool downNext = VirtualInputLayer.ReadButtonDown(name);
            int next = Time.frameCount;
            VirtualInputLayer.PressButton(name);
            yield return null;
            bool downAfter = VirtualInputLayer.ReadButtonDown(name);
            bool heldAfter = VirtualInputLayer.ReadButton(name);
            VirtualInputLayer.ReleaseButton(name);
            bool heldReleased = VirtualInputLayer.ReadButton(name);
            bool upInReleaseFrame = VirtualInputLayer.ReadButtonUp(name);
            yield return null;
            bool upNext = VirtualInputLayer.ReadButtonUp(name);
            Check("AButtonGoesDownInTheFrameAfterThePressOnly",
                  () => All(Expect(next == pressed + 1, "the frames did not follow each other"),
                            Expect(!downInPressFrame, "down in the press frame"), Expect(downNext, "not down in the frame after the press"),
                            Expect(!downAfter, "still down two frames after the press (a second press moved it)"),
                            Expect(heldInPressFrame && heldAfter, "not held while pressed"), Expect(!heldReleased, "held after the release"),
                            Expect(!upInReleaseFrame, "up in the release frame"), Expect(upNext, "not up in the frame after the release")));
        }

        static string FreshButton()
        {
            const string name = "Never pressed";
            return All(Expect(!VirtualInputLayer.ReadButtonDown(name), "a fresh button is down"),
                       Expect(!VirtualInputLayer.ReadButtonUp(name), "a fresh button is up"),
                       Expect(!VirtualInputLayer.ReadButton(name), "a fresh button is held"));
        }

        static string DeviceBackend()
        {
            InputBackend touch = VirtualInputLayer.ActiveBackend;
            VirtualInputLayer.SwitchBackend(InputBackendKind.UseDevice);
            InputBackend device = VirtualInputLayer.ActiveBackend;
            bool threw = false;
            try
            {
                VirtualInputLayer.SetAxisValue("Horizontal", 0.5f);
            }
            catch (Exception)
            {
                threw = true;
            }
            VirtualInputLayer.SwitchBackend((InputBackendKind)2);
            InputBackend afterTwo = VirtualInputLayer.ActiveBackend;
            VirtualInputLayer.SwitchBackend(InputBackendKind.UseTouch);
            return All(Expect(touch is TouchBackend, "the touch back end is not active at first"), Expect(device is DeviceBackend, "no device back end"),
                       Expect(threw, "writing an axis on the device back end did not throw"),
                       Expect(afterTwo == device, "kind 2 changed the back end"),
                       Expect(VirtualInputLayer.ActiveBackend == touch, "the touch back end did not come back"));
        }

        static string VirtualMouse()
        {
            VirtualInputLayer.SetVirtualMouseX(1.0f);
            VirtualInputLayer.SetVirtualMouseZ(3.0f);
            VirtualInputLayer.SetVirtualMouseY(5.0f);
            Vector3 mouse = VirtualInputLayer.MousePosition();
            return Expect(mouse == new Vector3(1.0f, 5.0f, 3.0f), "the virtual mouse is " + mouse);
        }

        static string DuplicateAxis()
        {
            NamedAxis first = new NamedAxis("Twice");
            VirtualInputLayer.RegisterAxis(first);
            VirtualInputLayer.RegisterAxis(new NamedAxis("Twice"));
            bool kept = VirtualInputLayer.AxisReference("Twice") == first;
            first.Unregister();
            return All(Expect(kept, "the second axis replaced the first"), Expect(!VirtualInputLayer.AxisExists("Twice"), "unregistering left the axis"));
        }

        static string UnregisterWithoutName()
        {
            try
            {
                VirtualInputLayer.UnregisterAxis(null);
            }
            catch (ArgumentException)
            {
                return "";
            }
            return "no error";
        }

        // ---- On-screen controls ----

        static T Control<T>(string name, Vector3 position, Action<T> configure) where T : MonoBehaviour
        {
            GameObject control = new GameObject(name);
            control.SetActive(false);
            control.transform.position = position;
            T behaviour = control.AddComponent<T>();
            configure(behaviour);
            control.SetActive(true);
            return behaviour;
        }

        IEnumerator Joystick()
        {
            DragJoystick both = Control<DragJoystick>("Stick", new Vector3(300.0f, 300.0f, 0.0f), stick => {
                stick.horizontalName = "Stick X";
                stick.verticalName = "Stick Y";
            });
            DragJoystick across = Control<DragJoystick>("Across", new Vector3(300.0f, 300.0f, 0.0f), stick => {
                stick.axesUsed = AxesUsed.HorizontalOnly;
                stick.horizontalName = "Across X";
                stick.verticalName = "Across Y";
            });
            yield return null;
            Check("AJoystickKnobStopsAtItsRange", () => {
                both.OnDrag(Pointer(new Vector2(50.0f, 300.0f)));
                Vector3 knob = both.transform.position;
                float x = VirtualInputLayer.ReadAxis("Stick X");
                return All(Expect(knob == new Vector3(200.0f, 300.0f, 0.0f), "the knob is at " + knob), Expect(x == -1.0f, "the axis reads " + Text(x)));
            });
            Check("AJoystickReadsItsOffsetOverTheRange", () => {
                both.OnDrag(Pointer(new Vector2(350.7f, 330.2f)));
                float x = VirtualInputLayer.ReadAxis("Stick X"), y = VirtualInputLayer.ReadAxis("Stick Y");
                both.OnPointerUp(Pointer(Vector2.zero));
                float xUp = VirtualInputLayer.ReadAxis("Stick X"), yUp = VirtualInputLayer.ReadAxis("Stick Y");
                return All(Expect(Mathf.Abs(x - 0.5f) < 1e-6f && Mathf.Abs(y - 0.3f) < 1e-6f, "the axes read " + Text(x) + ", " + Text(y)),
                           Expect(both.transform.position == new Vector3(300.0f, 300.0f, 0.0f), "the knob did not come back"),
                           Expect(xUp == 0.0f && yUp == 0.0f, "the axes do not read 0 after the release"));
            });
            Check("AHorizontalJoystickHasNoVerticalAxis", () => {
                across.OnDrag(Pointer(new Vector2(340.0f, 380.0f)));
                return All(Expect(!VirtualInputLayer.AxisExists("Across Y"), "a vertical axis is registered"),
                           Expect(across.transform.position == new Vector3(340.0f, 300.0f, 0.0f), "the knob is at " + across.transform.position),
                           Expect(Mathf.Abs(VirtualInputLayer.ReadAxis("Across X") - 0.4f) < 1e-6f, "the axis reads " + Text(VirtualInputLayer.ReadAxis("Across X"))));
            });
            Check("ADisabledJoystickTakesItsAxesAway", () => {
                both.enabled = false;
                return Expect(!VirtualInputLayer.AxisExists("Stick X") && !VirtualInputLayer.AxisExists("Stick Y"), "the axes are still registered");
            });
        }

        static string Scrollbar()
        {
            ScrollbarAxis bar = Control<ScrollbarAxis>("Bar", Vector3.zero, scrollbar => scrollbar.axisName = "Bar");
            bar.HandleValue(0.5f);
            float middle = VirtualInputLayer.ReadAxis("Bar");
            bar.HandleValue(1.0f);
            float top = VirtualInputLayer.ReadAxis("Bar");
            bar.HandleValue(0.0f);
            float bottom = VirtualInputLayer.ReadAxis("Bar");
            return Expect(middle == 0.0f && top == 1.0f && bottom == -1.0f, "the axis reads " + Text(bottom) + ", " + Text(middle) + ", " + Text(top));
        }

        IEnumerator PressButtonStep()
        {
            AxisPressButton button = Control<AxisPressButton>("Pedal", Vector3.zero, pedal => pedal.axisName = "Pedal");
            m_PressInFixedStep = button;
            float end = Time.time + 1.0f;
            while (m_PressInFixedStep != null && Time.time < end)
                yield return null;
            Check("APressMovesTheAxisByTheResponseRateTimesTheStep",
                  () => Expect(Mathf.Abs(m_PressedValue - 0.06f) < 1e-6f, "one press at delta time 0.02 gives " + Text(m_PressedValue)));
        }

        // The host script holds finger 0 still from 1 s on.
        IEnumerator StillSwipe()
        {
            TouchDragPad pad = Control<TouchDragPad>("Pad", Vector3.zero, touchPad => {
                touchPad.padStyle = PadStyle.Swipe;
                touchPad.horizontalName = "Pad X";
                touchPad.verticalName = "Pad Y";
                touchPad.gameObject.AddComponent<VuzadEngine.UI.RawImage>();
            });
            float end = Time.time + 3.0f;
            while (Input.touchCount == 0 && Time.time < end)
                yield return null;
            PointerEventData press = Pointer(Input.touchCount > 0 ? Input.touches[0].position : Vector2.zero);
            press.pointerId = 0;
            pad.OnPointerDown(press);
            yield return null;
            float firstX = VirtualInputLayer.ReadAxis("Pad X");
            yield return null;
            yield return null;
            float x = VirtualInputLayer.ReadAxis("Pad X"), y = VirtualInputLayer.ReadAxis("Pad Y");
            Note("swipe touches " + Input.touchCount + " at " + (Input.touchCount > 0 ? Input.touches[0].position.ToString() : "") + " on " + Screen.width + "x" + Screen.height);
            Check("AStillSwipeFingerReadsZero", () => All(Expect(Input.touchCount > 0, "no touch came"),
                                                          Expect(firstX != 0.0f, "the first frame measured no motion from the pad's start"),
                                                          Expect(x == 0.0f && y == 0.0f, "the axes read " + Text(x) + ", " + Text(y))));
            pad.OnPointerUp(press);
        }

        // The host script lays the device flat from 2 s, tilts it by 30 degrees from 2.5 s and by
        // 10 degrees from 3 s.
        IEnumerator Tilt()
        {
            TiltAxis tilt = Control<TiltAxis>("Tilt", Vector3.zero, axis => {
                axis.mapping = new TiltMapping();
                axis.mapping.axisName = "Tilt";
            });
            yield return WaitUntilTime(2.2f);
            float flat = VirtualInputLayer.ReadAxis("Tilt");
            Vector3 flatAcceleration = Input.acceleration;
            yield return WaitUntilTime(2.7f);
            float full = VirtualInputLayer.ReadAxis("Tilt");
            yield return WaitUntilTime(3.2f);
            float part = VirtualInputLayer.ReadAxis("Tilt");
            Check("ATiltAxisReadsTheDevicesTilt",
                  () => All(Expect(flatAcceleration == new Vector3(0.0f, 0.0f, -1.0f), "the flat acceleration is " + flatAcceleration),
                            Expect(flat == 0.0f, "flat reads " + Text(flat)), Expect(full == 1.0f, "30 degrees read " + Text(full)),
                            Expect(Mathf.Abs(part - 0.4f) < 1e-3f, "10 degrees read " + Text(part))));
            tilt.enabled = false;
        }

        // Waits for the first frame at or after the time.
        internal static IEnumerator WaitUntilTime(float seconds)
        {
            while (Time.time < seconds)
                yield return null;
        }

        // ---- Camera rigs ----

        IEnumerator FollowHooks()
        {
            GameObject target = new GameObject("Followed");
            CountingRig[] rigs = new CountingRig[3];
            for (int hook = 0; hook < 3; ++hook)
                rigs[hook] = Control<CountingRig>("Rig " + hook, Vector3.zero, rig => {
                    rig.seekPlayer = false;
                    rig.target = target.transform;
                });
            rigs[0].followHook = FollowHook.Fixed;
            rigs[1].followHook = FollowHook.Late;
            rigs[2].followHook = FollowHook.Manual;
            yield return null;
            foreach (CountingRig rig in rigs)
                rig.m_Steps = 0;
            float start = Time.time;
            yield return Frames(60);
            int fixedSteps = Mathf.RoundToInt((Time.time - start) / 0.02f);
            int manualBefore = rigs[2].m_Steps;
            rigs[2].StepManually();
            Check("EachFollowHookStepsOnlyInItsOwnUpdate",
                  () => All(Expect(fixedSteps != 60 && Mathf.Abs(rigs[0].m_Steps - fixedSteps) <= 1,
                                   "the fixed rig stepped " + rigs[0].m_Steps + " times in " + fixedSteps + " fixed steps"),
                            Expect(rigs[1].m_Steps == 60, "the late rig stepped " + rigs[1].m_Steps + " times in 60 frames"),
                            Expect(manualBefore == 0 && rigs[2].m_Steps == 1, "the manual rig stepped " + manualBefore + " times, then " + rigs[2].m_Steps)));
            foreach (CountingRig rig in rigs)
                Destroy(rig.gameObject);
        }

        IEnumerator PlayerSearch()
        {
            GameObject first = firstPlayer, second = secondPlayer;
            CountingRig rig = Control<CountingRig>("Seeker", Vector3.zero, seeker => seeker.followHook = FollowHook.Late);
            yield return null;
            bool foundFirst = first != null && rig.target == first.transform;
            first.SetActive(false);
            second.SetActive(true);
            yield return null;
            bool foundSecond = rig.target == second.transform;
            Check("ADeactivatedPlayerIsSearchedForAgain",
                  () => All(Expect(foundFirst, "the active player was not found"), Expect(foundSecond, "the other player was not found after the first went")));
            Destroy(rig.gameObject);
        }

        IEnumerator SpinLimit()
        {
            float[] speeds = {45.0f, 78.75f, 200.0f};
            float[] expected = {1.0f, 0.5f, 0.0f};
            AutoFollowCamera[] cameras = new AutoFollowCamera[speeds.Length];
            for (int i = 0; i < speeds.Length; ++i)
            {
                Spinner spinner = new GameObject("Spun " + i).AddComponent<Spinner>();
                spinner.degreesPerSecond = speeds[i];
                Transform spun = spinner.transform;
                cameras[i] = Control<AutoFollowCamera>("Auto " + i, Vector3.zero, follow => {
                    follow.seekPlayer = false;
                    follow.followHook = FollowHook.Late;
                    follow.target = spun;
                });
            }
            yield return Frames(240);
            Quaternion before = cameras[2].transform.rotation;
            yield return Frames(30);
            float turned = AngleBetween(before, cameras[2].transform.rotation);
            Check("ASpinAboveTheLimitStopsTheTurnAndBetweenFallsLinearly", () => {
                string failures = "";
                for (int i = 0; i < speeds.Length; ++i)
                    failures = All(failures, Expect(Mathf.Abs(cameras[i].m_TurnFactor - expected[i]) < 0.01f,
                                                    Text(speeds[i]) + " degrees a second give a turn factor of " + Text(cameras[i].m_TurnFactor)));
                return All(failures, Expect(turned < 0.05f, "the camera after the fast spin still turned " + Text(turned) + " degrees"));
            });
            foreach (AutoFollowCamera follow in cameras)
            {
                Destroy(follow.target.gameObject);
                Destroy(follow.gameObject);
            }
        }

        // A target of extent 1 ten units ahead: the field of view eases to atan2(1, 10) x 2 in
        // degrees. A target without renderers measures 0, also with two particle systems under it,
        // each of which gets its particle renderer (left out of the measure).
        IEnumerator FieldOfView()
        {
            GameObject target = new GameObject("Framed");
            target.transform.position = new Vector3(0.0f, 0.0f, 10.0f);
            int particleRenderers = 0;
            for (int side = -1; side <= 1; side += 2)
            {
                GameObject sparks = new GameObject("Sparks");
                sparks.transform.SetParent(target.transform, false);
                sparks.transform.localPosition = new Vector3(3.0f * side, 0.0f, 0.0f);
                sparks.AddComponent<ParticleSystem>();
                particleRenderers += sparks.GetComponent<ParticleSystemRenderer>() != null ? 1 : 0;
            }
            GameObject lens = new GameObject("Lens");
            lens.AddComponent<Camera>().fieldOfView = 60.0f;
            FitTargetFieldOfView fit = Control<FitTargetFieldOfView>("Fit", Vector3.zero, fitter => {
                fitter.seekPlayer = false;
                fitter.followHook = FollowHook.Late;
                fitter.fovEaseTime = 0.05f;
                fitter.target = target.transform;
                lens.transform.SetParent(fitter.transform, false);
            });
            yield return null;
            float measured = fit.m_TargetExtent;
            fit.m_TargetExtent = 1.0f;
            yield return Frames(60);
            float fov = lens.GetComponent<Camera>().fieldOfView;
            Check("TheFieldOfViewEasesToFitTheTarget",
                  () => All(Expect(particleRenderers == 2, "the particle systems have " + particleRenderers + " renderers"),
                            Expect(measured == 0.0f, "a target without renderers measures " + Text(measured)),
                            Expect(Mathf.Abs(fov - 11.4212f) < 0.01f, "the field of view is " + Text(fov))));
            Destroy(fit.gameObject);
            Destroy(target);
        }

        IEnumerator SpringBack()
        {
            GameObject pivot = new GameObject("Pivot");
            OrbitLookCamera orbit = Control<OrbitLookCamera>("Orbit", Vector3.zero, look => {
                look.seekPlayer = false;
                look.pitchSpringsBack = true;
                look.pivot = pivot.transform;
                pivot.transform.SetParent(look.transform, false);
            });
            VirtualInputLayer.SetAxisValue(VirtualInputLayer.kLookVertical, 1.0f);
            yield return null;
            yield return null;
            float tilted = orbit.m_Pitch;
            Vector3 tiltedAngles = pivot.transform.localRotation.eulerAngles;
            VirtualInputLayer.SetAxisValue(VirtualInputLayer.kLookVertical, 0.0f);
            yield return null;
            float released = orbit.m_Pitch;
            float releasedAngle = AngleBetween(pivot.transform.localRotation, Quaternion.identity);
            Check("ASpringingPitchReturnsToLevelAtOnce",
                  () => All(Expect(tilted == -45.0f, "the full axis tilts to " + Text(tilted) + " (" + tiltedAngles + ")"),
                            Expect(released == 0.0f && releasedAngle < 1e-3f, "released, the tilt is " + Text(released) + ", " + Text(releasedAngle) + " degrees")));
            Destroy(orbit.gameObject);
        }
    }
}
