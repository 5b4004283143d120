#pragma once

// The syringe pump's settings: one set per syringe size (speeds, volumes,
// the settling delay), edited one size at a time, and the pump's two
// general settings. "Save" stores the whole list and the dialog stays open;
// picking another size with unsaved changes asks whether to store them
// first. Volumes are shown in the panel's volume unit.
#include <vector>

#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgAdvSyringePumpDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 309;
    static constexpr UINT kSaveId = 1028, kSizeId = 1160, kPrintPictureId = 1186, kHelpPictureId = 1188;
    static constexpr UINT kBackfillId = 1116, kLoopId = 1117, kDelayId = 1158, kAcidBottleId = 1183,
                          kPersulfateBottleId = 1185, kRinseBottleId = 1187, kMiniPrimeId = 1191;
    static constexpr UINT kBubbleStepsId = 1189, kBacklashStepsId = 1190;
    static constexpr UINT kSampleAspirateId = 1230, kSampleDispenseId = 1232, kWasteFlushId = 1000,
                          kReagentAspirateId = 1001;
    explicit CCnfgAdvSyringePumpDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_header; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(m_header); }
    void AfterFetch(bool fetched) override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void AfterStore() override { m_bModified = FALSE; }
    void OnSave();
    void OnSizeChosen();
    void OnSpeedChosen(UINT /*id*/) { MarkChanged(); }
    void OnPrintPicture() { OnPrint(); }
    void OnHelpPicture() { OnHelp(); }
    DECLARE_MESSAGE_MAP()

private:
    // The speed lists, the hidden legacy ones included.
    static constexpr int kSpeedLists = 11;
    void FillSizes();
    void SelectActiveSyringe();
    // Takes the chosen size into the fields, after offering to store the
    // changes of the one shown; the previous size stays when that store fails.
    void ChangeSelection();
    void ApplyEnabling();
    CTOCCnfgSyringePump* Chosen() const;

    CTOCCnfgSyringePumpHeader m_header;
    CTOCCnfgSyringePumpHeader m_sent;
    // The size shown, a copy of the entry it came from (none at opening).
    CTOCCnfgSyringePump m_current;
    CTOCCnfgSyringePump* m_selected = nullptr;
    // The entries the size list offers, by item data.
    std::vector<CTOCCnfgSyringePump*> m_offered;
    CIntegerEdit m_delay, m_bubbleSteps, m_backlashSteps;
    CIntegerEdit m_overfill[4];
    CNumberEdit m_backfill, m_loop, m_acidBottle, m_persulfateBottle, m_rinseBottle, m_miniPrime;
    CDataComboBox m_sizes;
    CDataComboBox m_speeds[kSpeedLists];
};
