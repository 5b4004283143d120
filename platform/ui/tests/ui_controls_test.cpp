// The standard controls: who notifies and when, sorting without regard to
// case, pointer-sized item data, 32-bit progress ranges, auto radio groups
// and scroll bars that ask their parent; button captions and fonts.
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/message_box.h"
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Drives the standard controls through their window calls and through the Qt widgets beneath, and
// checks which notifications reach the parent. Page is that parent: its message map turns
// notifications into entries of its lists, which the tests compare in order of arrival. Calls on
// the control classes stand for the program, while signals, events and calls on the Qt widget
// stand for the user; for selections and scroll positions only the latter may notify. ControlsTest
// puts a Page from a dialog template into a host window, and ButtonsTest places its button
// straight on a host.
class Page : public CDialog {
public:
    // Edit and combo box codes share this list, so their order among themselves can be checked;
    // the list box has its own below.
    std::vector<UINT> codes;
    std::vector<UINT> listCodes;
    std::vector<std::pair<UINT, UINT>> scrolls; // code, position
    // The bar that sent the latest scroll message, not owned; null until one arrives.
    CScrollBar* scrolledBar = nullptr;

protected:
    // Records the request and leaves the bar alone, which lets a test see that a bar does not move
    // by itself.
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
        scrolls.emplace_back(code, pos);
        scrolledBar = bar;
    }
    void OnEditChange() { codes.push_back(EN_CHANGE); }
    void OnSelChange() { codes.push_back(CBN_SELCHANGE); }
    void OnSelEndOk() { codes.push_back(CBN_SELENDOK); }
    void OnListSelChange() { listCodes.push_back(LBN_SELCHANGE); }
    void OnListDoubleClick() { listCodes.push_back(LBN_DBLCLK); }
    DECLARE_MESSAGE_MAP()
};

// Entries match on control id and code together, so a test that creates its own list box must give
// it the id 1102 to be heard. Controls under other ids leave no trace in codes or listCodes.
BEGIN_MESSAGE_MAP(Page, CDialog)
ON_WM_VSCROLL()
ON_EN_CHANGE(1100, OnEditChange)
ON_CBN_SELCHANGE(1101, OnSelChange)
ON_CBN_SELENDOK(1101, OnSelEndOk)
ON_LBN_SELCHANGE(1102, OnListSelChange)
ON_LBN_DBLCLK(1102, OnListDoubleClick)
END_MESSAGE_MAP()

class ControlsTest : public ui_test::GuiTest {
protected:
    // The base class is set up first and the host exists before the page, which is created as its
    // child. The combo box comes from the page's template; if it is missing or of another type the
    // cast gives null, and the failed assertion keeps the test body from running.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(page.Create(101, &host));
        combo = dynamic_cast<CComboBox*>(page.GetDlgItem(1101));
        ASSERT_NE(combo, nullptr);
    }
    // Declared before the page, so the page is destroyed first and its parent outlives it.
    CWnd host;
    Page page;
    CComboBox* combo = nullptr;
};

// The second call sets the text already there and still notifies: the edit does not compare old
// and new.
TEST_F(ControlsTest, TextSetByProgramNotifiesChange) {
    page.SetDlgItemText(1100, u"12");
    page.SetDlgItemText(1100, u"12");
    EXPECT_EQ(page.codes, (std::vector<UINT>{EN_CHANGE, EN_CHANGE}));
}

