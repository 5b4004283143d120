#pragma once

// The device's date and time: shown as read from DeviceHost (again every
// minute) and set from six lists with "Apply". It edits no settings record;
// the clock it sets is the device's, never the host's.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/util/toc_gen_util.h"

class CCnfgSysDateTimeDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 249;
    static constexpr UINT kDisplayId = 1312;
    static constexpr UINT kYearId = 1313;
    static constexpr UINT kMonthId = 1314;
    static constexpr UINT kDayId = 1315;
    static constexpr UINT kHourId = 1316;
    static constexpr UINT kAmPmId = 1317;
    static constexpr UINT kMinuteId = 1318;
    static constexpr UINT kApplyId = 1311;
    static constexpr UINT_PTR kRefreshTimer = 2;
    static constexpr UINT kRefreshMs = 60000;

    explicit CCnfgSysDateTimeDlg(UINT templateId = IDD, CWnd* parent = nullptr);

    // Sets the device clock to the lists' date and time.
    virtual void Apply();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnApplyButton();
    void OnTimer(UINT_PTR id);
    void OnSelEndOkYearMonth();
    void OnSelEndOkOther();
    DECLARE_MESSAGE_MAP()

private:
    // Reads the device time into m_stDevice; false (told once per outage)
    // when the read failed.
    bool LoadDeviceTime(BOOL showBusy);
    void ShowDeviceTime();
    void FillCombos();
    void SelectFromSystemTime();
    void UpdateDayList();
    // The lists' date and time; false when they name no valid date.
    bool ReadSelection(SYSTEMTIME& time) const;
    void EnableApply();
    CString Reason(const CString& error) const;

    SYSTEMTIME m_stDevice{};
    bool m_read = false;
    bool m_filled = false;
    // A read failure was told and no read has succeeded since.
    bool m_outage = false;
    CDataComboBox m_cbYear, m_cbMonth, m_cbDay, m_cbHour, m_cbMinute, m_cbAMPM;
};
