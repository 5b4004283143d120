// The status record's archive image: the whole life-line answer, which the
// panel loads byte for byte.
#include "shared_types/status/status_struct.h"
#include "shared_types/tests/status_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using record_test::Bytes;
using record_test::ImageWriter;
using status_test::LoadImage;
using status_test::StoreImage;

// Hands out distinct non-default values and writes each to the expected
// image as it goes, so the calls below must follow the archive order.
class Expected {
public:
    LONG Int() { return Put(static_cast<LONG>(Next())); }
    // The running number starts at 1000 and grows by one per value, so the 16-bit casts keep
    // values distinct as long as it stays below 65536 for a WORD and 32768 for a SHORT.
    WORD Word() { return Put(static_cast<WORD>(Next())); }
    SHORT Short() { return Put(static_cast<SHORT>(Next())); }
    // Multiplying by 65537 repeats the number in both halves: 1000 becomes 0x03E803E8. A field cut
    // to 16 bits would lose the upper half and change the image.
    DWORD Dword() { return Put(static_cast<DWORD>(Next()) * 65537U); }
    // Never 255, the self-test counter's default.
    BYTE Byte() { return Put(static_cast<BYTE>(Next() % 200 + 1)); }
    // A quarter is exact in binary at this size, as is the eighth in Double, so the values are
    // stored without rounding and can be compared byte for byte.
    float Float() { return Put(static_cast<float>(Next()) + 0.25F); }
    double Double() { return Put(Next() + 0.125); }
    CString Text() { return Put(CString(("text " + std::to_string(Next())).c_str())); }
    // The argument is in seconds: 1000 gives 7000 s, which is 1 h 56 min 40 s.
    CTimeSpanExt Span() { return Put(CTimeSpanExt(CTimeSpan(Next() * 7))); }
    COleDateTime Date() { return Put(COleDateTime(40000.5 + Next())); }
    // Enums travel as LONGs. The running number need not name an enumerator, so the record has to
    // keep and store the number as given.
    template <class E> E Enum() {
        const E value = static_cast<E>(Next());
        writer_(static_cast<LONG>(value));
        return value;
    }
    // Writes the value and hands it back, so one call serves both the setter and the expected
    // image. It is also called directly for values that the record or a picture produces itself.
    template <class T> T Put(T value) {
        writer_(value);
        return value;
    }
    Bytes Image() { return writer_.Take(); }

private:
    int Next() { return next_++; }

    int next_ = 1000;
    ImageWriter writer_;
};

// The states and the counter are read from the picture because the counter is not known
// beforehand. The getters replace unlisted states by defaults, so this fits only pictures that
// hold listed states.
void ExpectImage(Expected& e, const CStateImage& image) {
    e.Put(static_cast<LONG>(image.GetImageIntro()));
    e.Put(static_cast<LONG>(image.GetImageSyringe()));
    e.Put(static_cast<LONG>(image.GetImageChamber()));
    e.Put(static_cast<LONG>(image.GetImageFurnace()));
    e.Put(static_cast<LONG>(image.GetImageEFC()));
    e.Put(static_cast<LONG>(image.GetImageNDIR()));
    e.Put(static_cast<LONG>(image.GetImageTNb()));
    e.Put(image.GetImageChangeCtr());
}

