/*
 * Checks the settings records for the ways of bringing in a sample: autosamplers, manual syringe,
 * sipper, solids, ringdown and syringe pumps. Each Fill function sets a record's fields and builds
 * the image expected for them, and the round-trip, default and version tests all start from these
 * functions. A new field therefore needs its place in the Fill function, in the default image and,
 * if older images lack it, in the version rules. Later tests write old images by hand where a
 * layout or a unit changed. The syringe pump header owns its pumps and archives them as MFC
 * objects with class names, so its tests also cover deep copies, null entries and entries of a
 * wrong class.
 */
#include "shared_types/records/sample_intro_settings.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace record_test;

// Builds a span from minutes and seconds: MS(1, 30) is 90 seconds.
CTimeSpan MS(int minutes, int seconds) {
    return CTimeSpan(minutes * 60 + seconds);
}

void FillAtLine(CTOCCnfgAtLineAS& r, Filler& f) {
    f(r.ctspDelayPriorSampling, r.dSmplInletVol);
}
void FillManual(CTOCCnfgMnlSyringe& r, Filler& f) {
    f(r.bPromptStartSmpl);
}
void FillSipper(CTOCCnfgSipper& r, Filler& f) {
    f(r.bPromptStartOfSmpl, r.bFlushWithAcid, r.bFlushWithWtr, r.dSmplInletVol);
}
void FillRotary(CTOCCnfgRotaryAS& r, Filler& f) {
    f(r.sttrTrayType, r.dSmplInletVol, r.sSmplNeedleDpthpct, r.sWshNeedleDpthpct, r.sWasteNeedleDpthpct,
      r.wSmplStirringSpeed, r.vtVialType, r.bWashNeedleAtStartSample, r.sNumberOfNeedleWashStartSample,
      r.bWashNeedleAtEndSequence, r.sNumberOfNeedleWashEndSequence, r.SampleStirringInAS);
}
// The washes are held as time spans here, where the rotary record holds a number of washes.
void FillXyz(CTOCCnfgXyzAS& r, Filler& f) {
    f(r.sttxTrayType, r.stdxTrayType, r.dSmplInletVol, r.sSmplNeedleDpthpct, r.sWshNeedleDpthpct,
      r.sWasteNeedleDpthpct, r.vtVialType, r.bWashNeedleAtStartSample, r.ctspTimeOfNeedleWashStartSample,
      r.bWashNeedleAtEndSequence, r.ctspTimeOfNeedleWashEndSequence);
}
void FillSolids(CTOCCnfgSolids& r, Filler& f) {
    f(r.nStandbyTemp, r.nThermoCoupleOffset, r.ctsFlushFillTime, r.ctsFlushSqueezeTime, r.nFlushCycles,
      r.dSmplInletVol, r.dSmplChaseVol, r.ctsCupConditioningTime, r.dSOMCarbonContent, r.dReplPrimeVol,
      r.bShowSOMEverywhere);
}
void FillRingdown(CTOCCnfgSolidsRingdown& r, Filler& f) {
    f(r.fTargetC12Conc, r.nInitialSplitFraction, r.ctsPulseDetectTime, r.bSplitByTOCConc,
      r.bUseFirstSniffForAll, r.fEFCStandbyFlowRate, r.ctsSniffDetectTime, r.ctsBaselineReturnDelay);
}
void FillCommand(CRingdownCRDCommand& r, Filler& f) {
    // Filling appends, so arguments from an earlier fill must go first or the count of 3 below
    // would be wrong.
    r.CleanUp();
    // The list is stored as a 16-bit count followed by the strings.
    f(r.eCommand).Expect(WORD(3));
    for (int i = 0; i < 3; ++i) {
        CString argument;
        argument.Format(_T("arg %d"), f.Next());
        r.lstArguments.AddTail(argument);
        f.Expect(argument);
    }
}
void FillPump(CTOCCnfgSyringePump& r, Filler& f) {
    f(r.syringesizePump, r.sSmplAspirateSpeedpct, r.sSmplDispenseSpeedpct, r.sTCDispenseSpeedpct,
      r.sReagentAspirateSpeedpct, r.sWasteFlushSpeedpct, r.dSyringeFlushVol, r.dSyringeLoopVol,
      r.dVolToAcidBottle, r.dVolToPsulfBottle, r.dVolToRinseBottle, r.sDelayAfterAspDisp, r.dMiniPrimeVol);
    // These ten values are not part of the current image, so they go through Memory instead of the
    // expected bytes. Only images below version 33 hold them.
    f.Memory(r.sSmplOverfillVolpct, r.sAcidOverfillVolpct, r.sPsulfOverfillVolpct, r.sRinseOverfillVolpct,
             r.sAcidAspirateSpeedpct, r.sPsulfAspirateSpeedpct, r.sRinseAspirateSpeedpct,
             r.sAcidDispenseSpeedpct, r.sPsulfDispenseSpeedpct, r.sRinseDispenseSpeedpct);
}
void FillHeader(CTOCCnfgSyringePumpHeader& r, Filler& f) {
    // Releases the pumps of an earlier fill, so that the record holds exactly the two entries
    // counted in the image.
    r.CleanUp();
    f(r.nBubbleAspirateMotorSteps, r.nBacklashSteps).Expect(WORD(2));
    // The first entry names its class; the second refers to class index 1.
    const char name[] = "CTOCCnfgSyringePump";
    // MFC writes a class in full when it first meets it: tag 0xFFFF, the schema number 1, the
    // length of the name (19 here) and then its characters without a closing zero.
    f.Expect(WORD(0xFFFF), WORD(1), WORD(std::strlen(name)));
    for (const char* c = name; *c != 0; ++c) {
        f.Expect(BYTE(*c));
    }
    // 0 marks the first pump, whose class was written just above. 0x8001 is the class bit 0x8000
    // with index 1, the number the archive gave that class.
    for (WORD tag : {WORD(0), WORD(0x8001)}) {
        if (tag != 0) {
            f.Expect(tag);
        }
        auto* pump = new CTOCCnfgSyringePump;
        // The header's list takes over the pump, so the test does not delete it.
        r.lstSyringePumps.AddTail(pump);
        // Each pump carries its own version in front of its fields, in addition to the one of the
        // header.
        f.Expect(INT(84));
        FillPump(*pump, f);
    }
}

