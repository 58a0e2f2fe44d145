#pragma once
// The rule hosts record touch automation and undo steps by, checked over a
// whole scenario: every automate of a parameter lies between a begin-edit and an
// end-edit of that parameter; gestures never nest or overlap; every end-edit
// closes the open gesture; nothing is left open. Reports are texts as the test
// hosts write them: "begin 1", "automate 1 0.25" (anything after the index is
// ignored), "end 1"; other texts are skipped.
#include <cstdio>
#include <string>
#include <vector>

// Empty when the reports keep the rule, else what broke it and where.
inline std::string EditBracketFault(const std::vector<std::string>& reports)
{
    int open = -1;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        char kind[16] = {};
        int index = -1;
        if (std::sscanf(reports[i].c_str(), "%15s %d", kind, &index) != 2) continue;
        const std::string what = kind;
        const std::string where = " at report " + std::to_string(i) + " (" + reports[i] + ")";
        if (what == "begin") {
            if (open >= 0) return "begin inside the open gesture of " + std::to_string(open) + where;
            open = index;
        } else if (what == "automate") {
            if (open != index) return "automate outside a gesture of its parameter" + where;
        } else if (what == "end") {
            if (open != index) return "end without its begin" + where;
            open = -1;
        }
    }
    if (open >= 0) return "gesture of " + std::to_string(open) + " left open";
    return {};
}
