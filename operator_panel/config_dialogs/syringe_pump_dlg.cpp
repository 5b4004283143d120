/*
 * Edits the syringe pump settings one syringe size at a time, together with two step counts shared
 * by all sizes. The fetched m_header owns a list of pumps; FillSizes offers those that fit the
 * oxidation mode, m_current is the working copy behind the fields, and m_selected points to the
 * pump it came from. A save pass of DoDataExchange writes m_current back through m_selected, so
 * the list in m_header is up to date before RecordToSend copies it. ChangeSelection is the one
 * place where the shown size changes, and it first settles unsaved changes. Saving leaves the
 * dialog open.
 */
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/status/status_struct.h"

using panel_text::Text;

namespace {

// Speed list ids, in the order of CCnfgAdvSyringePumpDlg::m_speeds.
constexpr UINT kSpeedIds[] = {1230, 1232, 1122, 1231, 1233, 1175, 1177, 1179, 1181, 1000, 1001};
// The hidden legacy overfill edits.
constexpr UINT kOverfillIds[] = {1168, 1170, 1174, 1178};
// Prompts, kOverfillIds, m_overfill and OverfillField share one index, so a new or moved entry has
// to change in all four. Index 1, for example, is edit 1170, the acid prompt and
// sAcidOverfillVolpct.
constexpr UINT kOverfillPrompts[] = {config_text::kSampleOverfillPrompt, config_text::kAcidOverfillPrompt,
                                     config_text::kPersulfateOverfillPrompt,
                                     config_text::kRinseOverfillPrompt};

// Gives the field behind a speed list, in the order of kSpeedIds: index 2 is list 1122 and
// sTCDispenseSpeedpct, index 9 is list 1000 and sWasteFlushSpeedpct. The index must be 0 to 10, as
// it is not checked. The pointer leads into the given pump, so writing through it changes that
// pump.
short* SpeedField(CTOCCnfgSyringePump& pump, int index) {
    short* const fields[] = {
        &pump.sSmplAspirateSpeedpct,  &pump.sSmplDispenseSpeedpct,   &pump.sTCDispenseSpeedpct,
        &pump.sAcidAspirateSpeedpct,  &pump.sAcidDispenseSpeedpct,   &pump.sPsulfAspirateSpeedpct,
        &pump.sPsulfDispenseSpeedpct, &pump.sRinseAspirateSpeedpct,  &pump.sRinseDispenseSpeedpct,
        &pump.sWasteFlushSpeedpct,    &pump.sReagentAspirateSpeedpct};
    return fields[index];
}
// The index must be 0 to 3, in the order of kOverfillIds; it is not checked.
short* OverfillField(CTOCCnfgSyringePump& pump, int index) {
    short* const fields[] = {&pump.sSmplOverfillVolpct, &pump.sAcidOverfillVolpct, &pump.sPsulfOverfillVolpct,
                             &pump.sRinseOverfillVolpct};
    return fields[index];
}

// A speed in percent: the twelve steps, and a stored value that none is as
// an item of its own, so that it goes back unchanged.
void DDX_Speed(CDataExchange* dx, int id, CComboBox& combo, short& value) {
    // The steps are filled in on each load, before the value selects its item, because every
    // change of size loads the lists again.
    if (!dx->m_bSaveAndValidate) {
        DDX_Control(dx, id, combo);
        FillNumberList(combo, {2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    }
    // The list exchange works on an int, so the short field goes through a local and is written
    // back afterwards.
    int whole = value;
    DDX_NumberList(dx, id, combo, whole);
    value = static_cast<short>(whole);
}

ConfigDialogProfile SyringePumpProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("FindAllSyringePumps");
    profile.storeCommand = _T("UpdateSyringePumps");
    profile.payloadType = 16;
    profile.displayName = config_text::kSyringePumpName;
    profile.activity = 13;
    profile.loadingText = config_text::kLoadingSyringePumps;
    profile.updatingText = config_text::kUpdatingSyringePumps;
    profile.helpPage = _T("Cnfg-Adv-SyringePump.html");
    profile.printCode = 16;
    profile.storeButton = CCnfgAdvSyringePumpDlg::kSaveId;
    // Several sizes can be edited one after another, so a successful save does not end the dialog.
    profile.closesOnStore = false;
    profile.refusalFormat = config_text::kSaveFailed;
    profile.separateRefusal = false;
    // Defaults after a failed fetch are stored only with the next change.
    profile.modifiedAfterFailedFetch = false;
    return profile;
}

} // namespace

// The ranges together cover all ids in kSpeedIds. The range 1175 to 1181 also spans 1178, an
// overfill edit, but edits do not send CBN_SELENDOK.
BEGIN_MESSAGE_MAP(CCnfgAdvSyringePumpDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgAdvSyringePumpDlg::kSaveId, OnSave)
ON_CBN_SELENDOK(CCnfgAdvSyringePumpDlg::kSizeId, OnSizeChosen)
ON_CONTROL_RANGE(CBN_SELENDOK, 1000, 1001, OnSpeedChosen)
ON_CONTROL_RANGE(CBN_SELENDOK, 1122, 1122, OnSpeedChosen)
ON_CONTROL_RANGE(CBN_SELENDOK, 1175, 1181, OnSpeedChosen)
ON_CONTROL_RANGE(CBN_SELENDOK, 1230, 1233, OnSpeedChosen)
// The pictures sit on other ids than the other dialogs' (1186 is Print here).
ON_STN_CLICKED(CCnfgAdvSyringePumpDlg::kPrintPictureId, OnPrintPicture)
ON_STN_CLICKED(CCnfgAdvSyringePumpDlg::kHelpPictureId, OnHelpPicture)
END_MESSAGE_MAP()

CCnfgAdvSyringePumpDlg::CCnfgAdvSyringePumpDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, SyringePumpProfile()) {}

void CCnfgAdvSyringePumpDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdits(dx, {{kDelayId, m_delay},
                   {kBackfillId, m_backfill},
                   {kLoopId, m_loop},
                   {kAcidBottleId, m_acidBottle},
                   {kPersulfateBottleId, m_persulfateBottle},
                   {kRinseBottleId, m_rinseBottle},
                   {kMiniPrimeId, m_miniPrime},
                   {kBubbleStepsId, m_bubbleSteps},
                   {kBacklashStepsId, m_backlashSteps}});
    for (int i = 0; i < 4; ++i)
        BindEdit(dx, static_cast<int>(kOverfillIds[i]), m_overfill[i]);
    DDX_Control(dx, kSizeId, m_sizes);
    // With no size chosen the size's fields are empty: nothing to read back.
    if (!dx->m_bSaveAndValidate || m_selected != nullptr) {
        for (int i = 0; i < 4; ++i)
            DDX_Text(dx, static_cast<int>(kOverfillIds[i]), *OverfillField(m_current, i));
        for (int i = 0; i < kSpeedLists; ++i)
            DDX_Speed(dx, static_cast<int>(kSpeedIds[i]), m_speeds[i], *SpeedField(m_current, i));
        DDX_Text(dx, kDelayId, m_current.sDelayAfterAspDisp);
        DDX_Volume(dx, kBackfillId, m_current.dSyringeFlushVol);
        DDX_Volume(dx, kLoopId, m_current.dSyringeLoopVol);
        DDX_Volume(dx, kAcidBottleId, m_current.dVolToAcidBottle);
        DDX_Volume(dx, kPersulfateBottleId, m_current.dVolToPsulfBottle);
        DDX_Volume(dx, kRinseBottleId, m_current.dVolToRinseBottle);
    }
    DDX_Volume(dx, kMiniPrimeId, m_current.dMiniPrimeVol);
    DDX_Text(dx, kBubbleStepsId, m_header.nBubbleAspirateMotorSteps);
    DDX_Text(dx, kBacklashStepsId, m_header.nBacklashSteps);
    // This comes last so that the pump in m_header's list receives all the values just read.
    // Without it the edits would stay in m_current and never reach the record that is sent.
    if (dx->m_bSaveAndValidate && m_selected != nullptr)
        *m_selected = m_current;
}