TEST(SampleIntroSettingsRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCCnfgAtLineAS>(FillAtLine);
    ExpectRecordBasics<CTOCCnfgMnlSyringe>(FillManual);
    ExpectRecordBasics<CTOCCnfgSipper>(FillSipper);
    ExpectRecordBasics<CTOCCnfgRotaryAS>(FillRotary);
    ExpectRecordBasics<CTOCCnfgXyzAS>(FillXyz);
    ExpectRecordBasics<CTOCCnfgSolids>(FillSolids);
    ExpectRecordBasics<CTOCCnfgSolidsRingdown>(FillRingdown);
    ExpectRecordBasics<CRingdownCRDCommand>(FillCommand);
    ExpectRecordBasics<CTOCCnfgSyringePump>(FillPump);
    ExpectRecordBasics<CTOCCnfgSyringePumpHeader>(FillHeader);
}

// Compares a fresh record and one that was filled and then reset by Initialize with images written
// out by hand. With one image given, both must match it. With two, the first is for the fresh
// record and the second for the reset one.
TEST(SampleIntroSettingsRecords, FreshAndResetRecordsHoldTheirDefaults) {
    const Bytes atLine = ImageWriter()(INT(84), MS(0, 30), 500.0).Take();
    ExpectDefaults<CTOCCnfgAtLineAS>(FillAtLine, CTOCCnfgAtLineAS::Initialize, atLine);
    const Bytes manual = ImageWriter()(INT(84), BOOL(1)).Take();
    ExpectDefaults<CTOCCnfgMnlSyringe>(FillManual, CTOCCnfgMnlSyringe::Initialize, manual);
    // A fresh sipper has both flush flags on; Initialize turns them off and leaves the prompt on.
    ExpectDefaults<CTOCCnfgSipper>(FillSipper, CTOCCnfgSipper::Initialize,
                                   ImageWriter()(INT(84), BOOL(1), BOOL(1), BOOL(1), 3000.0).Take(),
                                   ImageWriter()(INT(84), BOOL(1), BOOL(0), BOOL(0), 3000.0).Take());
    const Bytes rotary = ImageWriter()(INT(84), INT(0), 2000.0, SHORT(96), SHORT(96), SHORT(96), WORD(6),
                                       INT(0), BOOL(1), SHORT(1), BOOL(1), SHORT(1), BOOL(0))
                             .Take();
    ExpectDefaults<CTOCCnfgRotaryAS>(FillRotary, CTOCCnfgRotaryAS::Initialize, rotary);
    // The constructor and Initialize disagree here: 95 percent and 15 seconds for a fresh record,
    // 96 percent and 30 seconds after a reset. Keep the two apart, because old images load the
    // reset values.
    ExpectDefaults<CTOCCnfgXyzAS>(FillXyz, CTOCCnfgXyzAS::Initialize,
                                  ImageWriter()(INT(84), INT(0), INT(0), 5000.0, SHORT(96), SHORT(95),
                                                SHORT(95), INT(0), BOOL(1), MS(0, 15), BOOL(1), MS(0, 15))
                                      .Take(),
                                  ImageWriter()(INT(84), INT(0), INT(0), 5000.0, SHORT(96), SHORT(96),
                                                SHORT(96), INT(0), BOOL(1), MS(0, 30), BOOL(1), MS(0, 30))
                                      .Take());
    // The last two values, 1000.0 and 1, are also the fallbacks for images that lack these fields,
    // so a changed default has to be weighed against the version rules below.
    const Bytes solids = ImageWriter()(INT(84), INT(900), INT(100), MS(0, 10), MS(0, 20), INT(3), 5000.0,
                                       200.0, MS(1, 30), 58.0, 1000.0, BOOL(1))
                             .Take();
    ExpectDefaults<CTOCCnfgSolids>(FillSolids, CTOCCnfgSolids::Initialize, solids);
    // The flow rate of 30 and both closing spans of 3 minutes come back as fallbacks for older
    // images.
    const Bytes ringdown =
        ImageWriter()(INT(84), 5000.0f, INT(5), MS(8, 0), BOOL(0), BOOL(0), 30.0f, MS(3, 0), MS(3, 0)).Take();
    ExpectDefaults<CTOCCnfgSolidsRingdown>(FillRingdown, CTOCCnfgSolidsRingdown::Initialize, ringdown);

    // Only the fresh state is checked: command 0 and an argument count of 0.
    CRingdownCRDCommand command;
    EXPECT_EQ(Store(command), ImageWriter()(INT(84), INT(0), WORD(0)).Take());
}