// Sets every field through its accessors, in archive order, and returns the
// image that the record must store.
Bytes FillEveryField(CTOCStatusStruct& r) {
    Expected e;
    // The bits sit around the border of the two stored words. Shifted right by 31, bits 31, 32 and
    // 60 become 0, 1 and 29, giving 0x20000003; the low word keeps bits 0 and 31, giving
    // 0x80000001.
    const ULONGLONG mask = (1ULL << 0) | (1ULL << 31) | (1ULL << 32) | (1ULL << 60);
    r.SetOngoingActivityMask(mask);
    e.Put(static_cast<DWORD>(mask >> 31));
    e.Put(static_cast<DWORD>(mask));
    r.SetOperationalMode(e.Int());
    r.SetActvCnfgNm(e.Text());
    r.SetActvSmplType(e.Enum<SmplType>(), SM_FIRST);
    r.SetActvSmplType(e.Enum<SmplType>(), SM_SECOND);
    r.SetSampleIntroInUse(e.Enum<SampleIntro>());
    // The archive holds both texts before both types, while SetStateMsg takes a text with its
    // type. The values are therefore drawn into locals first. Drawing them inside one call would
    // also leave their order open, since C++ does not fix the order in which arguments are
    // evaluated.
    const CString stateMsg1 = e.Text();
    const CString stateMsg2 = e.Text();
    const MessageType stateType1 = e.Enum<MessageType>();
    const MessageType stateType2 = e.Enum<MessageType>();
    r.SetStateMsg(stateMsg1, stateType1, SM_FIRST);
    r.SetStateMsg(stateMsg2, stateType2, SM_SECOND);
    r.SetDtldStateMsg(e.Text(), SM_FIRST);
    r.SetDtldStateMsg(e.Text(), SM_SECOND);
    // The detailed text lies between the status text and its type in the archive, so the status
    // text waits here until the type has been drawn.
    const CString statusMsg = e.Text();
    r.SetDtldStatusMsg(e.Text());
    r.SetStatusMsg(statusMsg, e.Enum<MessageType>());
    r.SetMethodName(e.Text(), SM_FIRST);
    r.SetMethodName(e.Text(), SM_SECOND);
    r.SetActiveStateMachineID(e.Enum<StateMachineID>());
    // Each kind of time is stored for both state machines before the next kind follows. Merging
    // these loops into one would change the expected order.
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTmRemainingForSt(e.Span(), id);
    }
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTotTmForSt(e.Span(), id);
    }
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTmRemainingForSmpl(e.Span(), id);
    }
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTotTmForSmpl(e.Span(), id);
    }
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTmRemainingForRepl(e.Span(), id);
    }
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        r.SetTotTmForRepl(e.Span(), id);
    }
    r.SetCurSmpl(e.Int(), SM_FIRST);
    r.SetCurSmpl(e.Int(), SM_SECOND);
    // The sample total is a single value for the record, unlike the current sample and both
    // replicate numbers, which exist per state machine.
    r.SetTotSmpl(e.Int());
    r.SetCurRepl(e.Int(), SM_FIRST);
    r.SetCurRepl(e.Int(), SM_SECOND);
    r.SetTotRepl(e.Int(), SM_FIRST);
    r.SetTotRepl(e.Int(), SM_SECOND);
    r.SetTmpForChamber1(e.Word());
    r.SetTmpForChamber2(e.Word());
    r.SetTmpForTC(e.Word());
    r.SetTmpForPOC(e.Word());
    r.SetTmpForTNb(e.Word());
    r.SetTmpForIR(e.Word());
    r.SetUsePOCModule(e.Int());
    r.SetUseCO2Trap(e.Int());
    r.SetUseTNbModule(e.Int());
    r.SetKeyboardInUse(e.Int());
    r.SetEPC(e.Float());
    r.SetEFC(e.Float());
    r.SetActvSeqChangeCnt(e.Int());
    r.SetEOReplChangeCnt(e.Int());
    r.SetEOSmplChangeCnt(e.Int());
    r.SetRunLogChangeCnt(e.Int());
    r.SetActiveCalibChangeCnt(e.Int());
    r.SetSmplReplDataClearedChangeCnt(e.Int());
    r.SetActvMthChangeCnt(e.Int());
    r.SetBitMaskForFan(e.Dword());
    r.SetBitMaskForVlvA(e.Dword());
    r.SetBitMaskForVlvB(e.Dword());
    r.SetBitMaskForHtr(e.Dword());
    r.SetCriticalMsgType(e.Short());
    r.SetCriticalMessage(e.Text());
    r.SetCO2DetectorSignal(e.Word());
    r.SetNitrogenDetectorSignal(e.Word());
    r.SetCO2DetectorMode(e.Byte());
    r.SetNitrogenDetectorMode(e.Byte());
    r.SetPrefSeqRepl(e.Int());
    r.SetPrefCalibRepl(e.Int());
    r.SetPrefVialSize(e.Double());
    r.SetActvAuditLevel(e.Enum<AuditLevel>());
    r.SetActvAuditBitMask(e.Dword());
    r.SetSelfTestCounter(e.Byte());
    r.SetLastSelfTestResultText(e.Text());
    r.SetLastSelfTestStatus(e.Enum<SelfTestStatus>());
    // The running flag has no value drawn for it: StartSelfTest sets it, and the record stores it
    // as 1 between the last test status and the current states.
    r.StartSelfTest();
    e.Put(LONG{1});
    r.SetCurrentState(e.Enum<STATES_ENUM>(), SM_FIRST);
    r.SetCurrentState(e.Enum<STATES_ENUM>(), SM_SECOND);
    r.SetCurrentAnaMode(e.Enum<AnalysisMode>(), SM_FIRST);
    r.SetCurrentAnaMode(e.Enum<AnalysisMode>(), SM_SECOND);
    r.SetCurrentStatePausable(e.Int(), SM_FIRST);
    r.SetCurrentStatePausable(e.Int(), SM_SECOND);
    r.SetUserNoticeEnabled(e.Int());
    r.SetLoggedInUserCount(e.Int());
    r.SetLastSysErrMsg(e.Text());
    r.SetSysErrChangeCtr(e.Int());
    r.SetStateType(e.Enum<StateType>(), SM_FIRST);
    r.SetStateType(e.Enum<StateType>(), SM_SECOND);
    r.SetUseAttachedPrinterFlag(e.Int());

    // The blocks from here on are filled in local variables and handed over whole. Their fields
    // must still be drawn in archive order, since drawing is what writes the expected image.
    EpcEfcCalibStatusData calib;
    calib.nCalibStep = e.Int();
    calib.nStepRunning = e.Int();
    calib.nLastReading = e.Int();
    calib.byReadingCount = e.Byte();
    calib.fStepValue1 = e.Float();
    calib.fStepValue2 = e.Float();
    calib.nError = e.Int();
    calib.nUpdateCounter = e.Int();
    r.SetEpcEfcCalibInfo(calib);
    RotaryAsInfo rotary;
    rotary.wRegister1 = e.Word();
    rotary.wRegister2 = e.Word();
    rotary.byRegister3 = e.Byte();
    rotary.byStatus = e.Byte();
    rotary.byUpdateCounter = e.Byte();
    r.SetRotaryAutoSamplerInfo(rotary);
    LeakTestStatusStruct leak;
    for (int& state : leak.anState) {
        state = e.Int();
    }
    leak.strTitle = e.Text();
    leak.strInstruction = e.Text();
    leak.nShowSystemPressure = e.Int();
    r.SetLeakTestStatusStruct(leak);

    r.SetAvailableSystemMemoryInBytes(e.Dword());
    r.SetActiveSyringeSize(e.Enum<SyringeSize>());
    r.SetLastCalibratedMethodName(e.Text());
    r.UpdateLastCalibratedMethodChangeCtr();
    // The record makes this counter itself, so it is read back after the update. Reading it
    // earlier could put an outdated number into the expected image.
    e.Put(static_cast<LONG>(r.GetLastCalibratedMethodChangeCtr()));
    r.SetSampleIntroAddlDetails(e.Text());
    r.SetChamberUsedBySM(e.Int(), SM_FIRST);
    r.SetChamberUsedBySM(e.Int(), SM_SECOND);
    r.SetGUIButton1SM(e.Enum<StateMachineID>());
    r.SetGUIButton2SM(e.Enum<StateMachineID>());
    r.SetGUIStatusScreenButton1(e.Enum<GUIStatusScreenButton>());
    r.SetGUIStatusScreenButton2(e.Enum<GUIStatusScreenButton>());
    r.SetGUIPrimarySM(e.Enum<StateMachineID>());
    r.SetSystemError(e.Int());
    r.SetASStatusMessageBlinking(e.Int());
    r.SetDTSEnableStatus(e.Int());
    r.SetRSXConnectStatus(e.Int());
    r.SetEFCEnableStatus(e.Int());
    r.SetNoOfFilesToCopy(e.Int());
    r.SetNoOfFilesCopied(e.Int());
    r.SetNoOfFilesToRemove(e.Int());
    r.SetNoOfFilesRemoved(e.Int());
    r.SetCopyRemoveCompleted(e.Enum<CopyRemoveCompleted>());
    r.SetCopyRemoveErrorMessage(e.Text());
    r.SetSolidsModuleStatusMask(e.Word());
    r.SetSolidsModuleErrorMask(e.Word());
    r.SetSolidsModuleTCTemp(e.Word());
    r.SetSolidsModuleAuxTemp(e.Word());
    r.SetSkateOkapiDetectorStatusMask(e.Word());
    r.SetSkateOkapiDetectorRelativeHumidity(e.Float());
    r.SetSkateOkapiDetectorCellPressure(e.Float());
    r.SetSkateOkapiDetectorDetectorTemp(e.Float());
    r.SetSkateOkapiDetectorGasTemp(e.Float());
    r.SetFlashWarning(e.Int());
    r.SetManualRinseStatus(e.Int());
    r.SetSolidMacroErrMsg(e.Text());
    r.SetWithCRDSModule(e.Int());

    CStateImage pictures[2];
    pictures[0].SetImageComponents(CStateImage::INTRO_ACID, CStateImage::SYRINGE_ASPIRATE_LEFT,
                                   CStateImage::CHAMBER_FULL_NO_FLOW, CStateImage::FURNACE_FULL_NO_FLOW,
                                   CStateImage::EFC_PRESENT, CStateImage::NDIR_FLOW, CStateImage::TNB_FLOW);
    pictures[1].SetImageComponents(CStateImage::INTRO_BLANK, CStateImage::SYRINGE_DISPENSED_NO_FLOW,
                                   CStateImage::CHAMBER_GREYED, CStateImage::FURNACE_NOT_PRESENT,
                                   CStateImage::EFC_NOT_PRESENT, CStateImage::NDIR_FLOW_NDIR_AND_TNB,
                                   CStateImage::TNB_NOT_PRESENT);
    // The expected counters come from the local pictures, so the record must keep each picture
    // with its counter and not renew it when the picture is set.
    r.SetStateImageForStateMacine(SM_FIRST, pictures[0]);
    r.SetStateImageForStateMacine(SM_SECOND, pictures[1]);
    ExpectImage(e, pictures[0]);
    ExpectImage(e, pictures[1]);

    CTOCSelfTest selfTest;
    // This LONG stands ahead of the self-test arrays in the image and matches no field that is set
    // below.
    e.Put(LONG{84});
    // All item texts are stored before all item statuses, not in pairs, hence two separate loops.
    for (CString& text : selfTest.astrItemText) {
        text = e.Text();
    }
    for (SelfTestStatus& status : selfTest.aeItemStatus) {
        status = e.Enum<SelfTestStatus>();
    }
    selfTest.strResult = e.Text();
    selfTest.dtTestDate = e.Date();
    r.SetTOCCurrentSelfTestData(selfTest);

    RingdownUIStatusStruct ui;
    ui.wRegister4 = e.Word();
    ui.strFirmwareVersion = e.Text();
    for (float& value : ui.afAnalog) {
        value = e.Float();
    }
    for (int& bit : ui.statusMask.anStatusBit) {
        bit = e.Int();
    }
    // This block and the single CRDS status after it end the image. The copy and Initialize tests
    // below treat these two blocks apart from the other fields.
    r.SetRingdownUIStruct(ui);
    RingdownCRDSStatusStruct crds;
    crds.nCRDSStatus = e.Int();
    r.SetRingdownCRDSStruct(crds);
    return e.Image();
}

