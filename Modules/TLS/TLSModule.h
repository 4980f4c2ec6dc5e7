#pragma once
// The networking library's registration: the TLS module's binding in the module list.

// Binds the module list's "TLS" to RegisterModule_TLS; before the modules are initialised.
void RegisterNetworkingLibrary();