TEST(SampleIntroSettingsRecords, SyringePumpDefaultsAndReset) {
    CTOCCnfgSyringePump pump;
    // Only the flush volume and the delay differ between a fresh and a reset pump; the other
    // values are the same in both images.
    const auto image = [](double flush, SHORT delay) {
        return ImageWriter()(INT(84), INT(0), SHORT(80), SHORT(100), SHORT(10), SHORT(30), SHORT(40), flush,
                             0.0, 2000.0, 2000.0, 5000.0, delay, 0.0)
            .Take();
    };
    EXPECT_EQ(Store(pump), image(0.0, 0));
    Filler filler(1);
    FillPump(pump, filler);
    // Read before the reset, because Initialize leaves the delay alone and the expected image
    // needs the filled value.
    const SHORT delay = pump.sDelayAfterAspDisp;
    CTOCCnfgSyringePump::Initialize(pump);
    EXPECT_EQ(Store(pump), image(1000.0, delay)) << "the delay stays";
    // The per-reagent values are missing from the stored image, so the comparison above says
    // nothing about them and they are read from the record.
    for (SHORT overfill : {pump.sSmplOverfillVolpct, pump.sAcidOverfillVolpct, pump.sPsulfOverfillVolpct,
                           pump.sRinseOverfillVolpct}) {
        EXPECT_EQ(overfill, 5);
    }
    for (SHORT speed :
         {pump.sAcidAspirateSpeedpct, pump.sPsulfAspirateSpeedpct, pump.sRinseAspirateSpeedpct}) {
        EXPECT_EQ(speed, 80);
    }
    for (SHORT speed :
         {pump.sAcidDispenseSpeedpct, pump.sPsulfDispenseSpeedpct, pump.sRinseDispenseSpeedpct}) {
        EXPECT_EQ(speed, 100);
    }

    CTOCCnfgSyringePumpHeader header;
    // A fresh header holds 192 and 48 motor steps and no pumps.
    EXPECT_EQ(Store(header), ImageWriter()(INT(84), INT(192), INT(48), WORD(0)).Take());
}

