#pragma once
// The internal calls of the managed engine classes that own a small native value (curves,
// gradients, rect offsets): creation and destruction, the curves' keys, evaluation and equality,
// the gradients' equality and the offsets' edges.

// Adds their bindings to the internal-call table; called with the scripting library's registration.
void AddEngineValueClassBindings();
