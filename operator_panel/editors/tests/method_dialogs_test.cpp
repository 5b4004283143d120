// The method list and the temperatures dialog, opened from the method editor
// page as the operator opens them, against the fake device.
#include "operator_panel/editors/method/method_open_dlg.h"
#include "operator_panel/editors/method/method_temps_dlg.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/shell/busy_dialog.h"

namespace {

using namespace method_testing;

// Control ids on the temperatures dialog. The page's own buttons, such as kOpen, come from the
// method_editor namespace, so both sets can be used here unqualified.
enum : UINT { kTicReact = 1096, kTocReact = 1098, kTocDetect = 1099, kSolidsReact = 1217, kReset = 1026 };

// Adds to the editor fixture the opening and closing of the temperatures dialog, so a test can
// open it several times on one page and check the method between the openings.
class MethodDialogsTest : public MethodEditorTest {
protected:
    // The temperatures dialog opened from the page; `script` works it and
    // closes it.
    void WithTemperatures(PanelDriver& panel, CEditorMethodDlg& page,
                          const std::function<void(CEditorMethodTempsDlg&)>& script) {
        // Press would return only once the button's handler has ended, and a dialog that the
        // handler runs modally would be gone by then; hence Click, followed by a wait for the
        // window.
        panel.Click(&page, kTemps);
        auto* dialog = panel.WaitForWindow<CEditorMethodTempsDlg>();
        // A fatal assertion returns from this helper only: the script is then skipped, but the
        // calling test goes on.
        ASSERT_NE(dialog, nullptr);
        script(*dialog);
        // The script must have closed the dialog, or this wait fails. Waiting here also keeps the
        // next call from finding the old window.
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMethodTempsDlg>() == nullptr; }));
    }
    static CString FieldText(PanelDriver& panel, CWnd& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { dialog.GetDlgItem(id)->GetWindowText(text); });
        return text;
    }
};

TEST_F(MethodDialogsTest, TemperaturesAreWrittenIntoTheMethodOnlyOnAChangedValidOk) {
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    TOCMethodStruct stored = StoredMethod(_T("Hot"), OXIDATION_MODE_COMBUSTION, AM_ALT_TC);
    // The 7 is a marker: the 0 expected at the end proves that the reset replaced the hidden value
    // and OK wrote it.
    stored.wTOCTCReactTemp = 7; // no control shows it in combustion
    Store().Store(stored);
    // Set before the panel runs, because the test opens no method itself and relies on the page
    // showing this one.
    Store().SetLastLoaded(_T("Hot"));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        // Unchanged: IDCANCEL, the page stays unmodified.
        WithTemperatures(panel, page, [&](CEditorMethodTempsDlg& dialog) {
            bool hidden = false;
            panel.OnGui([&] { hidden = !dialog.GetDlgItem(kTocReact)->IsWindowVisible(); });
            EXPECT_TRUE(hidden);
            // StoredMethod sets no temperature, so 680 is what Initialize gives for combustion.
            EXPECT_EQ(FieldText(panel, dialog, kTocDetect), CString(_T("680")));
            panel.Click(&dialog, IDOK);
        });
        EXPECT_FALSE(page.IsModified());
        // Out of range: told, and the dialog stays open.
        WithTemperatures(panel, page, [&](CEditorMethodTempsDlg& dialog) {
            panel.Type(&dialog, kTocDetect, _T("400"));
            panel.Click(&dialog, IDOK);
            ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() >= 1; }));
            // Find returning 0 means that the box starts with this text; whatever follows the
            // field's name is left open.
            EXPECT_EQ(BoxTexts().back().Find(_T("[E.02.0044] Could not update React/Detect Temperatures\r\n")
                                             _T("Reason(s):\n\rTC Detect Temp.")),
                      0)
                << BoxTexts().back().ToUtf8();
            EXPECT_TRUE(panel.Exists(&dialog));
            // Cancel drops the refused 400, so the page must still be unmodified and the next
            // opening starts from the stored values.
            panel.Click(&dialog, IDCANCEL);
        });
        EXPECT_FALSE(page.IsModified());
        // Reset Defaults, then a change: written on OK, the hidden value carried.
        Answer({true, true});
        WithTemperatures(panel, page, [&](CEditorMethodTempsDlg& dialog) {
            // The field already shows 680, so without another value typed first the wait after
            // Reset would pass at once and prove nothing.
            panel.Type(&dialog, kTocDetect, _T("900"));
            panel.Click(&dialog, kReset);
            ASSERT_TRUE(panel.WaitUntil([&] { return FieldText(panel, dialog, kTocDetect) == _T("680"); }));
            // Typed only after the reset has shown its effect, so the reset cannot overwrite the
            // 75.
            panel.Type(&dialog, kTicReact, _T("75"));
            panel.Click(&dialog, IDOK);
        });
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.GetMethod().wTICReactTemp, 75);
        EXPECT_EQ(page.GetMethod().wTOCTCDetectTemp, 680);
        EXPECT_EQ(page.GetMethod().wTOCTCReactTemp, 0)
            << "the reset's combustion default, carried by the hidden edit";
        EXPECT_EQ(page.GetMethod().wSolidsReactTemp, 900) << "hidden without a solids module, still written";
    });
}

