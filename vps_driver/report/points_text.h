// Lengths as the settings show them to a user: "612 pts", "8.5 pts".
#pragma once

#include <cstdint>

// A decimal number of at most three places, without trailing zeros, then
// " pts", stored as a PString in `field`.
void StorePointsText(uint8_t* field, double points);
