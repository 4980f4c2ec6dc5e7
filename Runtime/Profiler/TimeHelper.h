#pragma once
// The engine's clock: seconds since the runtime statics were initialised.

// The first call starts the clock when the init pass has not run yet.
double GetTimeSinceStartup();
