#pragma once
// Registers the managed SortingLayer's call.
void AddSortingLayerBindings();
