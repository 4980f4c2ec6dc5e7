#pragma once
// What the shell answers the Metal device: the display manager's frame start and end, the main
// display's queues and drawable, the present callback, plug-in device events and the player
// settings the device's capabilities read. Installed with the shell's context hooks; the device
// calls them only when Metal is the chosen rendering API.

void InstallShellMetalServices();
void RemoveShellMetalServices();
