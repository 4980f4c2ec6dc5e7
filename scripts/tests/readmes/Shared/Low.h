#pragma once
// What the lower library of the README check's fixture offers.
