#pragma once

// The RSX PC's side of the CSV and LIMS exports: the lines of each transfer
// written to the file its target name gives, in a folder of the PC's own,
// appended or replacing as the transfer asks, and with a date stamp before
// the extension when the transfer does not ask for the plain name. A target
// name that could leave the folder is refused.
#include "sim/rsx_pc/packets.h"

#include <string>

namespace rsx_pc {

// True for a target name that may stand as a file name in the folder.
bool IsSafeExportName(const std::string& name);

// Writes the transfer's file into `folder`. False when the packet is no
// export transfer, its name is refused or the file cannot be written.
bool WriteExportFile(const std::string& folder, const ReceivedPacket& request);

} // namespace rsx_pc
