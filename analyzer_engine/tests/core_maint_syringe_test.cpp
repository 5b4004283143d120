// The syringe, prime, drain and rinse commands on the simulated instrument:
// valve and plunger with their audit, the gas guard, the primes of the
// combustion mode, the drain and rinse estimates and the activities that end
// with the drain and the rinse.
#include <gtest/gtest.h>

#include "analyzer_engine/core_interface/core_interface_change_texts.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/tests/core_maint_test_support.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/archive/core_datatypes.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace engine_test {
namespace {

class CoreMaintSyringeTest : public CoreMaintTest {
protected:
    // Builds an expected audit text from a string resource with one text argument, so numbers are
    // passed as text, as in Formatted(300, "3"). GetString hands Format a plain character pointer,
    // and the temporary behind it lives until the call returns.
    static std::string Formatted(UINT id, const std::string& value) {
        CString text;
        text.Format(TOCGenUtil::LoadStringW(id), CString(value.c_str()).GetString());
        return text.ToUtf8();
    }

    // The active configuration's syringe is the simulated one (2.5 mL), with
    // its default settings in the snapshot, as the macros read them.
    static void UseSimulatedSyringe() {
        // The configuration and the snapshot must name the same syringe: the first selects the 2.5
        // mL size, the second supplies the settings for it. A failed ASSERT in here leaves this
        // helper but not the calling test.
        TOCConfigStruct config;
        config.Initialize(kMode);
        config.syringeSizeActive = SYRINGE_2_5ML;
        config.siActvIntroDevice = SI_XYZ_AS;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CTOCCnfgSyringePumpHeader defaults;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(defaults);
        CString error;
        // The block is part of the snapshot itself, so writing through the pointer changes what
        // later readers of the snapshot see.
        auto* block = dynamic_cast<CTOCCnfgSyringePump*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgSyringePump, error));
        ASSERT_NE(nullptr, block);
        for (POSITION position = defaults.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            const CTOCCnfgSyringePump* pump = defaults.lstSyringePumps.GetNext(position);
            if (pump->syringesizePump == SYRINGE_2_5ML) {
                // Changed in place before any macro runs.
                *block = *pump;
            }
        }
        // Confirms that the snapshot block is now the 2.5 mL one, which would not follow if the
        // default list held no such syringe.
        ASSERT_EQ(SYRINGE_2_5ML, block->syringesizePump);
        // Comes last, once both the configuration and the snapshot describe the 2.5 mL syringe.
        ASSERT_EQ(0, CTOCHardwareResource::UpdateSyringeConfigs());
    }

    static void SetPressurizeSeconds(DWORD seconds) {
        // Only the pressurize time is set here; the other drain settings are stored as the
        // constructor leaves them.
        CTOCCnfgDrainSettings drain;
        drain.DrainPressurizeTimeInSec = seconds;
        CString error;
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&drain, UCT_CnfgDrainSettings, error)) << error.ToUtf8();
    }
};

TEST_F(CoreMaintSyringeTest, ValvePortIsSetAndReadBackAndAudited) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetSyringeValvePosition(CCoreDatatypes::POS_TOC_TC, true, error)) << error.ToUtf8();
    int port = 0;
    ASSERT_EQ(0, CCoreInterface::GetSyringeValvePosition(port, error)) << error.ToUtf8();
    EXPECT_EQ(CCoreDatatypes::POS_TOC_TC, port);
    // The audit text carries the port as a number, and POS_TOC_TC is 3. Comparing the whole list
    // also shows that reading the port back adds no entry.
    EXPECT_EQ(std::vector<std::string>{Formatted(300, "3")}, AuditTexts());

    // Cleared once for the three refusals that follow, so the empty log at the end covers both bad
    // ports and the gas guard.
    CTOCAuditLogService::GetInstance()->ClearLog();
    for (const int bad : {0, 9}) {
        error.Empty();
        EXPECT_EQ(-1, CCoreInterface::SetSyringeValvePosition(bad, true, error));
        EXPECT_EQ("Bad Data", error.ToUtf8());
    }
    // The fixture sets 20 psi. At 14.9 the guard refuses the move with text 4195, but reading the
    // port still works and shows the valve where the first move left it.
    Status().SetEPC(14.9F);
    EXPECT_EQ(-1, CCoreInterface::SetSyringeValvePosition(CCoreDatatypes::POS_WASTE, true, error));
    EXPECT_EQ(Text(4195), error.ToUtf8());
    ASSERT_EQ(0, CCoreInterface::GetSyringeValvePosition(port, error));
    EXPECT_EQ(CCoreDatatypes::POS_TOC_TC, port);
    EXPECT_TRUE(AuditTexts().empty());
}

TEST_F(CoreMaintSyringeTest, PlungerMovesToTheMaintenancePosition) {
    UseSimulatedSyringe();
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetSyringeValvePosition(CCoreDatatypes::POS_RINSE_LOOPFILL, true, error))
        << error.ToUtf8();
    // Half a stroke, going by the 48000 steps of a full syringe in the rinse test below: 24000 /
    // 48000 of 2.5 mL is 1.25 mL.
    ASSERT_EQ(0, CCoreInterface::SetMaintSyringePumpPosition(24000, error)) << error.ToUtf8();
    int position = -1;
    ASSERT_EQ(0, CCoreInterface::GetSyringePumpPosition(position, error)) << error.ToUtf8();
    EXPECT_EQ(24000, position);
    // The valve move before it wrote an entry of its own, so the plunger's entry is looked for at
    // the end of the log.
    EXPECT_EQ(Formatted(301, "24000"), AuditTexts().back());
}

