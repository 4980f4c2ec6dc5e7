#pragma once
// What the higher library of the README check's fixture builds on the lower one.