TEST(StatusStructTest, EveryFieldStoresInArchiveOrderAndRoundTripsByteForByte) {
    CTOCStatusStruct record;
    const Bytes image = FillEveryField(record);
    // An assertion that stops the test is used because loading is only worth judging once the
    // stored image has the expected layout.
    ASSERT_EQ(StoreImage(record), image) << "fields or their order differ from the life-line layout";

    CTOCStatusStruct loaded;
    LoadImage(loaded, image);
    // Storing the loaded record again compares every archived field at once, without calling each
    // getter.
    EXPECT_EQ(StoreImage(loaded), image);
    // Loading overwrites in place: a second load gives the same record.
    LoadImage(loaded, image);
    EXPECT_EQ(StoreImage(loaded), image);
}

TEST(StatusStructTest, NewRecordHasTheDefaultsAndBeginsWithTheTwoMaskWords) {
    CTOCStatusStruct fresh;
    const Bytes image = StoreImage(fresh);
    ASSERT_GE(image.size(), 8U);
    // A new record has no activity bits set, so both mask words, eight bytes together, are zero.
    EXPECT_EQ(Bytes(8, 0), Bytes(image.begin(), image.begin() + 8));

    CTOCStatusStruct loaded;
    // The total is made different from its default before loading, so the 0 expected below shows
    // that the load replaced it.
    loaded.SetTotSmpl(9);
    LoadImage(loaded, image);
    EXPECT_EQ(StoreImage(loaded), image);
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        EXPECT_EQ(SMPL_TYPE_CALIB_STD, loaded.GetActvSmplType(id));
        EXPECT_EQ(34, loaded.GetCurrentAnaMode(id));
    }
    EXPECT_EQ(0, loaded.GetTotSmpl());
    EXPECT_EQ(1, loaded.GetActvAuditLevel());
    EXPECT_EQ(SM_FIRST, loaded.GetGUIButton1SM());
    EXPECT_EQ(SM_FIRST, loaded.GetGUIPrimarySM());
    EXPECT_EQ(SM_SECOND, loaded.GetGUIButton2SM());
    EXPECT_EQ(2, loaded.GetGUIStatusScreenButton1());
    EXPECT_EQ(255, loaded.GetSelfTestCounter());
    EXPECT_EQ(-3, loaded.GetLastSelfTestStatus());
    EXPECT_EQ(-1, loaded.GetActiveSyringeSize());
    EXPECT_EQ(SM_NONE, loaded.GetActiveStateMachineID());
}

