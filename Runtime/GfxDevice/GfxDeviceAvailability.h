#pragma once
// What the object model asks of the graphics device layer: whether the main-thread device exists,
// and waiting for the graphics jobs in flight.

// True once the graphics layer has reported its main-thread device.
bool HasGfxDevice();
// Set by the graphics layer when its main-thread device is created (true) or destroyed (false).
void SetGfxDeviceAvailable(bool available);
// Waits until every recorded graphics job has finished, through the handler the graphics layer
// installs with its main-thread device (nothing to wait for without one).
void CompleteAllGraphicsJobs();
void SetCompleteAllGraphicsJobsHandler(void (*handler)());
