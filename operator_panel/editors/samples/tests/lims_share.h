#pragma once

// A private SMB share holding LIMS import files, for runs against DeviceHost
// as a process: the share's files made readable to the server, and the
// import settings stored on the device as the configuration screen stores
// them.
#include <string>
#include <utility>
#include <vector>

#include "local_records/tests/export_smb_server.h"
#include "operator_panel/test_support/panel_fixture.h"

namespace lims_share {

// Whether the runs can take place here: smbd installed, or CI, which must
// have it.
bool Available();
// Starts the server with the files (name, text) in the share's folder "in";
// false with the reason when it cannot.
bool Start(export_test::SmbServer& server, const std::vector<std::pair<std::string, std::string>>& files,
           std::string& reason);
// The device of the flash-store root in use reads the share's port at its
// start (a fatal failure when it cannot be stored).
void UseSharePort(const export_test::SmbServer& server);
// The import enabled from the share's folder "in" with its credentials.
void SetImportSettings(panel_testing::PanelDriver& panel);

} // namespace lims_share