TEST_F(ControlsTest, SortedComboIgnoresCaseAndOnlyTheUserEndsASelection) {
    for (const char16_t* item : {u"beta", u"Alpha", u"gamma", u"ALPHA2", u"Beta0"})
        combo->AddString(item);
    std::vector<CString> order;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        order.push_back(text);
    }
    EXPECT_EQ(order, (std::vector<CString>{u"Alpha", u"ALPHA2", u"beta", u"Beta0", u"gamma"}));
    // A start of -1 searches from the first entry. Case is ignored but the whole text must match,
    // so BETA finds beta at 2 and not Beta0 at 3.
    EXPECT_EQ(combo->FindStringExact(-1, u"BETA"), 2);

    combo->SetCurSel(3);
    EXPECT_TRUE(page.codes.empty());
    // The user picks an item from the list.
    auto* widget = static_cast<QComboBox*>(combo->Widget());
    // Qt emits activated only for a choice by the user, so the test emits it after moving the
    // index. Exactly one CBN_SELCHANGE and then one CBN_SELENDOK may result.
    widget->setCurrentIndex(1);
    emit widget->activated(1);
    EXPECT_EQ(page.codes, (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));
    EXPECT_EQ(combo->GetCurSel(), 1);
}

// The template gives the combo box 60 units of height: its list's. Closed,
// the box is one line of its font, whatever height it is given, and shows
// its value; the edit below it in those 60 units stays in sight until the
// list drops over it, as tall as the room the template gave it.
TEST_F(ControlsTest, AClosedComboIsOneLineHighAndItsListDropsOverWhatLiesBelow) {
    CEdit below;
    ASSERT_TRUE(
        below.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(8, 60, 160, 80), &page, 1103));
    for (const char16_t* item : {u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight"})
        combo->AddString(item);
    combo->SelectString(-1, u"three");
    auto* widget = static_cast<QComboBox*>(combo->Widget());
    const int line = QFontMetrics(widget->font()).height();
    const auto closedHeight = [&] {
        CRect place;
        combo->GetWindowRect(&place);
        return place.Height();
    };
    // The place in dialog units, 80 - 20 = 60 of them high, turned into pixels by the page; the
    // list's height is checked against it further down.
    CRect given(4, 20, 84, 80);
    page.MapDialogRect(&given);
    // At least one line of the font and less than two, which leaves room for a frame without
    // fixing its thickness.
    EXPECT_GE(closedHeight(), line);
    EXPECT_LT(closedHeight(), 2 * line);
    EXPECT_EQ(widget->currentText(), QStringLiteral("three"));
    CRect closed;
    CRect belowPlace;
    combo->GetWindowRect(&closed);
    below.GetWindowRect(&belowPlace);
    EXPECT_LE(closed.bottom, belowPlace.top);
    // One height is less than a line and the other far more; neither may change the closed box.
    for (const int height : {5, 400}) {
        const int before = closedHeight();
        combo->MoveWindow(given.left, given.top, given.Width(), height);
        EXPECT_EQ(closedHeight(), before) << height;
    }
    // Gives the box the template's room again after the odd heights, since the list about to drop
    // is measured against given.
    combo->MoveWindow(given);

    combo->ShowDropDown(TRUE);
    // The view sits inside a popup of its own, so the popup's window is what has to be visible and
    // is measured.
    QWidget* list = widget->view()->window();
    ASSERT_TRUE(list->isVisible());
    // Screen coordinates, as GetWindowRect gives for the edit, so that the two rectangles can be
    // intersected.
    const QRect dropped(list->mapToGlobal(QPoint(0, 0)), list->size());
    EXPECT_TRUE(
        dropped.intersects(QRect(belowPlace.left, belowPlace.top, belowPlace.Width(), belowPlace.Height())));
    const int row = widget->view()->sizeHintForRow(0);
    // The list gets what the closed box leaves of the room: with a room of 120, a box of 20 and
    // rows of 16 it may be up to 116 high.
    EXPECT_LE(list->height(), given.Height() - closedHeight() + row)
        << "the template's room, give or take a row";
    EXPECT_GE(list->height(), row);
    combo->ShowDropDown(FALSE);
    // Off screen the list took the activation with it; the next tests need it back.
    if (!platform::ui::OnDisplayServer()) {
        platform::ui::Desktop()->activateWindow();
        EXPECT_TRUE(ui_testing::PumpUntil([] { return QApplication::activeWindow() != nullptr; }));
    }

    // A height of its own (as a grid's cell gives), and a larger font.
    EXPECT_EQ(combo->SetItemHeight(-1, 40), 0);
    EXPECT_EQ(closedHeight(), 40);
    EXPECT_EQ(combo->SetItemHeight(0, 40), CB_ERR);
    // A fresh box is used for the font, because the first one now has a height of its own.
    CComboBox plain;
    ASSERT_TRUE(plain.Create(u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                             CRect(8, 100, 160, 300), &page, 1104));
    CRect small;
    plain.GetWindowRect(&small);
    CFont large;
    large.CreatePointFont(240, u"Liberation Sans");
    plain.SetFont(&large);
    CRect grown;
    plain.GetWindowRect(&grown);
    EXPECT_GT(grown.Height(), small.Height());
    // 200 is the height given at creation, 300 - 100: the box grows with its font but does not
    // fill its room.
    EXPECT_LT(grown.Height(), 200);
}

TEST_F(ControlsTest, ItemDataHoldsAPointer) {
    int target = 0;
    const int index = combo->AddString(u"item");
    combo->SetItemDataPtr(index, &target);
    EXPECT_EQ(combo->GetItemDataPtr(index), &target);
    // Needs more than 32 bits, so a store of that size would cut it and the comparison would fail.
    const DWORD_PTR wide = static_cast<DWORD_PTR>(0x123456789ABCull);
    combo->SetItemData(index, wide);
    EXPECT_EQ(combo->GetItemData(index), wide);
    // The list holds one entry, so index 7 does not exist and the answer is the error value -1 in
    // the width of the data.
    EXPECT_EQ(combo->GetItemData(7), static_cast<DWORD_PTR>(-1));
}

// Both list controls answer the list calls alike; only the user's choice
// notifies, never the program's.
TEST_F(ControlsTest, ComboAndListBoxKeepTheirItemsAlike) {
    CListBox list;
    ASSERT_TRUE(list.Create(u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY,
                            CRect(0, 60, 100, 160), &page, 1102));
    // Both controls run the same steps through their common base, so a difference between them
    // shows up under the trace's name.
    for (CListControlBase* control :
         {static_cast<CListControlBase*>(combo), static_cast<CListControlBase*>(&list)}) {
        SCOPED_TRACE(control == combo ? "combo box" : "list box");
        for (const char16_t* item : {u"beta", u"Alpha", u"gamma"})
            control->AddString(item);
        // Inserting keeps the place asked for, sorted or not; past the end fails.
        EXPECT_EQ(control->InsertString(-1, u"zeta"), 3);
        EXPECT_EQ(control->InsertString(0, u"omega"), 0);
        EXPECT_EQ(control->InsertString(6, u"late"), -1);
        ASSERT_EQ(control->GetCount(), 5);
        const std::vector<std::pair<const char16_t*, int>> places = {
            {u"OMEGA", 0}, {u"alpha", 1}, {u"Beta", 2}, {u"gamma", 3}, {u"zeta", 4}};
        for (const auto& [text, index] : places)
            EXPECT_EQ(control->FindStringExact(-1, text), index) << index;
        // Prefix search starts after the index given and wraps round.
        EXPECT_EQ(control->FindString(1, u"ZE"), 4);
        // Index 4 is the last entry, so the search goes on at 0 and finds omega.
        EXPECT_EQ(control->FindString(4, u"om"), 0);
        EXPECT_EQ(control->FindString(-1, u"q"), -1);
        EXPECT_EQ(control->SelectString(-1, u"GAM"), 3);
        EXPECT_EQ(control->GetCurSel(), 3);
        // An index past the end fails and also clears the selection that SelectString had made.
        EXPECT_EQ(control->SetCurSel(5), -1);
        EXPECT_EQ(control->GetCurSel(), -1);
        // Data stays with its item when an earlier one goes.
        EXPECT_EQ(control->SetItemData(2, 77), 0);
        EXPECT_EQ(control->SetItemData(5, 78), -1);
        EXPECT_EQ(control->DeleteString(0), 4);
        EXPECT_EQ(control->DeleteString(4), -1);
        EXPECT_EQ(control->GetItemData(1), 77u);
        EXPECT_EQ(control->FindStringExact(-1, u"beta"), 1);
        control->ResetContent();
        EXPECT_EQ(control->GetCount(), 0);
        EXPECT_EQ(control->GetCurSel(), -1);
    }
    // Adding, selecting, deleting and clearing above were the program's doing, so neither list of
    // codes may have an entry.
    EXPECT_TRUE(page.codes.empty());
    EXPECT_TRUE(page.listCodes.empty());

    for (const char16_t* item : {u"one", u"two"})
        list.AddString(item);
    CString text;
    // GetText returns the length of the text, 3 for two, besides filling the string.
    EXPECT_EQ(list.GetText(1, text), 3);
    EXPECT_EQ(text, CString(u"two"));
    EXPECT_EQ(list.GetTextLen(2), LB_ERR);
    // The user picks an item.
    static_cast<QListWidget*>(list.Widget())->setCurrentRow(1);
    EXPECT_EQ(page.listCodes, (std::vector<UINT>{LBN_SELCHANGE}));
    EXPECT_EQ(list.GetCurSel(), 1);
}

// A double tap notifies on an entry, which it selects first, and below the
// last entry, where the selection stays.
TEST_F(ControlsTest, ADoubleTapAnywhereInAListNotifies) {
    CListBox list;
    ASSERT_TRUE(list.Create(u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 60, 100, 160),
                            &page, 1102));
    for (const char16_t* item : {u"one", u"two"})
        list.AddString(item);
    auto* widget = static_cast<QListWidget*>(list.Widget());
    QWidget* view = widget->viewport();
    // Sends the four events of a double click in Qt's order: press, release, double click,
    // release. A release reports no button held, since the one it concerns is already up.
    // sendEvent delivers at once, so the codes can be compared right after the call.
    const auto doubleTap = [&](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
    };
    doubleTap(widget->visualItemRect(widget->item(1)).center());
    EXPECT_EQ(page.listCodes, (std::vector<UINT>{LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(list.GetCurSel(), 1);
    // Three pixels above the bottom of the view, which is far below two entries in a box 100 high:
    // no entry is hit, so LBN_DBLCLK comes without LBN_SELCHANGE.
    doubleTap(QPoint(10, view->height() - 3));
    EXPECT_EQ(page.listCodes, (std::vector<UINT>{LBN_SELCHANGE, LBN_DBLCLK, LBN_DBLCLK}));
    EXPECT_EQ(list.GetCurSel(), 1);
}

TEST_F(ControlsTest, ProgressRangeIsThirtyTwoBit) {
    CProgressCtrl progress;
    ASSERT_TRUE(
        progress.Create(u"msctls_progress32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &page, 9));
    // 200000 is beyond the 65535 that 16 bits can hold, so a range cut to that size would show.
    progress.SetRange32(0, 200000);
    progress.SetPos(150000);
    int lower = -1;
    int upper = -1;
    progress.GetRange(lower, upper);
    EXPECT_EQ(upper, 200000);
    EXPECT_EQ(progress.GetPos(), 150000);
    // SetPos returns the position before the call, 150000, and holds the new one to the upper end:
    // 300000 becomes 200000.
    EXPECT_EQ(progress.SetPos(300000), 150000);
    EXPECT_EQ(progress.GetPos(), 200000);
}

TEST_F(ControlsTest, AutoRadiosClearTheirGroupOnly) {
    CButton radios[4];
    // WS_GROUP opens a new group, so radios 0 and 1 form one and radios 2 and 3 the other.
    const DWORD groupStart = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP;
    const DWORD member = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    const DWORD styles[4] = {groupStart, member, groupStart, member};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(
            radios[i].Create(u"BUTTON", u"r", styles[i], CRect(0, 20 * i, 60, 20 * i + 16), &page, 2000 + i));
    radios[0].SetCheck(BST_CHECKED);
    radios[2].SetCheck(BST_CHECKED);
    // BM_CLICK acts as a tap: it checks radio 1 and clears radio 0, while radio 2, in the other
    // group, stays checked.
    radios[1].SendMessage(BM_CLICK);
    EXPECT_EQ(radios[0].GetCheck(), static_cast<int>(BST_UNCHECKED));
    EXPECT_EQ(radios[1].GetCheck(), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(radios[2].GetCheck(), static_cast<int>(BST_CHECKED));
    // The answer is the id of the checked button, 2000 + 1, not its index in the group.
    EXPECT_EQ(page.GetCheckedRadioButton(2000, 2001), 2001);
}

TEST_F(ControlsTest, ScrollBarAsksItsParentAndMovesOnlyWhenTold) {
    CScrollBar bar;
    ASSERT_TRUE(
        bar.Create(u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(100, 0, 116, 100), &page, 12));
    bar.SetScrollRange(0, 50);
    bar.SetScrollPos(10);
    auto* widget = static_cast<QScrollBar*>(bar.Widget());
    // The user clicks the lower arrow, then drags the thumb.
    widget->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Moves the thumb as a drag does: the position wanted, 30, travels with the message while the
    // bar's own position stays at 10 until the parent sets it.
    widget->setSliderPosition(30);
    ASSERT_EQ(page.scrolls.size(), 2u);
    EXPECT_EQ(page.scrolls[0].first, SB_LINEDOWN);
    EXPECT_EQ(page.scrolls[1], std::make_pair(SB_THUMBTRACK, 30u));
    EXPECT_EQ(page.scrolledBar, &bar);
    EXPECT_EQ(bar.GetScrollPos(), 10);
    page.scrolls.clear();
    // This is the answer a parent would give: the program's call moves the bar and sends no scroll
    // message back.
    bar.SetScrollPos(30);
    EXPECT_EQ(bar.GetScrollPos(), 30);
    EXPECT_TRUE(page.scrolls.empty());
    int low = -1;
    int high = -1;
    bar.GetScrollRange(&low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 50));
}

} // namespace

namespace {

// Only a visible host window without a dialog page, since these tests look at the button itself
// and not at what it reports.
class ButtonsTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
    }
    CWnd host;
};

TEST_F(ButtonsTest, DoubledAmpersandShowsOneAndTheFontIsTheOneSet) {
    CButton button;
    ASSERT_TRUE(button.Create(u"BUTTON", u"&&", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 40),
                              &host, 7));
    auto* widget = static_cast<QAbstractButton*>(button.Widget());
    // Qt reads its own text the original's way: "&&" is one ampersand.
    EXPECT_EQ(widget->text(), QStringLiteral("&&"));
    // The single mark is taken out for Qt and the doubled one passed on, while GetWindowText must
    // return the caption exactly as it was set.
    button.SetWindowText(u"&Save && Exit");
    EXPECT_EQ(widget->text(), QStringLiteral("Save && Exit"));
    CString kept;
    button.GetWindowText(kept);
    EXPECT_EQ(kept, CString(u"&Save && Exit"));

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(80, u"Arial"));
    button.SetFont(&font);
    EXPECT_EQ(widget->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(widget->font().pixelSize(), 11); // 8 points at 96 dpi
    // The widget shows the substitute face, yet WM_GETFONT must return the handle of the very font
    // that was set.
    EXPECT_EQ(reinterpret_cast<HFONT>(button.SendMessage(WM_GETFONT)), static_cast<HFONT>(font));
}

TEST_F(ButtonsTest, MessageBeepIsCounted) {
    // The count runs on through the program, so only the step of one is checked and not a total.
    const int before = platform::ui::MessageBeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_EQ(platform::ui::MessageBeepCount(), before + 1);
}

} // namespace
