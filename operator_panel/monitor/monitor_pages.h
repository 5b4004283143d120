#pragma once

// The monitor's pages, modeless children of its tab control on their own
// templates, and the CRDS viewer the Sample page opens.
#include "operator_panel/monitor/calibration_page.h"
#include "operator_panel/monitor/crds_data_dlg.h"
#include "operator_panel/monitor/result_log_page.h"
#include "operator_panel/monitor/run_log_page.h"
#include "operator_panel/monitor/sample_page.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/monitor/status_page.h"
