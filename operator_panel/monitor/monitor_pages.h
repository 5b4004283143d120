#pragma once

// The monitor's six pages (the Sequence page's own header, the others
// stand-ins until each page is built): modeless
// children of the monitor's tab control on their own templates, recording the
// life-line updates they are handed. The Status page answers which state
// machine the operator is looking at.
#include "operator_panel/monitor/crds_data_dlg.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/monitor/status_page.h"
#include "operator_panel/widgets/stand_in_page.h"

class CMonitorSampleDlg : public CStandInPage {
public:
    CMonitorSampleDlg() : CStandInPage("CMonitorSampleDlg", 263) {}
    CMonitorCRDSDataDlg& GetCRDSDataViewer() { return m_crdsViewer; }

private:
    CMonitorCRDSDataDlg m_crdsViewer;
};

class CMonitorResultLogDlg : public CStandInPage {
public:
    CMonitorResultLogDlg() : CStandInPage("CMonitorResultLogDlg", 264) {}
    // The CRDS results of the last sample fetched; none yet.
    const CRingdownPulseResultsData* GetPulseResults() const { return nullptr; }
    const CRingdownSniffResultsData* GetSniffResults() const { return nullptr; }
};

#include "operator_panel/monitor/calibration_page.h"

class CMonitorRunLogDlg : public CStandInPage {
public:
    CMonitorRunLogDlg() : CStandInPage("CMonitorRunLogDlg", 134) {}
};
