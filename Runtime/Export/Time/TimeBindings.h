#pragma once
// Registers the managed Time class's clock readings.
void AddTimeBindings();