TEST(SampleIntroSettingsRecords, OlderImagesGiveTheDefaultsOfLaterFields) {
    using Rotary = CTOCCnfgRotaryAS;
    // Below version 72 the image has no SampleStirringInAS, and the value held before the load
    // stays.
    ExpectVersionRules<Rotary>(FillRotary, {KEEP_RULE(Rotary, 72, SampleStirringInAS)});
    using Solids = CTOCCnfgSolids;
    // Two policies meet in this record: the fields added at 62 and 63 keep what the record held,
    // while those added at 81 and 82 are overwritten with fixed values.
    ExpectVersionRules<Solids>(FillSolids, {
                                               KEEP_RULE(Solids, 62, ctsCupConditioningTime),
                                               KEEP_RULE(Solids, 63, dSOMCarbonContent),
                                               FALLBACK_RULE(Solids, 81, dReplPrimeVol, 1000.0),
                                               FALLBACK_RULE(Solids, 82, bShowSOMEverywhere, 1),
                                           });
    using Ringdown = CTOCCnfgSolidsRingdown;
    ExpectVersionRules<Ringdown>(FillRingdown,
                                 {
                                     FALLBACK_RULE(Ringdown, 77, fEFCStandbyFlowRate, 30.0f),
                                     FALLBACK_RULE(Ringdown, 78, ctsSniffDetectTime, MS(3, 0)),
                                     FALLBACK_RULE(Ringdown, 78, ctsBaselineReturnDelay, MS(3, 0)),
                                 });
    using Pump = CTOCCnfgSyringePump;
    // Besides the macros, a rule can be written out as a version, a label and a check. The check
    // gets the loaded record, its state before the load, the record that was stored, and whether
    // the image is below the rule's version.
    ExpectVersionRules<Pump>(
        FillPump, {
                      KEEP_RULE(Pump, 50, sTCDispenseSpeedpct),
                      KEEP_RULE(Pump, 33, sReagentAspirateSpeedpct),
                      KEEP_RULE(Pump, 33, sWasteFlushSpeedpct),
                      // The per-reagent values: from the image before 33, kept from 33 on.
                      {33, "per-reagent values",
                       [](const Pump& loaded, const Pump& before, const Pump& stored, bool below) {
                           // The direction is reversed compared with the other rules: the old
                           // image holds these values and the newer one does not. So below 33 they
                           // come from the stored pump, and from 33 on the loaded pump keeps its
                           // own.
                           const Pump& source = below ? stored : before;
                           EXPECT_EQ(loaded.sSmplOverfillVolpct, source.sSmplOverfillVolpct);
                           EXPECT_EQ(loaded.sAcidOverfillVolpct, source.sAcidOverfillVolpct);
                           EXPECT_EQ(loaded.sAcidAspirateSpeedpct, source.sAcidAspirateSpeedpct);
                           EXPECT_EQ(loaded.sAcidDispenseSpeedpct, source.sAcidDispenseSpeedpct);
                           EXPECT_EQ(loaded.sPsulfOverfillVolpct, source.sPsulfOverfillVolpct);
                           EXPECT_EQ(loaded.sPsulfAspirateSpeedpct, source.sPsulfAspirateSpeedpct);
                           EXPECT_EQ(loaded.sPsulfDispenseSpeedpct, source.sPsulfDispenseSpeedpct);
                           EXPECT_EQ(loaded.sRinseOverfillVolpct, source.sRinseOverfillVolpct);
                           EXPECT_EQ(loaded.sRinseAspirateSpeedpct, source.sRinseAspirateSpeedpct);
                           EXPECT_EQ(loaded.sRinseDispenseSpeedpct, source.sRinseDispenseSpeedpct);
                           // The two sample speeds are in both layouts and are read from the image
                           // at any version.
                           EXPECT_EQ(loaded.sSmplAspirateSpeedpct, stored.sSmplAspirateSpeedpct);
                           EXPECT_EQ(loaded.sSmplDispenseSpeedpct, stored.sSmplDispenseSpeedpct);
                       }},
                      {14, "dSyringeLoopVol",
                       [](const Pump& loaded, const Pump&, const Pump& stored, bool below) {
                           // Images below 14 have no loop volume; it is worked out as the syringe
                           // size plus 1000, so a size of 5000 gives 6000.
                           EXPECT_EQ(loaded.dSyringeLoopVol,
                                     below ? static_cast<double>(stored.syringesizePump) + 1000.0
                                           : stored.dSyringeLoopVol);
                       }},
                      {25, "sDelayAfterAspDisp",
                       [](const Pump& loaded, const Pump&, const Pump& stored, bool below) {
                           // The filled size lies below 1000.
                           EXPECT_EQ(loaded.sDelayAfterAspDisp, below ? 1 : stored.sDelayAfterAspDisp);
                       }},
                      KEEP_RULE(Pump, 41, dMiniPrimeVol),
                  });
    using Header = CTOCCnfgSyringePumpHeader;
    // Both step counts came with version 41; older images load the same 192 and 48 that a fresh
    // header has.
    ExpectVersionRules<Header>(FillHeader, {
                                               FALLBACK_RULE(Header, 41, nBubbleAspirateMotorSteps, 192),
                                               FALLBACK_RULE(Header, 41, nBacklashSteps, 48),
                                           });
}

