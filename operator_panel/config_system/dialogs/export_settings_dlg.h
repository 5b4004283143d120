#pragma once

// The half that the CSV output and the LIMS export settings share: a box
// that switches the output on, the delimiter and frequency lists, the file
// name, append or overwrite, the date-time stamp, header and statistics.
// The four check boxes reach the record only through the box rules below,
// never through the exchange.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/enums.h"

class CExportSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT kAppendId = 1133, kOverwriteId = 1134, kHeaderId = 1148, kFileNameId = 1158,
                          kDateTimeStampId = 1113, kFrequencyId = 1273, kStatisticsId = 1149;

protected:
    // The record's fields of the export.
    struct ExportFields {
        DelimitedFormat& format;
        BOOL& enabled;
        CString& fileName;
        ExportFrequency& frequency;
        BOOL& append;
        BOOL& withoutStamp;
        BOOL& header;
        BOOL& statistics;
    };
    // The ids of the box, of the delimiter list, and the format list's texts
    // for tab, comma and space in their order.
    struct ExportIds {
        UINT enableBox;
        UINT formatList;
        UINT formatTexts[3];
    };
    CExportSettingsDlg(UINT templateId, CWnd* parent, const ConfigDialogProfile& profile,
                       const ExportIds& ids);

    virtual ExportFields Fields() = 0;
    // Further controls the box enables and disables (the LIMS dialog's
    // hidden export folder).
    virtual void EnableMore(bool /*enabled*/) {}

    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    // The boxes from the record, the enabling, and the statistics rule.
    void EnableFields() override;
    void CheckFields(CString& reasons) override;
    void OnOK() override;
    void OnEnableExport();
    void OnSelEndOkFrequency();
    void OnFormatChanged();
    bool ExportChecked() const;
    DECLARE_MESSAGE_MAP()

private:
    void UpdateOutputControls();
    void UpdateChecksFromRecord();
    void UpdateRecordFromChecks();
    // Statistics only once per replicate; otherwise unchecked and not stored.
    void ApplyStatisticsRule();
    void SetCheck(UINT id, bool checked);

    ExportIds m_ids;
    CDataComboBox m_cbFormat;
    CDataComboBox m_cbFrequency;

protected:
    // The period is refused too: no extension can be typed.
    CTextEdit m_edtFileName{0, CString(_T("\"|:?/'<>*\\."))};
};
