// The status pictures and the module blocks that the status record carries.
#include "shared_types/status/module_status.h"
#include "shared_types/status/state_image.h"
#include "shared_types/tests/status_test_support.h"

#include <gtest/gtest.h>

namespace {

using record_test::Bytes;
using record_test::ImageWriter;
using status_test::LoadImage;
using status_test::StoreImage;

// Each step compares the counter with the one read before it, since its value is not known in
// advance; a fresh image only promises that it is not zero.
TEST(StatusPictureTest, StatePictureSettersRenewTheCounterOnlyOnAChange) {
    CStateImage image;
    EXPECT_EQ(CStateImage::INTRO_DEFAULT, image.GetImageIntro());
    EXPECT_EQ(CStateImage::TNB_DEFAULT, image.GetImageTNb());
    const DWORD initial = image.GetImageChangeCtr();
    EXPECT_NE(0U, initial);

    // Neither call changes the state: the first passes the marker that means leave it alone, the
    // second the state a fresh image already has. So the counter must still equal the initial one.
    image.SetImageChamber(CStateImage::CHAMBER_UNCHANGED);
    image.SetImageChamber(CStateImage::CHAMBER_DEFAULT);
    EXPECT_EQ(CStateImage::CHAMBER_DEFAULT, image.GetImageChamber());
    EXPECT_EQ(initial, image.GetImageChangeCtr());

    // Only the chamber gets a real state here. The other six arguments are UNCHANGED markers,
    // which must not be stored as states, so intro and furnace still read as their defaults.
    image.SetImageComponents(CStateImage::INTRO_UNCHANGED, CStateImage::SYRINGE_UNCHANGED,
                             CStateImage::CHAMBER_FULL_NO_FLOW, CStateImage::FURNACE_UNCHANGED,
                             CStateImage::EFC_UNCHANGED, CStateImage::NDIR_UNCHANGED,
                             CStateImage::TNB_UNCHANGED);
    EXPECT_EQ(CStateImage::CHAMBER_FULL_NO_FLOW, image.GetImageChamber());
    EXPECT_EQ(CStateImage::INTRO_DEFAULT, image.GetImageIntro());
    EXPECT_EQ(CStateImage::FURNACE_DEFAULT, image.GetImageFurnace());
    const DWORD changed = image.GetImageChangeCtr();
    EXPECT_NE(initial, changed);
}

TEST(StatusPictureTest, StoredPictureLoadsWithItsSendersCounter) {
    CStateImage sent;
    sent.SetImageComponents(CStateImage::INTRO_RINSE, CStateImage::SYRINGE_DISPENSE_RIGHT,
                            CStateImage::CHAMBER_EMPTY_FLOW_UP, CStateImage::FURNACE_HALF_FLOW_DOWN,
                            CStateImage::EFC_PRESENT, CStateImage::NDIR_FLOW, CStateImage::TNB_PRESENT);
    const Bytes image = StoreImage(sent);
    // The image is the seven states as LONGs in the order of the SetImageComponents arguments,
    // followed by the change counter.
    EXPECT_EQ(
        ImageWriter()(LONG{5}, LONG{3}, LONG{7}, LONG{4}, LONG{2}, LONG{2}, LONG{2}, sent.GetImageChangeCtr())
            .Take(),
        image);

    CStateImage received;
    LoadImage(received, image);
    EXPECT_EQ(image, StoreImage(received));
    EXPECT_EQ(sent.GetImageChangeCtr(), received.GetImageChangeCtr());
    // The image ends with the counter, so equal bytes also show that copying takes the counter
    // over and does not renew it.
    const CStateImage copy(received);
    EXPECT_EQ(image, StoreImage(copy));
}

TEST(StatusPictureTest, StatesOutsideTheirListsReadAsTheDefaultButTravelAsRead) {
    // Each state here is a number its getter does not accept, such as 99 for NDIR, while the
    // counter of 77 is taken as it comes.
    const Bytes foreign =
        ImageWriter()(LONG{0}, LONG{8}, LONG{14}, LONG{-5}, LONG{4}, LONG{99}, LONG{5}, DWORD{77}).Take();
    CStateImage image;
    LoadImage(image, foreign);
    EXPECT_EQ(CStateImage::INTRO_DEFAULT, image.GetImageIntro());
    EXPECT_EQ(CStateImage::SYRINGE_DEFAULT, image.GetImageSyringe());
    EXPECT_EQ(CStateImage::CHAMBER_DEFAULT, image.GetImageChamber());
    EXPECT_EQ(CStateImage::FURNACE_DEFAULT, image.GetImageFurnace());
    EXPECT_EQ(CStateImage::EFC_DEFAULT, image.GetImageEFC());
    EXPECT_EQ(CStateImage::NDIR_DEFAULT, image.GetImageNDIR());
    EXPECT_EQ(CStateImage::TNB_DEFAULT, image.GetImageTNb());
    EXPECT_EQ(77U, image.GetImageChangeCtr());
    // The default is substituted only when a getter reads the state. The number itself stays in
    // the picture, so NDIR reads as its default yet is stored as 99 again.
    EXPECT_EQ(foreign, StoreImage(image));
}

TEST(StatusPictureTest, ModuleBlocksHaveTheirDefaultsAndLayouts) {
    RingdownIOCommandMask commands;
    EXPECT_EQ(ImageWriter()(LONG{-1}, LONG{-1}, LONG{-1}).Take(), StoreImage(commands));
    commands.nCommand1 = 1;
    commands.nCommand2 = 2;
    commands.nCommand3 = 3;
    // The third command is archived first, so the values 1, 2, 3 appear as 3, 1, 2. Different
    // values are needed to make this order visible.
    EXPECT_EQ(ImageWriter()(LONG{3}, LONG{1}, LONG{2}).Take(), StoreImage(commands));
    RingdownIOCommandMask loadedCommands;
    LoadImage(loadedCommands, StoreImage(commands));
    EXPECT_EQ(1, loadedCommands.nCommand1);
    EXPECT_EQ(2, loadedCommands.nCommand2);
    EXPECT_EQ(3, loadedCommands.nCommand3);

    RingdownUIStatusStruct ui;
    ui.wRegister4 = 0x1234;
    ui.strFirmwareVersion = u"v1";
    // Index 3 is the fourth analog value, so three zeros come before 0.5 in the expected image.
    ui.afAnalog[3] = 0.5F;
    ui.statusMask.anStatusBit[0] = 1;
    ImageWriter expected;
    expected(WORD{0x1234}, CString(u"v1"), 0.0F, 0.0F, 0.0F, 0.5F, LONG{1});
    // Flag 0 was written above as 1; the remaining flags keep their default of -1.
    for (int i = 1; i < RingdownDeviceStatusMask::kFlagCount; ++i) {
        expected(LONG{-1});
    }
    const Bytes image = StoreImage(ui);
    EXPECT_EQ(expected.Take(), image);
    RingdownUIStatusStruct loaded;
    LoadImage(loaded, image);
    const RingdownUIStatusStruct copy(loaded);
    EXPECT_EQ(image, StoreImage(copy));

    RingdownCRDSStatusStruct crds;
    EXPECT_EQ(ImageWriter()(LONG{-1}).Take(), StoreImage(crds));

    SkateOkapiDetectorInfo detector;
    detector.wStatusMask = 0x60;
    detector.fGasTemp = 31.5F;
    // Both fields hold nonzero values first, so the zeros below can only come from Initialize.
    detector.Initialize();
    EXPECT_EQ(0, detector.wStatusMask);
    EXPECT_EQ(0.0F, detector.fGasTemp);
}

} // namespace