TEST_F(MethodDialogsTest, ACalibratedMethodKeepsItsTemperatures) {
    // The last argument adds a calibration summary, the one difference from an uncalibrated method
    // of this mode.
    Store().Store(StoredMethod(_T("Done"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC, true));
    Store().SetLastLoaded(_T("Done"));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        WithTemperatures(panel, page, [&](CEditorMethodTempsDlg& dialog) {
            // Starts as true so that the check fails unless the GUI thread really read a disabled
            // control.
            bool enabled = true;
            panel.OnGui([&] { enabled = dialog.GetDlgItem(kTicReact)->IsWindowEnabled() != FALSE; });
            EXPECT_FALSE(enabled);
            panel.Click(&dialog, IDOK);
        });
        EXPECT_FALSE(page.IsModified());
    });
}

TEST_F(MethodDialogsTest, TheMethodListIsSortedAndAFailedListIsTold) {
    // The mixed case matters: the expected order is alpha, Lake, Zinc, while a plain character
    // comparison would put alpha last.
    for (const CString name : {_T("Zinc"), _T("alpha"), _T("Lake")}) {
        Store().Store(StoredMethod(name, OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    }
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        panel.Click(&page, kDelete);
        auto* list = panel.WaitForWindow<CEditorMethodOpenDlg>();
        ASSERT_NE(list, nullptr);
        // The names are read only once the busy dialog has gone, as the list may not be filled
        // before that.
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        std::vector<CString> names;
        CString caption;
        bool okEnabled = true;
        panel.OnGui([&] {
            auto* box = dynamic_cast<CListBox*>(list->GetDlgItem(1028));
            for (int i = 0; i < box->GetCount(); ++i) {
                CString text;
                box->GetText(i, text);
                names.push_back(text);
            }
            list->GetWindowText(caption);
            okEnabled = list->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
        });
        EXPECT_EQ(names.size(), 3u);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const CString& a, const CString& b) {
            return a.CompareNoCase(b) < 0;
        }));
        EXPECT_TRUE(caption.IsEmpty()) << "no caption when picking a method to delete";
        // Nothing has been selected yet, so OK has to be disabled.
        EXPECT_FALSE(okEnabled);
        panel.Click(list, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMethodOpenDlg>() == nullptr; }));
        EXPECT_TRUE(BoxTexts().empty()) << "Cancel deletes nothing";
        // Set only now, so the first list loads normally and the next request for the names fails.
        Store().SetFailure(_T("FindAllMethodKeys"), _T("Disk error"));
        panel.Click(&page, kOpen);
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 1; }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0008] Unable to retrieve method list.\nReason(s):\n\rDisk error")));
        // No button is clicked here: after a failed load the list dialog has to close by itself.
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMethodOpenDlg>() == nullptr; }));
    });
    // Checked on both sides: no delete request reached the device, and the store still holds its
    // three methods.
    EXPECT_TRUE(Device().RequestsOf(_T("DeleteMethod")).empty());
    EXPECT_EQ(Store().Names().size(), 3u);
}

} // namespace