void CCnfgAdvSyringePumpDlg::SetUpFields() {
    for (int i = 0; i < 4; ++i)
        SetUpNumber(m_overfill[i], Text(kOverfillPrompts[i]), 0, 100);
    SetUpNumber(m_delay, Text(config_text::kSyringeDelayPrompt), 0, 10);
    SetUpNumber(m_bubbleSteps, Text(config_text::kBubbleStepsPrompt), 0, 48000);
    SetUpNumber(m_backlashSteps, Text(config_text::kBacklashStepsPrompt), 0, 48000);
    struct Volume {
        CNumberEdit& edit;
        double maximum;
        UINT format, labelId;
    };
    // The rows hold references to the member edits, so the set-up reaches the dialog's own fields.
    // Each row pairs an edit with its upper limit and the label that repeats its format with the
    // unit.
    for (const Volume& volume : {Volume{m_acidBottle, 5000, config_text::kAcidBottleFormat, 1239},
                                 Volume{m_persulfateBottle, 5000, config_text::kPersulfateBottleFormat, 1240},
                                 Volume{m_miniPrime, 5000, config_text::kMiniPrimeFormat, 1244},
                                 Volume{m_rinseBottle, 5000, config_text::kRinseBottleFormat, 1241},
                                 Volume{m_backfill, 10000, config_text::kBackfillFormat, 1242},
                                 Volume{m_loop, 26000, config_text::kLoopVolumeFormat, 1243}}) {
        SetupVolumeEdit(&volume.edit, 0, volume.maximum, volume.format);
        volume.edit.ModifyFlags(kFieldFlags, 0);
        SetDlgItemText(static_cast<int>(volume.labelId), FormatWithVolumeUnit(volume.format));
    }
}

// The conversion must be done before a pump is copied into m_current, or the fields would show
// stored units. FillSizes may run first, because it looks at sizes and names but not at volumes.
void CCnfgAdvSyringePumpDlg::AfterFetch(bool /*fetched*/) {
    FillSizes();
    ConvertSyringePumpUnits(&m_header, FALSE);
}

// Combustion offers the 1, 2.5, 5 and 10 mL syringes, wet chemistry every named size except 500
// uL, and any other mode leaves the list empty. m_offered borrows its pointers from m_header's
// list, so it has to be rebuilt whenever that list is replaced; m_selected is cleared for the same
// reason.
void CCnfgAdvSyringePumpDlg::FillSizes() {
    m_sizes.ResetContent();
    m_offered.clear();
    m_selected = nullptr;
    const int mode = GetDeviceOxidationMode();
    for (POSITION at = m_header.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        // GetNext moves the position on before the tests below, so skipping a pump still advances
        // the loop.
        CTOCCnfgSyringePump* pump = m_header.lstSyringePumps.GetNext(at);
        if (pump == nullptr)
            continue;
        const SyringeSize size = pump->syringesizePump;
        const CString name = CTOCCnfgSyringePump::GetSyringeName(size);
        bool offered = false;
        if (mode == OXIDATION_MODE_COMBUSTION)
            offered =
                size == SYRINGE_1ML || size == SYRINGE_2_5ML || size == SYRINGE_5ML || size == SYRINGE_10ML;
        else if (mode == OXIDATION_MODE_WET_CHEMISTRY)
            offered = size != SYRINGE_500UL && !name.IsEmpty();
        if (!offered)
            continue;
        // The item carries its index in m_offered, so a pump is found by item data and not by its
        // place in the list.
        ComboAddItem(m_sizes, name, static_cast<DWORD>(m_offered.size()));
        m_offered.push_back(pump);
    }
}

void CCnfgAdvSyringePumpDlg::EnableFields() {
    SelectActiveSyringe();
}

// Picks the syringe the device reports as active. If that size is not offered, the fallback is a
// fixed position: in combustion mode the first item for sizes below 1 mL and the third for those
// above 5 mL, otherwise the second item for 500 uL.
void CCnfgAdvSyringePumpDlg::SelectActiveSyringe() {
    const SyringeSize active = GetGlobalStatus().GetActiveSyringeSize();
    int item = -1;
    for (int i = 0; i < m_sizes.GetCount() && item < 0; ++i)
        if (m_offered[m_sizes.GetItemData(i)]->syringesizePump == active)
            item = i;
    if (item < 0) {
        if (GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION)
            item = active < SYRINGE_1ML ? 0 : (active > SYRINGE_5ML ? 2 : -1);
        else
            item = active == SYRINGE_500UL ? 1 : -1;
    }
    // A fallback position may lie beyond a short list: with two items, position 2 becomes -1 and
    // nothing is selected. SetCurSel sends no notification, so ChangeSelection has to be called
    // directly.
    m_sizes.SetCurSel(item < m_sizes.GetCount() ? item : -1);
    ChangeSelection();
}

