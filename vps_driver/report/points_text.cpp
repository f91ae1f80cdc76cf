/*
 * Writes a points value as short text into a PString field, e.g. 8.5 becomes "8.5 pts".
 */
#include "report/points_text.h"

#include <cstdio>
#include <string>

#include "common/pstring.h"

void StorePointsText(uint8_t* field, double points) {
    char number[64];
    std::snprintf(number, sizeof number, "%.3f", points);
    std::string text(number);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // -0.0001 prints as "-0.000", which trims to "-0".
    if (text == "-0") text = "0";
    text += " pts";
    PStrFromCStr(field, text.c_str());
}
