#pragma once
// The networking library's registration: the TLS and web request modules' bindings in the module
// list and the web request module's internal calls.

// Binds the module list's "TLS" to RegisterModule_TLS and "VuzadWebRequest" to
// RegisterModule_VuzadWebRequest, and hands over the internal calls; before the modules are
// initialised and before the scripting runtime starts.
void RegisterNetworkingLibrary();
