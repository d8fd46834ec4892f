// The keys of a vessel's lines that the host reads and writes itself; the rest of a vessel's
// block is its module's.
#pragma once

namespace vk::host {

// Written for every vessel by the default clbkSaveState.
inline constexpr const char *kHostLines[] = {"STATUS", "POS",  "HEADING",  "RPOS",   "RVEL",
                                             "AROT",   "VROT", "PRPLEVEL", "THLEVEL"};
// Read in place of RPOS and RVEL, never written.
inline constexpr const char *kHostStateForms[] = {"ELEMENTS", "ENTRY"};

}  // namespace vk::host