TEST(SampleIntroSettingsRecords, AutosamplerImagesBefore29LoadTheResetValues) {
    CTOCCnfgRotaryAS rotary;
    Filler f1(1);
    // Filled first, so that defaults found after the load cannot be left over from construction.
    FillRotary(rotary, f1);
    // The values after the version differ from the defaults, so they would show if the load took
    // them over.
    Load(rotary, ImageWriter()(INT(28), INT(1), 9.0, SHORT(1)).Take());
    CTOCCnfgRotaryAS rotaryDefaults;
    EXPECT_EQ(Store(rotary), Store(rotaryDefaults));

    CTOCCnfgXyzAS xyz;
    // The image ends after its version. The load must stop there too, since reading on would hit
    // the end of the archive and throw.
    Load(xyz, ImageWriter()(INT(28)).Take());
    // 30 seconds and 96 percent are the values of Initialize. A fresh record has 15 seconds and 95
    // percent, so this proves that the load resets the record and does not just leave it alone.
    EXPECT_EQ(xyz.ctspTimeOfNeedleWashStartSample, MS(0, 30));
    EXPECT_EQ(xyz.ctspTimeOfNeedleWashEndSequence, MS(0, 30));
    EXPECT_EQ(xyz.sWshNeedleDpthpct, 96);
    EXPECT_EQ(xyz.sWasteNeedleDpthpct, 96);
}

// Images from 29 to 33 hold the stirring speed in another scale, which the load converts; from 34
// on the number is taken as it is.
TEST(SampleIntroSettingsRecords, RotaryImagesBefore34HoldTheStirringSpeedHundredfold) {
    struct Case {
        INT version;
        WORD stored;
        WORD loaded;
    };
    // The old value is divided by 100 without remainder and then multiplied by ten: 250 gives 2
    // and then 20, not 25, and 99 gives 0. Even the largest WORD fits: 65535 gives 655 and then
    // 6550. Version 29 is the lowest that gets here, as older images load the reset values.
    const Case cases[] = {{33, 250, 20}, {33, 650, 60}, {33, 99, 0}, {29, 65535, 6550}, {34, 250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << ": " << c.stored);
        CTOCCnfgRotaryAS stored;
        stored.wSmplStirringSpeed = c.stored;
        CTOCCnfgRotaryAS loaded;
        Load(loaded, Store(stored, c.version));
        EXPECT_EQ(loaded.wSmplStirringSpeed, c.loaded);
    }
}