CTOCCnfgSyringePump* CCnfgAdvSyringePumpDlg::Chosen() const {
    const int item = m_sizes.GetCurSel();
    return item < 0 ? nullptr : m_offered[m_sizes.GetItemData(item)];
}

void CCnfgAdvSyringePumpDlg::OnSizeChosen() {
    ChangeSelection();
}

// When this runs after a click, the list already shows the new size while m_current and m_selected
// still belong to the old one. That is why Store, if the operator answers yes, saves the old
// size's values. After a no, the working copy is replaced by the chosen pump and the typed values
// are dropped.
void CCnfgAdvSyringePumpDlg::ChangeSelection() {
    CTOCCnfgSyringePump* chosen = Chosen();
    if (m_bModified) {
        // The fields still show the size chosen before; a store that does not
        // succeed keeps it shown, with its changes.
        if (AfxMessageBox(Text(config_text::kSyringeChangedQuestion), MB_YESNO | MB_ICONQUESTION) == IDYES &&
            !Store()) {
            // Puts the list back on the size that the fields still show. If no size was selected
            // before, previous stays -1 and the list shows none; m_bModified stays set, so the
            // question comes again at the next change.
            int previous = -1;
            for (int i = 0; i < m_sizes.GetCount(); ++i)
                if (m_offered[m_sizes.GetItemData(i)] == m_selected)
                    previous = i;
            m_sizes.SetCurSel(previous);
            return;
        }
        m_bModified = FALSE;
    }
    if (chosen != nullptr) {
        m_current = *chosen;
        m_selected = chosen;
    }
    // The order matters: a load fills the size's fields even when no size is chosen, and
    // ApplyEnabling then empties and disables them.
    ShowRecord();
    ApplyEnabling();
}

void CCnfgAdvSyringePumpDlg::ApplyEnabling() {
    const BOOL chosen = m_sizes.GetCurSel() >= 0 ? TRUE : FALSE;
    for (const UINT id : {1168u, 1170u, 1174u, 1178u, 1183u, 1185u, 1187u, 1116u, 1117u, 1158u}) {
        GetDlgItem(id)->EnableWindow(chosen);
        if (!chosen)
            ClearField(id);
    }
    for (CDataComboBox& speed : m_speeds) {
        speed.EnableWindow(chosen);
        if (!chosen)
            speed.SetCurSel(-1);
    }
}

UINT CCnfgAdvSyringePumpDlg::NoticeId() const {
    return config_text::kSyringeNotice;
}

// Fields that cannot be edited are skipped, so the emptied fields of an unchosen size do not block
// a save of the shared step counts. Speeds come from lists and need no check.
void CCnfgAdvSyringePumpDlg::CheckFields(CString& reasons) {
    const struct {
        UINT id;
        const CNumberBehavior& edit;
    } fields[] = {{1168, m_overfill[0]},
                  {1170, m_overfill[1]},
                  {1174, m_overfill[2]},
                  {1178, m_overfill[3]},
                  {kAcidBottleId, m_acidBottle},
                  {kPersulfateBottleId, m_persulfateBottle},
                  {kRinseBottleId, m_rinseBottle},
                  {kBackfillId, m_backfill},
                  {kLoopId, m_loop},
                  {kDelayId, m_delay},
                  {kMiniPrimeId, m_miniPrime},
                  {kBubbleStepsId, m_bubbleSteps},
                  {kBacklashStepsId, m_backlashSteps}};
    for (const auto& field : fields)
        if (Editable(field.id))
            CheckEdit(field.edit, reasons);
}

void CCnfgAdvSyringePumpDlg::OnSave() {
    if (m_bModified)
        Store();
}

// Sends the whole header and not just the shown size, so changes to the current size count only
// once a save pass has copied them into the list.
CObject* CCnfgAdvSyringePumpDlg::RecordToSend() {
    m_sent = m_header;
    ConvertSyringePumpUnits(&m_sent, TRUE);
    return &m_sent;
}
