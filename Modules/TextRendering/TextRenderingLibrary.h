#pragma once
// The text rendering library's classes (the font asset), its module and its script calls, bound
// by name; called once by the engine's start, before the classes are registered.
void RegisterTextRenderingLibrary();