TEST(SampleIntroSettingsRecords, SyringePumpImagesBefore33HoldTheSpeedsPerReagent) {
    // Written by hand to fix the old order of the fields: version 32 and size 1000, then overfill,
    // aspirate speed and dispense speed for sample, acid, psulf and rinse in turn.
    ImageWriter w;
    w(INT(32), INT(1000));
    for (SHORT n = 1; n <= 12; ++n) {
        w(n);
    }
    // Five volumes and the delay end the image; the mini prime volume came only with version 41.
    w(7.0, 8.0, 9.0, 10.0, 11.0, SHORT(2));
    CTOCCnfgSyringePump pump;
    Load(pump, w.Take());
    // Listed in the order of the image, so that entry i must hold i + 1 and two swapped fields
    // show up at once.
    const SHORT read[] = {
        pump.sSmplOverfillVolpct,  pump.sSmplAspirateSpeedpct,  pump.sSmplDispenseSpeedpct,
        pump.sAcidOverfillVolpct,  pump.sAcidAspirateSpeedpct,  pump.sAcidDispenseSpeedpct,
        pump.sPsulfOverfillVolpct, pump.sPsulfAspirateSpeedpct, pump.sPsulfDispenseSpeedpct,
        pump.sRinseOverfillVolpct, pump.sRinseAspirateSpeedpct, pump.sRinseDispenseSpeedpct};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(read[i], i + 1) << i;
    }
    // This value and the next two are not in the old image, so the pump keeps those of a fresh
    // record.
    EXPECT_EQ(pump.sTCDispenseSpeedpct, 10);
    EXPECT_EQ(pump.sReagentAspirateSpeedpct, 30);
    EXPECT_EQ(pump.sWasteFlushSpeedpct, 40);
    EXPECT_EQ(pump.dSyringeFlushVol, 7.0);
    EXPECT_EQ(pump.dSyringeLoopVol, 8.0);
    EXPECT_EQ(pump.dVolToRinseBottle, 11.0);
    EXPECT_EQ(pump.sDelayAfterAspDisp, 2);
    EXPECT_EQ(pump.dMiniPrimeVol, 0.0);
}

TEST(SampleIntroSettingsRecords, OldSyringePumpImagesDeriveLoopVolumeAndDelayFromTheSize) {
    struct Case {
        INT version;
        SyringeSize size;
        double loop;
        SHORT delay;
    };
    // Below version 25 the delay follows from the size: 1 below 1000, 2 from 1000 to 5000, 3
    // above. 999 and 1 mL stand on either side of the first limit, 5 mL and 5001 on either side of
    // the second. The loop volume is derived only below 14, so version 24 gives back the stored
    // -1.
    const Case cases[] = {
        {13, SYRINGE_5ML, 6000.0, 2},    {24, SYRINGE_2_5ML, -1.0, 2}, {24, SYRINGE_100UL, -1.0, 1},
        {24, SyringeSize(999), -1.0, 1}, {24, SYRINGE_1ML, -1.0, 2},   {24, SyringeSize(5001), -1.0, 3},
        {24, SYRINGE_25ML, -1.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << ": " << int(c.size));
        CTOCCnfgSyringePump stored;
        stored.syringesizePump = c.size;
        // -1 cannot result from either derivation, so the checks can tell a value read from the
        // image from one that was worked out.
        stored.dSyringeLoopVol = -1.0;
        stored.sDelayAfterAspDisp = -1;
        CTOCCnfgSyringePump loaded;
        Load(loaded, Store(stored, c.version));
        EXPECT_EQ(loaded.dSyringeLoopVol, c.loop);
        EXPECT_EQ(loaded.sDelayAfterAspDisp, c.delay);
    }
}