TEST(StatusStructTest, ActivityMaskTravelsAsBits31To62ThenBits0To31) {
    // Bit 31 belongs to both words. In the last case bits 0 to 60 are set: shifting by 31 leaves
    // 30 ones, 0x3FFFFFFF, and the low word is all ones.
    const struct {
        ULONGLONG mask;
        DWORD first;
        DWORD second;
    } cases[] = {
        {1ULL << 31, 1, 0x80000000U},
        {(1ULL << 0) | (1ULL << 31) | (1ULL << 32) | (1ULL << 60), 0x20000003U, 0x80000001U},
        {(1ULL << 61) - 1, 0x3FFFFFFFU, 0xFFFFFFFFU},
    };
    for (const auto& c : cases) {
        CTOCStatusStruct record;
        record.SetOngoingActivityMask(c.mask);
        const Bytes image = StoreImage(record);
        EXPECT_EQ(ImageWriter()(c.first, c.second).Take(), Bytes(image.begin(), image.begin() + 8));
        CTOCStatusStruct loaded;
        LoadImage(loaded, image);
        // The shared bit must come back as one bit. Adding the two words, with the first shifted
        // up by 31, would turn the first case into bit 32, so they have to be combined bitwise.
        EXPECT_EQ(c.mask, loaded.GetOngoingActivityMask());
    }
}

