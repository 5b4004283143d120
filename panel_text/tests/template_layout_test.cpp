// Every dialog and page template of the panel, laid out as the panel lays it
// out (its font, its dialog units, the device's 480x640 screen): each window
// lies on the screen and each control inside its window, no two controls
// cover each other (a group box and what it frames aside), and every text
// and caption fits its control. A closed drop-down list is one line high;
// its template height is the list's when it drops.
#include "platform/os/module.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/text_fit.h"
#include "platform/ui/testing/windows.h"

#include <QComboBox>

#include <filesystem>
#include <sstream>

namespace {

using platform::ui::kCaptionButtonWidth;
using platform::ui::kScreenHeight;
using platform::ui::kScreenWidth;

// One control as the panel shows it: its template line, where it lies on
// the screen and its window.
struct Control {
    const DialogControlTemplate* item;
    CRect place;
    CWnd* window;
};

std::string Describe(const DialogControlTemplate& item) {
    std::ostringstream text;
    text << item.className << " " << item.id;
    if (item.text != nullptr && item.text[0] != '\0')
        text << " \"" << item.text << "\"";
    return text.str();
}

std::string Describe(const CRect& rect) {
    std::ostringstream text;
    text << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
    return text.str();
}

bool IsClass(const DialogControlTemplate& item, const char* name) {
    return std::string_view(item.className) == name;
}

bool IsGroupBox(const DialogControlTemplate& item) {
    return IsClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// A frame that other controls lie on: a group box or a tab control.
bool Frames(const DialogControlTemplate& item) {
    return IsGroupBox(item) || IsClass(item, "SYSTABCONTROL32");
}

// The closed box: the line that shows the choice.
CRect ClosedComboBox(const Control& control) {
    const auto* box = qobject_cast<QComboBox*>(control.window->Widget());
    const int line = box == nullptr ? control.place.Height() : box->sizeHint().height();
    CRect closed = control.place;
    closed.bottom = closed.top + std::min(closed.Height(), line);
    return closed;
}

CRect Shown(const Control& control) {
    return IsClass(*control.item, "COMBOBOX") ? ClosedComboBox(control) : control.place;
}

class TemplateLayoutTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const platform::Module module = platform::Module::Load("panel_text");
        const auto table = module.GetProc<const DialogTemplate*(std::size_t*)>(QXCTOC_DIALOG_TABLE_SYMBOL);
        ASSERT_NE(table, nullptr) << platform::Module::LoadError();
        platform::ui::ClearDialogTemplates();
        platform::ui::AddDialogTemplates(table);
        platform::ui::SetBitmapResourceFolder(
            (std::filesystem::path(module.FilePath()).parent_path() / "panel_text").string());
        // The main window that holds the pages, over the whole screen.
        CWnd screen;
        ASSERT_TRUE(screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE,
                                    CRect(0, 0, kScreenWidth, kScreenHeight), nullptr, 0));
        std::size_t count = 0;
        const DialogTemplate* dialogs = table(&count);
        for (std::size_t i = 0; i < count; ++i)
            LayOut(dialogs[i], screen);
        screen.DestroyWindow();
    }
    static void TearDownTestSuite() { platform::ui::ClearDialogTemplates(); }

    static void LayOut(const DialogTemplate& dialog, CWnd& screen) {
        std::ostringstream name;
        name << "dialog " << dialog.id << " \"" << dialog.caption << "\": ";
        CDialog window;
        if (!window.Create(dialog.id, (dialog.style & WS_CHILD) != 0 ? &screen : nullptr)) {
            ms_outside.push_back(name.str() + "cannot be made");
            return;
        }
        CRect frame;
        window.GetWindowRect(&frame);
        if (!CRect(0, 0, kScreenWidth, kScreenHeight).PtInRect(frame.TopLeft()) ||
            frame.right > kScreenWidth || frame.bottom > kScreenHeight)
            ms_outside.push_back(name.str() + "lies at " + Describe(frame) + ", off the screen");
        CheckCaption(dialog, window, frame, name.str());
        CRect client;
        window.GetClientRect(&client);
        window.ClientToScreen(&client);
        std::vector<Control> controls;
        for (CWnd* child : ui_testing::LiveWindows())
            if (child->GetParent() == &window && controls.size() < dialog.controlCount) {
                CRect place;
                child->GetWindowRect(&place);
                controls.push_back({&dialog.controls[controls.size()], place, child});
            }
        for (const Control& control : controls) {
            const CRect shown = Shown(control);
            CRect inside;
            inside.IntersectRect(shown, client);
            if (inside != shown)
                ms_outside.push_back(name.str() + Describe(*control.item) + " at " + Describe(shown) +
                                     " outside its window " + Describe(client));
            if (const std::string overflow = ui_testing::TextOverflow(*control.window); !overflow.empty())
                ms_cut.push_back(name.str() + Describe(*control.item) + ": text " + overflow);
        }
        CheckOverlaps(controls, name.str());
        window.DestroyWindow();
    }

    // The caption bar's text beside the caption's OK button, in the frame's
    // bold font.
    static void CheckCaption(const DialogTemplate& dialog, CDialog& window, const CRect& frame,
                             const std::string& name) {
        if ((dialog.style & WS_CAPTION) != WS_CAPTION || dialog.caption == nullptr ||
            dialog.caption[0] == '\0')
            return;
        QFont font = window.Widget()->window()->font();
        font.setBold(true);
        const int okButton = (dialog.exStyle & WS_EX_CAPTIONOKBTN) != 0 ? kCaptionButtonWidth + 8 : 4;
        const int border = (frame.Width() - window.Widget()->width()) / 2;
        const int space = frame.Width() - 2 * border - 4 - okButton;
        const int needed = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(dialog.caption));
        if (needed > space)
            ms_cut.push_back(name + "caption " + std::to_string(needed) + " px in " + std::to_string(space) +
                             " px");
    }

    static void CheckOverlaps(const std::vector<Control>& controls, const std::string& name) {
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const Control& a = controls[i];
                const Control& b = controls[j];
                if ((a.item->style & WS_VISIBLE) == 0 || (b.item->style & WS_VISIBLE) == 0)
                    continue;
                const CRect ra = Shown(a), rb = Shown(b);
                CRect common;
                if (!common.IntersectRect(ra, rb))
                    continue;
                // A frame and what lies wholly on it.
                if ((Frames(*a.item) && common == rb) || (Frames(*b.item) && common == ra))
                    continue;
                ms_overlaps.push_back(name + Describe(*a.item) + " " + Describe(ra) + " and " +
                                      Describe(*b.item) + " " + Describe(rb));
            }
    }

    static std::string Listed(const std::vector<std::string>& findings) {
        std::string text;
        for (const std::string& finding : findings)
            text += finding + "\n";
        return text;
    }

    static inline std::vector<std::string> ms_outside;
    static inline std::vector<std::string> ms_overlaps;
    static inline std::vector<std::string> ms_cut;
};

TEST_F(TemplateLayoutTest, EveryWindowLiesOnTheScreenAndEveryControlInItsWindow) {
    EXPECT_TRUE(ms_outside.empty()) << Listed(ms_outside);
}

TEST_F(TemplateLayoutTest, NoTwoControlsCoverEachOther) {
    EXPECT_TRUE(ms_overlaps.empty()) << Listed(ms_overlaps);
}

TEST_F(TemplateLayoutTest, EveryTextAndCaptionFitsItsControl) {
    EXPECT_TRUE(ms_cut.empty()) << Listed(ms_cut);
}

} // namespace
