// The method editor page and its temperatures dialog as the operator sees
// them, against golden pictures.
#include "operator_panel/editors/method/method_temps_dlg.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

#include <QImage>

namespace {

using namespace method_testing;

// Grabs the method page and its temperatures dialog as pictures and compares them with stored PNG
// files. Each test stores one method and marks it as last loaded before the editor starts, so that
// the page comes up showing it. The grabbing is done on the GUI thread, the comparison on the
// script's side.
const ui_testing::GoldenFolder kGoldens(EDITORS_GOLDEN_DIR);

class MethodGoldensTest : public MethodEditorTest {
protected:
    void StoreShown(TOCOxidationMode oxidation, AnalysisMode mode) {
        TOCMethodStruct method = StoredMethod(_T("Drinking Water"), oxidation, mode);
        // Fixed stamps, as the clock's own time would make the picture differ on every run.
        method.oleDtsCreatedDts = COleDateTime(2026, 3, 14, 9, 30, 0);
        method.oleDtsLastModifiedDts = COleDateTime(2026, 4, 1, 16, 5, 0);
        Store().Store(method);
        Store().SetLastLoaded(method.strName);
    }
    void ExpectPage(const std::string& name) {
        RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
            QImage picture;
            panel.OnGui([&] { picture = GrabWindow(page); });
            kGoldens.ExpectPng(name, picture);
        });
    }
};

TEST_F(MethodGoldensTest, WetChemistryPage) {
    StoreShown(OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC);
    ExpectPage("method_wet.png");
}

TEST_F(MethodGoldensTest, CombustionPage) {
    // Set before the editor starts, so that device and method agree on the oxidation mode.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    StoreShown(OXIDATION_MODE_COMBUSTION, AM_NPOC_TNB);
    ExpectPage("method_combustion.png");
}

TEST_F(MethodGoldensTest, TemperaturesDialog) {
    StoreShown(OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC);
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        panel.Click(&page, kTemps);
        auto* dialog = panel.WaitForWindow<CEditorMethodTempsDlg>();
        ASSERT_NE(dialog, nullptr);
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(*dialog); });
        kGoldens.ExpectPng("temperatures.png", picture);
        // The picture is already taken; the dialog is closed and awaited so that the editor does
        // not end beneath it.
        panel.Click(dialog, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMethodTempsDlg>() == nullptr; }));
    });
}

} // namespace