TEST(SampleIntroSettingsRecords, DefaultSyringesCoverTheSevenSizes) {
    struct Expected {
        SyringeSize size;
        double loop;
        SHORT aspirate;
        SHORT dispense;
        SHORT delay;
    };
    // The loop volume is the size plus 1000, so 100 gives 1100, and the delay has the same steps
    // as in old images. Speeds stay at 80 and 100 up to 2.5 mL and then drop with each larger
    // syringe.
    const Expected expected[] = {
        {SYRINGE_100UL, 1100.0, 80, 100, 1}, {SYRINGE_500UL, 1500.0, 80, 100, 1},
        {SYRINGE_1ML, 2000.0, 80, 100, 2},   {SYRINGE_2_5ML, 3500.0, 80, 100, 2},
        {SYRINGE_5ML, 6000.0, 60, 80, 2},    {SYRINGE_10ML, 11000.0, 40, 60, 3},
        {SYRINGE_25ML, 26000.0, 20, 30, 3},
    };
    CTOCCnfgSyringePumpHeader header;
    Filler filler(1);
    // Gives the header two pumps first: creating the defaults must replace them and end with
    // seven, not nine, and must not touch the motor steps.
    FillHeader(header, filler);
    const INT bubble = header.nBubbleAspirateMotorSteps;
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(header);
    EXPECT_EQ(header.nBubbleAspirateMotorSteps, bubble);
    // Has to stop the test on a mismatch, because the loop below calls GetNext seven times without
    // checking the position.
    ASSERT_EQ(header.lstSyringePumps.GetCount(), 7);
    POSITION position = header.lstSyringePumps.GetHeadPosition();
    for (const Expected& e : expected) {
        const CTOCCnfgSyringePump* pump = header.lstSyringePumps.GetNext(position);
        SCOPED_TRACE(int(e.size));
        EXPECT_EQ(pump->syringesizePump, e.size);
        EXPECT_EQ(pump->dSyringeLoopVol, e.loop);
        EXPECT_EQ(pump->sTCDispenseSpeedpct, 10);
        EXPECT_EQ(pump->dSyringeFlushVol, 1000.0);
        EXPECT_EQ(pump->sDelayAfterAspDisp, e.delay);
        // The size sets one aspirate speed for the sample and all three reagents; the dispense
        // speeds follow the same pattern.
        for (SHORT speed : {pump->sSmplAspirateSpeedpct, pump->sAcidAspirateSpeedpct,
                            pump->sPsulfAspirateSpeedpct, pump->sRinseAspirateSpeedpct}) {
            EXPECT_EQ(speed, e.aspirate);
        }
        for (SHORT speed : {pump->sSmplDispenseSpeedpct, pump->sAcidDispenseSpeedpct,
                            pump->sPsulfDispenseSpeedpct, pump->sRinseDispenseSpeedpct}) {
            EXPECT_EQ(speed, e.dispense);
        }
    }
}

TEST(SampleIntroSettingsRecords, SyringeNamesAndSizes) {
    // Each pair is checked in both directions, so the spelling matters: the smallest size is "0.10
    // mL", with two decimals.
    const std::pair<SyringeSize, const char*> names[] = {
        {SYRINGE_100UL, "0.10 mL"}, {SYRINGE_500UL, "0.5 mL"}, {SYRINGE_1ML, "1 mL"},
        {SYRINGE_2_5ML, "2.5 mL"},  {SYRINGE_5ML, "5 mL"},     {SYRINGE_10ML, "10 mL"},
        {SYRINGE_25ML, "25 mL"},
    };
    for (const auto& [size, name] : names) {
        EXPECT_EQ(CTOCCnfgSyringePump::GetSyringeName(size), CString(name));
        EXPECT_EQ(CTOCCnfgSyringePump::GetSyringeSize(CString(name)), size);
    }
    // A number that is no known size has no name, and neither has SYRINGE_NONE.
    EXPECT_TRUE(CTOCCnfgSyringePump::GetSyringeName(SyringeSize(750)).IsEmpty());
    EXPECT_TRUE(CTOCCnfgSyringePump::GetSyringeName(SYRINGE_NONE).IsEmpty());
    // Upper and lower case do not matter, but the text must name a known size: "2 mL" and an empty
    // string give SYRINGE_NONE.
    EXPECT_EQ(CTOCCnfgSyringePump::GetSyringeSize(CString("1 ML")), SYRINGE_1ML);
    EXPECT_EQ(CTOCCnfgSyringePump::GetSyringeSize(CString("2 mL")), SYRINGE_NONE);
    EXPECT_EQ(CTOCCnfgSyringePump::GetSyringeSize(CString()), SYRINGE_NONE);
}

