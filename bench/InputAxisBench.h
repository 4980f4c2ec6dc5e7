#pragma once
// The names of the input manager's default axes, in order (duplicates kept), filled by the set-up.
#include <string>
#include <vector>

const std::vector<std::string>& DefaultAxisNames();
