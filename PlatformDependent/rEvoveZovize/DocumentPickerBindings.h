#pragma once
// The document picker's native half as its managed half reaches it: the internal calls, and the
// stand-in's replies routed into the engine's plug-in message queue.
void RegisterDocumentPicker();
