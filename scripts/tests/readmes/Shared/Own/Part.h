#pragma once
// The unit of the higher library in a folder with a README of its own.
