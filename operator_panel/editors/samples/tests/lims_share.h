#pragma once

// For runs against DeviceHost as a process with a private SMB share: the
// import settings stored on the device as the configuration screen stores
// them.
#include "local_records/testing/smb_server.h"
#include "operator_panel/test_support/panel_fixture.h"

namespace lims_share {

// The import enabled from the share's folder "in" with its credentials.
void SetImportSettings(panel_testing::PanelDriver& panel);

} // namespace lims_share
