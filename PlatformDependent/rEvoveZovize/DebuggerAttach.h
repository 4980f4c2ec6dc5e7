#pragma once
// The chance to attach a debugger during start-up: a modal "Debug" alert with one button "Ok",
// the main run loop pumped in 0.1 s steps until the button is pressed. Each wait shows its dialog
// at most once per process.

// When the boot option "wait-for-native-debugger" reads true: "You can attach a native debugger
// now if you want".
void WaitForNativeDebugger();
// When the environment variable "VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER" is set or the boot option
// "wait-for-managed-debugger" reads true: "You can attach a managed debugger now if you want".
void WaitForManagedDebugger();

// Shows the dialog with the message and returns once "Ok" was pressed.
void ShowDebuggerDialog(const char* message);
// Forgets that the dialogs were shown (tests).
void ResetDebuggerDialogs();
