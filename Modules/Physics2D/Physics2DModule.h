#pragma once
// The module "Physics2D" with the module registry: its start makes and installs the 2D physics
// manager, its end removes it.
void RegisterModule_Physics2D();
