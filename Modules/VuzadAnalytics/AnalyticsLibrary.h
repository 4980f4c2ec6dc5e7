#pragma once
// The analytics library's set-up: the connect settings class (manager slot 17) and the
// "VuzadConnect" and "VuzadAnalytics" modules, bound by name; called once by the engine's start
// (and the data builder's), before the classes and modules are registered.
void RegisterAnalyticsLibrary();
void RegisterModule_VuzadConnect();
void RegisterModule_VuzadAnalytics();
bool IsVuzadConnectModuleInitialized();
