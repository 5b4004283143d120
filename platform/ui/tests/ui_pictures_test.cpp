// Picture statics and buttons from a template: resource pictures named by
// their text or given by message, at their size or centred; a notifying
// picture static and an owner-drawn button as the user taps them; the
// whole 480x640 screen compared with its golden.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pictures.h"
#include "platform/ui/tests/draw_test_support.h"
#include "ui_test_support.h"

#include <QWidget>

#include <vector>

namespace {

using ui_testing::ResourcePictures;

constexpr UINT kNamed = 1010;
constexpr UINT kCentred = 1011;
constexpr UINT kIcon = 1012;
constexpr UINT kMissing = 1013;
constexpr UINT kPictureButton = 1014;
constexpr UINT kDrawnButton = 1015;

class PicturesPage : public CDialog {
public:
    std::vector<UINT> commands;
    std::vector<UINT> drawnStates;

protected:
    void OnCentredTapped() { commands.push_back(kCentred); }
    void OnDrawnClicked() { commands.push_back(kDrawnButton); }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
        if (id != static_cast<int>(kDrawnButton))
            return CDialog::OnDrawItem(id, item);
        drawnStates.push_back(item->itemState);
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect face(item->rcItem);
        dc->FillSolidRect(&face, (item->itemState & ODS_SELECTED) != 0 ? RGB(200, 0, 0) : RGB(0, 0, 160));
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(CString(u"Go"), &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PicturesPage, CDialog)
ON_STN_CLICKED(kCentred, OnCentredTapped)
ON_BN_CLICKED(kDrawnButton, OnDrawnClicked)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

class PicturesTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            pictures.Add(134, ResourcePictures::Blocks(40, 24, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00})));
        ASSERT_TRUE(pictures.Add(128, ResourcePictures::Blocks(16, 16, 1, {0x800080})));
        ASSERT_TRUE(pictures.Add(135, ResourcePictures::Blocks(30, 20, 3, {0x00FFFF, 0xFF00FF, 0x808080})));
        ASSERT_TRUE(
            screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(page.Create(102, &screen));
        page.ShowWindow(SW_SHOW);
    }
    CStatic& Static(UINT id) { return *dynamic_cast<CStatic*>(page.GetDlgItem(static_cast<int>(id))); }
    CSize SizeOf(UINT id) {
        CRect place;
        page.GetDlgItem(static_cast<int>(id))->GetWindowRect(&place);
        return place.Size();
    }

    ResourcePictures pictures;
    CWnd screen;
    PicturesPage page;
};

TEST_F(PicturesTest, PicturesShowAtTheirSizeOrCentredAndMatchTheGolden) {
    // Named by the template: the static takes the picture's size.
    EXPECT_EQ(SizeOf(kNamed), CSize(40, 24));
    EXPECT_NE(Static(kNamed).GetBitmap(), nullptr);
    EXPECT_EQ(Static(kIcon).GetIcon() != nullptr, true);
    EXPECT_EQ(SizeOf(kIcon), CSize(16, 16));
    // A missing picture leaves the static empty at its own size.
    EXPECT_EQ(Static(kMissing).GetBitmap(), nullptr);

    // Given by message: centred in a static that keeps its size.
    CBitmap other;
    ASSERT_TRUE(other.LoadBitmap(135));
    const CSize centredSize = SizeOf(kCentred);
    EXPECT_EQ(Static(kCentred).SetBitmap(other), nullptr);
    EXPECT_EQ(Static(kCentred).GetBitmap(), static_cast<HBITMAP>(other));
    EXPECT_EQ(Static(kCentred).GetIcon(), nullptr) << "asked for the other kind";
    EXPECT_EQ(SizeOf(kCentred), centredSize);

    auto* button = dynamic_cast<CButton*>(page.GetDlgItem(static_cast<int>(kPictureButton)));
    ASSERT_NE(button, nullptr);
    CBitmap face;
    ASSERT_TRUE(face.LoadBitmap(134));
    EXPECT_EQ(button->SetBitmap(face), nullptr);
    EXPECT_EQ(button->GetBitmap(), static_cast<HBITMAP>(face));

    page.UpdateWindow();
    ui_testing::PumpTurns();
    draw_test::kGoldens.ExpectPng("pictures.png", GrabWindow(screen));
    // The control keeps its own copy of a picture it was given.
    other.DeleteObject();
    EXPECT_FALSE(GrabWindow(screen).isNull());
}

TEST_F(PicturesTest, TapsReachTheParentAndTheDrawnButtonShowsItsPress) {
    // A button paints at once only once its window is on the screen, which a
    // loaded host may take a few turns to get to.
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return !page.drawnStates.empty(); }));
    page.drawnStates.clear();
    ui_testing::Tap(*page.GetDlgItem(static_cast<int>(kCentred)));
    CWnd& drawn = *page.GetDlgItem(static_cast<int>(kDrawnButton));
    ui_testing::Input input(drawn);
    input.Press(5, 5);
    drawn.UpdateWindow();
    input.Release(5, 5);
    drawn.UpdateWindow();
    EXPECT_EQ(page.commands, (std::vector<UINT>{kCentred, kDrawnButton}));
    ASSERT_GE(page.drawnStates.size(), 2u);
    const bool pressedDrawn = std::find_if(page.drawnStates.begin(), page.drawnStates.end(), [](UINT state) {
                                  return (state & ODS_SELECTED) != 0;
                              }) != page.drawnStates.end();
    EXPECT_TRUE(pressedDrawn);
    EXPECT_EQ(page.drawnStates.back() & ODS_SELECTED, 0u);
}

TEST(PictureIds, TextsNameResourceNumbers) {
    const std::pair<const char16_t*, UINT> cases[] = {
        {u"#134", 134}, {u"134", 134}, {u"#65535", 65535}, {u"#65536", 0}, {u"#", 0},
        {u"", 0},       {u"#12a", 0},  {u"-3", 0},         {u"#0", 0},
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(platform::ui::PictureIdOf(CString(text)), id) << CString(text).ToUtf8();
}

} // namespace
