// The instrument schematic: the part picture each state selects, the error
// panel's rectangle, and the composition from the flash store's pictures as
// the build lays them out, complete and with a file missing.
#include "operator_panel/widgets/schematic/state_image_ctrl.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "sim/pc_client/device_run.h"
#include "widgets_test_support.h"

#include <QImage>

#include <filesystem>

namespace {

// Checks CStateImageCtrl first without a window, through its static choices of file names and text
// rectangle, then as a live child window reading bitmap files. ImageOf turns plain numbers into
// the state record that both levels work from. The fixture lays the pictures out under a temporary
// root before it creates the control. The window test then alters files between calls of
// SetStateImage and judges the result by golden pictures and single pixels, so its steps depend on
// the files and the record left by the step before.
const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

// The casts let a case pass a number that has no picture of its own, such as chamber 14, which
// must end at the default file.
CStateImage ImageOf(int intro, int syringe, int chamber, int furnace, int efc, int ndir, int tnb) {
    CStateImage image;
    image.SetImageComponents(
        static_cast<CStateImage::StateImageIntro>(intro),
        static_cast<CStateImage::StateImageSyringe>(syringe),
        static_cast<CStateImage::StateImageChamber>(chamber),
        static_cast<CStateImage::StateImageFurnace>(furnace), static_cast<CStateImage::StateImageEFC>(efc),
        static_cast<CStateImage::StateImageNDIR>(ndir), static_cast<CStateImage::StateImageTNb>(tnb));
    return image;
}

TEST(StateImageFiles, EachStateSelectsItsPictureAndUnlistedOnesTheDefault) {
    // Each row looks at one part and leaves the others at 1. Different states may share a picture:
    // syringe 3 and 4 both give the dispensing one, and chamber 1 and 14 both give the default.
    const struct {
        CStateImage image;
        CStateImageCtrl::Part part;
        const TCHAR* file;
    } cases[] = {
        {ImageOf(1, 1, 2, 1, 1, 1, 1), CStateImageCtrl::kChamber, _T("si_Chamber_Full_FlowFromLeft.bmp")},
        {ImageOf(1, 1, 1, 1, 1, 1, 1), CStateImageCtrl::kChamber, _T("si_Chamber_Default.bmp")},
        {ImageOf(1, 1, 14, 1, 1, 1, 1), CStateImageCtrl::kChamber, _T("si_Chamber_Default.bmp")},
        {ImageOf(1, 1, 13, 1, 1, 1, 1), CStateImageCtrl::kChamber, _T("si_Chamber_GreyedOut_Flow.bmp")},
        {ImageOf(1, 3, 1, 1, 1, 1, 1), CStateImageCtrl::kSyringe, _T("si_Syringe_Dispensing_ToRight.bmp")},
        {ImageOf(1, 4, 1, 1, 1, 1, 1), CStateImageCtrl::kSyringe, _T("si_Syringe_Dispensing_ToRight.bmp")},
        {ImageOf(6, 1, 1, 1, 1, 1, 1), CStateImageCtrl::kIntro, _T("si_Intro_Default.bmp")},
        {ImageOf(11, 1, 1, 1, 1, 1, 1), CStateImageCtrl::kIntro, _T("si_Intro_AcidPsulfateSampleAcid.bmp")},
        {ImageOf(1, 1, 1, 6, 1, 1, 1), CStateImageCtrl::kFurnace, _T("si_Furnace_NotPresent.bmp")},
        {ImageOf(1, 1, 1, 1, 3, 1, 1), CStateImageCtrl::kEFC, _T("si_EFC_NotPresent.bmp")},
        {ImageOf(1, 1, 1, 1, 1, 3, 1), CStateImageCtrl::kNDIR, _T("si_NDIR_Flow_TNb_Flow.bmp")},
        {ImageOf(1, 1, 1, 1, 1, 1, 4), CStateImageCtrl::kTNb, _T("si_TNb_NotPresent.bmp")},
        {ImageOf(1, 1, 1, 1, 1, 1, 9), CStateImageCtrl::kTNb, _T("si_TNb_Default.bmp")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(CStateImageCtrl::FileNamesOf(test.image)[test.part], CString(test.file))
            << CString(test.file).ToUtf8();
}

// The largest 4:3 rectangle at the top left, rounded down. A client of 300 x 300 is limited by its
// width, 300 * 3 / 4 = 225; one of 400 x 200 by its height, 200 * 4 / 3 = 266.
TEST(StateImageFiles, TheErrorTextTakesTheClientAtFourToThree) {
    EXPECT_EQ(CStateImageCtrl::TextRectOf(CRect(0, 0, 300, 300)), CRect(0, 0, 300, 225));
    EXPECT_EQ(CStateImageCtrl::TextRectOf(CRect(0, 0, 400, 200)), CRect(0, 0, 266, 200));
    EXPECT_EQ(CStateImageCtrl::TextRectOf(CRect(0, 0, 400, 300)), CRect(0, 0, 400, 300));
}

class SchematicTest : public widgets_test::OwnerWindowTest {
protected:
    // The base goes first because the control is created as a child of m_owner. A failed assertion
    // here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        ASSERT_TRUE(m_root.Ok());
        ASSERT_TRUE(pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), m_root.Path()));
        ASSERT_TRUE(m_schematic.Create(CRect(0, 0, 240, 222), &m_owner, 1145));
    }
    void TearDown() override {
        m_schematic.DestroyWindow();
        widgets_test::OwnerWindowTest::TearDown();
    }
    // The schematic once its paint is done.
    QImage Shown() {
        ui_testing::PumpTurns();
        return GrabWindow(m_schematic);
    }
    std::filesystem::path PictureFile(const char* name) const {
        return m_root.Path() / "NAND_FLASH" / "qxctoc" / "StateImages" / name;
    }
    // Declared before the control, so it is destroyed after it.
    platform::testing::ScopedTempRoot m_root{"qxctoc-schematic"};
    CStateImageCtrl m_schematic;
};

