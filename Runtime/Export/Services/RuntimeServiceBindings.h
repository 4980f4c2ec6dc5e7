#pragma once
// The script calls of the runtime services: the player connection (inert in this player: nothing
// is connected, registered or sent), the flush of batched jobs and freeing native memory by the
// allocator that handed it out.

// Adds the calls to the internal-call table.
void AddRuntimeServiceBindings();