TEST(SampleIntroSettingsRecords, HeaderOwnsDeepCopiesOfItsEntries) {
    CTOCCnfgSyringePumpHeader header;
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(header);
    CTOCCnfgSyringePumpHeader copy(header);
    CTOCCnfgSyringePumpHeader assigned;
    // Already holds seven pumps, so the assignment must drop them; appending would end with
    // fourteen.
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(assigned);
    assigned = header;
    for (CTOCCnfgSyringePumpHeader* other : {&copy, &assigned}) {
        EXPECT_NE(other->lstSyringePumps.GetHead(), header.lstSyringePumps.GetHead());
        // Changes the pump in the copy and then looks at the original, whose first loop volume
        // must still be the 1100 of the 100 µL syringe.
        other->lstSyringePumps.GetHead()->dSyringeLoopVol = 1.0;
        EXPECT_EQ(header.lstSyringePumps.GetHead()->dSyringeLoopVol, 1100.0);
        EXPECT_EQ(other->lstSyringePumps.GetCount(), 7);
    }
}

TEST(SampleIntroSettingsRecords, HeaderValidatesItsEntries) {
    CTOCCnfgSyringePumpHeader header;
    // A header without pumps is valid, both fresh and after a round trip.
    EXPECT_EQ(header.ValidateData(), TRUE);
    CTOCCnfgSyringePumpHeader loaded;
    Load(loaded, Store(header));
    EXPECT_EQ(loaded.lstSyringePumps.GetCount(), 0);
    EXPECT_EQ(loaded.ValidateData(), TRUE);

    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(header);
    // A single null entry is enough to make the header invalid, even behind seven good ones.
    header.lstSyringePumps.AddTail(static_cast<CTOCCnfgSyringePump*>(nullptr));
    EXPECT_EQ(header.ValidateData(), FALSE);
    // A stored hole makes the image unusable; what was read stays owned.
    EXPECT_THROW(Load(loaded, Store(header)), CArchiveException);
    // The failed load left its entries in the header, which is now invalid. After such an
    // exception, call CleanUp before using the header again, as done here; it copes with the
    // partly loaded list.
    EXPECT_EQ(loaded.ValidateData(), FALSE);
    loaded.CleanUp();
    EXPECT_EQ(loaded.lstSyringePumps.GetCount(), 0);
}

TEST(SampleIntroSettingsRecords, HeaderRefusesEntriesOfAnotherClass) {
    CTOCCnfgSyringePumpHeader header;
    ImageWriter w;
    // A well-formed header with one entry, announced by a new-class tag, schema 1 and a name of 16
    // characters. The name is the only thing that does not fit the list.
    w(INT(84), INT(1), INT(2), WORD(1), WORD(0xFFFF), WORD(1), WORD(16));
    for (const char* c = "CTOCCnfgRotaryAS"; *c != 0; ++c) {
        w(BYTE(*c));
    }
    CTOCCnfgRotaryAS rotary;
    Bytes image = w.Take();
    const Bytes rotaryImage = Store(rotary);
    // A complete rotary record follows its class name, so the exception comes from the class and
    // not from an image that ends too early.
    image.insert(image.end(), rotaryImage.begin(), rotaryImage.end());
    EXPECT_THROW(Load(header, image), CArchiveException);
}

TEST(SampleIntroSettingsRecords, CommandLoadingAppendsToTheArguments) {
    CRingdownCRDCommand stored;
    // The cast sets a command by its number, which must come back unchanged.
    stored.eCommand = RINGDOWN_COMMAND_REQUEST(4);
    stored.lstArguments.AddTail(CString("b"));
    CRingdownCRDCommand command;
    // The argument already held stays at the head and the loaded one goes behind it. To load a
    // command on its own, call CleanUp first.
    command.lstArguments.AddTail(CString("a"));
    Load(command, Store(stored));
    EXPECT_EQ(command.eCommand, 4);
    ASSERT_EQ(command.lstArguments.GetCount(), 2);
    EXPECT_EQ(command.lstArguments.GetHead(), CString("a"));
    EXPECT_EQ(command.lstArguments.GetTail(), CString("b"));
    command.CleanUp();
    EXPECT_TRUE(command.lstArguments.IsEmpty());
}

} // namespace
