#pragma once
// The GI library's registration: the player's start calls it. It installs the engine's
// allocation and log hooks into the GI kit: kit objects are allocated under the memory label
// "GI", and the kit's messages reach the log sink (errors and warnings) or the console. The
// static initialisation installs the same hooks and then the realtime GI runtime, which its
// clean-up removes before the hooks.
void RegisterGILibrary();
