#pragma once
// Registers the managed Application's, QualitySettings' and Screen's calls answered by the player.
void AddApplicationBindings();
