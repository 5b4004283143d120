// The Save As dialog run modally and typed into as the operator does: OK
// waits for a name that can become a file name, and the name comes back as
// typed, blanks included.
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"
#include "widgets_test_support.h"

#include <QTimer>

#include <functional>

namespace {

class SaveAsTest : public widgets_test::WidgetsTest {
protected:
    // Runs the dialog; `drive` types into it from inside its modal loop.
    INT_PTR Run(CSaveAsDlg& dialog, const std::function<void(CWnd& name, CWnd& ok)>& drive) {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ui_testing::PumpUntil([&] { return dialog.GetDlgItem(1050) != nullptr; }));
            drive(*dialog.GetDlgItem(1050), *dialog.GetDlgItem(IDOK));
        });
        return dialog.DoModal();
    }
    // Posts the characters to the field and waits for the field's text.
    static void Type(CWnd& name, const CString& characters, const CString& shown) {
        ui_testing::PostChars(name, characters);
        CString text;
        ASSERT_TRUE(ui_testing::PumpUntil([&] {
            name.GetWindowText(text);
            return text == shown;
        })) << text;
    }
};

TEST_F(SaveAsTest, ANameWithItsBlanksIsReturnedAndBlankOrSlashNamesAreRefused) {
    CSaveAsDlg dialog;
    dialog.SetTitleAndName(u"Editor - Method - Save As", u"Save Method \" One \" as ...");
    const INT_PTR result = Run(dialog, [&](CWnd& name, CWnd& ok) {
        EXPECT_EQ(GetWindowTextString(&dialog), CString(u"Editor - Method - Save As"));
        EXPECT_EQ(GetWindowTextString(dialog.GetDlgItem(1027)), CString(u"Save Method \" One \" as ..."));
        EXPECT_FALSE(ok.IsWindowEnabled());
        Type(name, u"   ", u"   ");
        EXPECT_FALSE(ok.IsWindowEnabled()) << "only blanks";
        // Characters a file name may not hold, "/" among them, are refused.
        Type(name, u" a/b:c\\d", u"    abcd");
        EXPECT_TRUE(ok.IsWindowEnabled());
        ui_testing::Tap(ok);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetNewName(), CString(u"    abcd"));
}

TEST_F(SaveAsTest, ALongNameIsCutAndCancelReturnsNoName) {
    CSaveAsDlg dialog;
    const INT_PTR result = Run(dialog, [&](CWnd& name, CWnd& ok) {
        Type(name, u"0123456789012345678901234567890123", u"01234567890123456789012345678901");
        EXPECT_TRUE(ok.IsWindowEnabled());
        ui_testing::Tap(*dialog.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.GetNewName(), CString());
}

TEST_F(SaveAsTest, NamesThatCannotBeFileNamesKeepOkDisabled) {
    EXPECT_TRUE(CSaveAsDlg::IsAcceptableName(u" Test# One "));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u""));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u" \t "));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u".hidden"));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u".."));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u"a\nb"));
    EXPECT_FALSE(CSaveAsDlg::IsAcceptableName(u"a\x7f"));
}

} // namespace
