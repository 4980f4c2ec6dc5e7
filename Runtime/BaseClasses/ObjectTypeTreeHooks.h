#pragma once
// How the type-tree cache of the serialization layer sees engine objects: their class's ID and
// size, whether the class hosts a managed script, and their type-tree entry point.

// Installs the object model's answers; called by the object model's start-up registration.
void InstallObjectTypeTreeHooks();
