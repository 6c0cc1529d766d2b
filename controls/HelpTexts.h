// The editor's help texts: what each control, device row and modulation source row says in
// its tooltip.
#pragma once

#include "controls/HelpEntry.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zorvalinth {

using ParameterHelpTable = std::unordered_map<unsigned, HelpEntry>;

// The help of a parameter by id; the empty entry for ids without one. The table is built once,
// on the first call, and never changes.
[[nodiscard]] HelpEntry parameterHelp(unsigned paramId);
// Fills the parameter table (called once by parameterHelp).
void buildParameterHelp(ParameterHelpTable& table);
// The help of a standalone device row by its exact label; the empty entry for others.
[[nodiscard]] HelpEntry deviceHelp(const std::string& rowLabel);
// The help of a modulation source row by source number (compared as an 8-bit value); the empty
// entry for sources without a row help.
[[nodiscard]] HelpEntry sourceHelp(int source);

} // namespace zorvalinth