TEST_F(CoreMaintSyringeTest, PrimeAllInCombustionRunsTheSyringeAndAcidPrimes) {
    UseSimulatedSyringe();
    CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    CString error;
    ASSERT_EQ(0, CCoreInterface::PerformManualPrime(CCoreDatatypes::PRIME_ALL, error)) << error.ToUtf8();
    // PRIME_ALL is audited as the single primes it runs, syringe first and then acid, with no
    // entry for the combined command.
    EXPECT_EQ((std::vector<std::string>{
                  Formatted(299, change_texts::GetPrimeText(CCoreDatatypes::PRIME_SYRINGE).ToUtf8()),
                  Formatted(299, change_texts::GetPrimeText(CCoreDatatypes::PRIME_ACID).ToUtf8())}),
              AuditTexts());

    CTOCAuditLogService::GetInstance()->ClearLog();
    error.Empty();
    // Asked for by itself in combustion mode, the rinse prime is refused with a text and leaves no
    // audit entry.
    EXPECT_EQ(-1, CCoreInterface::PerformManualPrime(CCoreDatatypes::PRIME_RINSE, error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_TRUE(AuditTexts().empty());
}

TEST_F(CoreMaintSyringeTest, DrainEstimatesAndTheActivityEndsWithTheDrainThread) {
    struct Case {
        DWORD pressurizeSeconds;
        int estimateMs;
    };
    // The estimate does not grow in proportion to the pressurize time: going from 5 to 20 seconds
    // adds 8000 ms, from 15000 to 23000.
    for (const Case c : {Case{5, 15000}, Case{20, 23000}}) {
        SCOPED_TRACE(c.pressurizeSeconds);
        SetPressurizeSeconds(c.pressurizeSeconds);
        // The caller takes activity 40 before the command, and the drain's worker gives it back.
        // Without this hold, the wait below would pass at once and prove nothing.
        Hold(40);
        int estimate = 0;
        CString error;
        ASSERT_EQ(0, CCoreInterface::ManualDrain(CCoreDatatypes::CHAMBER_1, _T("alice"), estimate, error))
            << error.ToUtf8();
        EXPECT_EQ(c.estimateMs, estimate);
        EXPECT_TRUE(WaitFor([] { return !Running(40); }));
        // Stopping after the activity has already ended still answers 0, and it closes this round
        // before the next one starts.
        EXPECT_EQ(0, CCoreInterface::StopDrain(CCoreDatatypes::CHAMBER_1, _T("alice"), error)) << error.ToUtf8();
    }
    int estimate = 0;
    CString error;
    EXPECT_EQ(-1, CCoreInterface::ManualDrain(4, _T("alice"), estimate, error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
}

TEST_F(CoreMaintSyringeTest, RinseEstimateOfTenMillilitresAndItsActivity) {
    TOCConfigStruct config;
    config.Initialize(kMode);
    // The size is given in microlitres, so 25000 is the 25 mL syringe of the step calculation
    // below.
    config.syringeSizeActive = static_cast<SyringeSize>(25000);
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    Settings().ManualRinseVolume = 10.0F;
    SetPressurizeSeconds(5);
    CString error;
    const auto* pump = dynamic_cast<const CTOCCnfgSyringePump*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgSyringePump, error));
    ASSERT_NE(nullptr, pump);
    // 10 mL of a 25 mL syringe: 10000 * 48000 / 25000 steps each way.
    const DWORD expected = CSyringeCommand::GetMoveTime(19200, pump->sRinseAspirateSpeedpct) +
                           CSyringeCommand::GetMoveTime(19200, pump->sRinseDispenseSpeedpct) + 10000;

    Hold(45);
    int estimate = 0;
    ASSERT_EQ(0, CCoreInterface::ManualRinse(CCoreDatatypes::CHAMBER_1, _T("alice"), estimate, error))
        << error.ToUtf8();
    EXPECT_EQ(static_cast<int>(expected), estimate);
    // Waits up to 20 platform minutes instead of the default two, as the rinse has to run to its
    // end before the status is read.
    EXPECT_TRUE(WaitFor([] { return !Running(45); }, 1200000));
    EXPECT_EQ(0, Status().GetManualRinseStatus());

    // No rinse of chamber 2 in combustion: refused with a text, activity
    // and status released at once.
    CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    // The first rinse released the activity, so it is taken again; otherwise the check that the
    // refusal frees it would hold trivially.
    Hold(45);
    error.Empty();
    EXPECT_EQ(-1, CCoreInterface::ManualRinse(CCoreDatatypes::CHAMBER_2, _T("alice"), estimate, error));
    EXPECT_FALSE(error.IsEmpty());
    // Checked without a wait, because the refusal must have released the activity before the call
    // returns.
    EXPECT_FALSE(Running(45));
    EXPECT_EQ(0, Status().GetManualRinseStatus());
}

} // namespace
} // namespace engine_test