TEST(StatusStructTest, TruncatedAnswerRaisesArchiveException) {
    CTOCStatusStruct record;
    const Bytes image = FillEveryField(record);
    // Lengths start at zero and stay below the full size, so each one must fail. Steps of 7 move
    // the cut through different positions inside the two-, four- and eight-byte fields.
    for (std::size_t length = 0; length < image.size(); length += 7) {
        // A new record for each length keeps whatever a broken-off load has already filled in out
        // of the next attempt.
        CTOCStatusStruct truncated;
        EXPECT_THROW(LoadImage(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException)
            << "at length " << length;
    }
}

TEST(StatusStructTest, CopiesCarryEverythingButTheCRDSBlocks) {
    CTOCStatusStruct source;
    FillEveryField(source);
    source.SetCurRepl(77, SM_SECOND);

    const CTOCStatusStruct copy(source);
    RingdownUIStatusStruct ui;
    copy.GetRingdownUIStruct(ui);
    RingdownCRDSStatusStruct crds;
    copy.GetRingdownCRDSStruct(crds);
    // The source holds nonzero drawn values in these blocks, so the defaults seen here show that
    // the copy constructor left them out.
    EXPECT_EQ(0, ui.wRegister4);
    EXPECT_EQ(-1, ui.statusMask.anStatusBit[9]);
    EXPECT_EQ(-1, crds.nCRDSStatus);
    EXPECT_EQ(77, copy.GetCurRepl(SM_SECOND));
    EXPECT_EQ(source.GetSolidsModuleAuxTemp(), copy.GetSolidsModuleAuxTemp());

    CTOCStatusStruct target;
    RingdownCRDSStatusStruct own;
    // The 5 tells three outcomes apart: a copied block would show the source's number, which is
    // 1000 or more, a reset one -1, and one left alone 5. Assignment must leave the target's own
    // block alone.
    own.nCRDSStatus = 5;
    target.SetRingdownCRDSStruct(own);
    target = source;
    target.GetRingdownCRDSStruct(crds);
    EXPECT_EQ(5, crds.nCRDSStatus);
    target.GetRingdownUIStruct(ui);
    EXPECT_EQ(0, ui.wRegister4);

    // With the CRDS blocks moved by their accessors, the images agree.
    source.GetRingdownUIStruct(ui);
    target.SetRingdownUIStruct(ui);
    source.GetRingdownCRDSStruct(crds);
    target.SetRingdownCRDSStruct(crds);
    // Once the two blocks are moved over, equal images show that assignment carried all the other
    // archived fields.
    EXPECT_EQ(StoreImage(source), StoreImage(target));

    const Bytes before = StoreImage(source);
    // Through the reference the record is assigned to itself. Nothing may be lost, and the image
    // includes the two blocks that assignment does not carry.
    CTOCStatusStruct& alias = source;
    source = alias;
    EXPECT_EQ(before, StoreImage(source));
}

TEST(StatusStructTest, InitializeKeepsSolidsModuleAndCRDSBlocksAndResetsTheRest) {
    CTOCStatusStruct record;
    FillEveryField(record);
    // A known value is set so that the check after Initialize can tell a kept mask from one reset
    // to zero.
    record.SetSolidsModuleStatusMask(5);
    record.Initialize();
    EXPECT_EQ(5, record.GetSolidsModuleStatusMAsk());
    // Filling gave this mask a nonzero value, so unlike the solids module fields the detector's
    // are reset.
    EXPECT_EQ(0, record.GetSkateOkapiDetectorStatusMask());
    EXPECT_EQ(0ULL, record.GetOngoingActivityMask());
    EXPECT_TRUE(record.GetStatusMsg().IsEmpty());
    EXPECT_EQ(255, record.GetSelfTestCounter());
    EXPECT_EQ(CStateImage::CHAMBER_DEFAULT, record.GetStateImageForStateMacine(SM_FIRST).GetImageChamber());
    // The reset reaches into the nested blocks: the picture is back at its default chamber, and
    // the self-test items read as aborted, not as zero.
    EXPECT_EQ(SELF_TEST_ABORTED, record.GetCurrentTOCSelfTestData().aeItemStatus[0]);
    RingdownCRDSStatusStruct crds;
    record.GetRingdownCRDSStruct(crds);
    // The block's default is -1 and filling gave it a number of 1000 or more, so any value but -1
    // shows that Initialize did not reset it to its default.
    EXPECT_NE(-1, crds.nCRDSStatus);
}

} // namespace