TEST_F(SchematicTest, ComposesThePartsAndShowsTheMissingFileInstead) {
    const CStateImage running = ImageOf(3, 3, 2, 1, 2, 2, 2);
    m_schematic.SetStateImage(running);
    kGoldens.ExpectPng("schematic_complete.png", Shown());
    const QRgb errorPanel = ui_testing::PixelOf(0x808080);
    EXPECT_NE(Shown().pixel(100, 200), errorPanel);

    // The same record again reads no file: the picture stays complete.
    std::filesystem::remove(PictureFile("si_Chamber_Full_FlowFromLeft.bmp"));
    m_schematic.SetStateImage(running);
    EXPECT_NE(Shown().pixel(100, 200), errorPanel);

    // The next change reads them all and finds one missing: no part at all,
    // the grey panel over the 4:3 text rectangle.
    const CStateImage changed = ImageOf(3, 3, 2, 1, 2, 2, 3);
    // Only the TNb state differs, 2 to 3, yet the missing chamber file is found: one changed part
    // is enough to have the pictures of the others read again.
    m_schematic.SetStateImage(changed);
    const QImage failed = Shown();
    kGoldens.ExpectPng("schematic_file_missing.png", failed);
    // The client is 240 x 222, so the width decides: 240 * 3 / 4 = 180. The pixel at y 170 is
    // therefore inside the panel and the one at y 200 in the background below it.
    EXPECT_EQ(m_schematic.GetTextRect(), CRect(0, 0, 240, 180));
    EXPECT_EQ(failed.pixel(230, 170), errorPanel);
    EXPECT_EQ(failed.pixel(230, 200), ui_testing::PixelOf(0xE6E6E6));

    // A broken file is refused like a missing one.
    std::filesystem::copy_file(PictureFile("si_Intro_Sample.bmp"),
                               PictureFile("si_Chamber_Full_FlowFromLeft.bmp"));
    // The chamber file exists again as a copy of the whole intro picture, which leaves the
    // shortened file as the one at fault. Copying after the cut would break both.
    std::filesystem::resize_file(PictureFile("si_Intro_Sample.bmp"), 60);
    m_schematic.SetStateImage(ImageOf(3, 3, 2, 1, 2, 2, 2));
    EXPECT_EQ(Shown().pixel(230, 170), errorPanel);
    // Every picture back: the schematic again.
    std::filesystem::remove(PictureFile("si_Intro_Sample.bmp"));
    // The shortened file had to be removed first, since copy_file without options fails on an
    // existing target.
    std::filesystem::copy_file(PictureFile("si_Chamber_Full_FlowFromLeft.bmp"),
                               PictureFile("si_Intro_Sample.bmp"));
    // The same record as in the failed step before. After a failure it is read again, whereas
    // after a complete picture the same record reads nothing.
    m_schematic.SetStateImage(ImageOf(3, 3, 2, 1, 2, 2, 2));
    EXPECT_NE(Shown().pixel(230, 170), errorPanel);
}

} // namespace
