/*
 * Runs a pressure-decay leak test as a dialogue: requests carry it on step by step, and the block
 * published after a step tells the panel what to show and which request comes next. Preparation
 * checks the EPC calibration and sets 20 psi, a worker thread times one section, and finishing
 * restores configuration and valves. Activity 49 is taken at the first preparation step and given
 * back at the end or on errors that need no restoring. One non-recursive mutex guards the block,
 * the single-section flag and the thread handle, and is released during the timed waits.
 */
#include "analyzer_engine/maintenance/leak_test_handler.h"

#include <array>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/maintenance/maintenance_wait.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "platform/os/clock.h"
#include "shared_types/status/module_status.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kLeakTestActivity = 49;
constexpr int kExit = 4;
constexpr int kNext = 2;
constexpr float kTestPressurePsi = 20.0F;
constexpr int kLeakLimitPercent = 2;
constexpr DWORD kPressuriseMs = 10000;
constexpr DWORD kBaselineWaitMs = 20000;
constexpr DWORD kEquilibrateMs = 60000;
// Three of the eight tries may fail and a mean is still formed.
constexpr int kReadTries = 8;
constexpr int kReadsNeeded = 5;
constexpr DWORD kReadPeriodMs = 1000;

constexpr UINT kTitleText = 2728;
constexpr UINT kStartText = 1901;
constexpr UINT kErrorTitleText = 2721;
constexpr UINT kReconfigureText = 2566;
constexpr UINT kUnableText = 2156;
constexpr UINT kNotCalibratedText = 2155;
constexpr UINT kPreparingTitleText = 2572;
constexpr UINT kPlugVentText = 2588;
constexpr UINT kPlugPurgeText = 2587;
constexpr UINT kPlugSpargeText = 2586;
constexpr UINT kSpargeOnText = 2106;
constexpr UINT kSetPressureText = 2123;
constexpr UINT kSelectSectionText = 2585;
constexpr UINT kEntireSystemText = 2726;
constexpr UINT kWaitText = 2213;
constexpr UINT kBankAText = 2133;
constexpr UINT kBankBText = 2130;
constexpr UINT kSealText = 2103;
constexpr UINT kBaselineText = 2697;
constexpr UINT kBaselineFailedText = 2179;
constexpr UINT kEquilibratingText = 2747;
constexpr UINT kSystemPressureText = 2696;
constexpr UINT kSystemFailedText = 2178;
constexpr UINT kInvalidDeltaText = 2819;
constexpr UINT kCompleteTitleText = 2727;
constexpr UINT kUnplugText = 2584;
constexpr UINT kResettingText = 2531;
constexpr UINT kRestoreFailedText = 2145;
constexpr UINT kFinishedText = 2725;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Titles of sections 1 to 3.
constexpr std::array<UINT, 4> kSectionTitles = {kEntireSystemText, 2724, 2723, 2722};

// Valves of each section: bank A (A0-A5), bank B (B0, B1, B2, B5, B6).
struct SectionValves {
    std::array<int, 6> bankA;
    std::array<int, 5> bankB;
};
// Indexed by section number. Row 0 sets what rows 2 and 3 set together, and row 1 only what those
// two share. B0 is 1 and B5 is 0 in every row; the sealing step in SectionTest turns just these
// two round, so a new row must keep them.
constexpr std::array<SectionValves, 4> kSectionValves = {{
    {{0, 1, 1, 0, 1, 1}, {1, 1, 1, 0, 1}},
    {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}},
    {{0, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 1}},
    {{0, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 1}},
}};

// Outcome texts and next section: [section][leak].
struct Outcome {
    UINT text;
    // -1 ends the testing and leads to the finishing steps.
    int next;
};
// A leak in section 0 starts a search through 1, 2 and 3 that stops at the first leaking one. With
// a leak in section 2 alone, the calls give 0 to 1, 1 to 2, then 2 to -1. A section chosen singly
// gives -1 whatever its result.
Outcome OutcomeOf(int section, bool leak, bool singleSection) {
    switch (section) {
    case 0:
        return leak ? Outcome{2731, 1} : Outcome{2665, -1};
    case 1:
        return leak ? Outcome{2734, -1} : (singleSection ? Outcome{2664, -1} : Outcome{2668, 2});
    case 2:
        return leak ? Outcome{2733, -1} : (singleSection ? Outcome{2664, -1} : Outcome{2667, 3});
    default:
        return leak ? Outcome{2732, -1} : (singleSection ? Outcome{2664, -1} : Outcome{2666, -1});
    }
}

// Keeps a section number inside the four-entry title and valve tables before it is used as an
// index.
bool IsSection(int section) {
    return section >= 0 && section <= 3;
}

} // namespace

// The instance is never deleted, so the pointer captured by the worker thread stays valid until
// the process ends.
CLeakTestHandler* CLeakTestHandler::GetInstance() {
    static CLeakTestHandler* handler = new CLeakTestHandler();
    return handler;
}

CLeakTestHandler::Block CLeakTestHandler::GetBlock() const {
    std::lock_guard held(m_lock);
    return m_block;
}

// The handle is copied under the lock but waited on without it. The worker needs the same lock to
// publish its progress and result, so waiting with it held would keep the worker from ending.
bool CLeakTestHandler::WaitForSectionTest(DWORD ms) const {
    platform::Thread worker;
    {
        std::lock_guard held(m_lock);
        worker = m_worker;
    }
    return !worker.IsValid() || worker.Wait(ms);
}

// A fall from 20.0 to 19.5 is 2.5 percent and gives 2; a fall to 19.3 gives 3. Truncation goes
// towards zero, so a rise to 20.1 gives 0, while a rise to 20.3 gives -1, which SectionTest
// rejects like a bad baseline.
int CLeakTestHandler::PressureDropPercent(float baseline, float system) {
    // Written as a negation so that a NaN baseline is turned away too.
    if (!(baseline > 0.0F)) {
        return -1;
    }
    const float difference = baseline - system;
    return static_cast<int>(static_cast<double>(difference) / static_cast<double>(baseline) * 100.0);
}

// The defaults of Block already describe the start screen's follow-up: a PREPARE request with
// argument 0. The caller holds the lock.
void CLeakTestHandler::ResetBlock() {
    m_block = Block{};
    m_singleSection = 0;
}

// Caller holds the lock.
void CLeakTestHandler::Publish() {
    LeakTestStatusStruct status;
    // The order fixes which index carries which value, for example anState[8] the phase and
    // anState[9] the next request type. Moving an entry changes the meaning of the record for its
    // reader.
    const std::array<int, LeakTestStatusStruct::kStateCount> fields = {
        m_block.nButton1Mode,     m_block.nButton2Mode,     m_block.nProgressRange,
        m_block.nProgressPos,     m_block.bButtonsDisabled, m_block.bShowSectionChoice,
        m_block.nCurrentSection,  m_block.nNextSection,     m_block.nPhase,
        m_block.nNextRequestType, m_block.nStepIndex,       m_block.nNextRequestArg};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        status.anState[i] = fields[i];
    }
    status.strTitle = m_block.strTitle;
    status.strInstruction = m_block.strMessage;
    status.nShowSystemPressure = m_block.bShowLivePressure;
    CTOCHardwareResource::GetStatusStruct()->SetLeakTestStatusStruct(status);
}

// Caller holds the lock.
void CLeakTestHandler::EndWithError(const CString& text, bool reconfigure) {
    m_block.bShowLivePressure = 0;
    m_block.strTitle = Text(kErrorTitleText);
    m_block.nButton1Mode = 0;
    // After valves or pressure were touched, the next request is FINISH with argument 1, which
    // skips the unplug screen and restores at once. The activity is kept until then. Otherwise
    // there is nothing left to restore, so it is given back here and the next request leads to the
    // start screen.
    if (reconfigure) {
        m_block.strMessage = text + Text(kReconfigureText);
        m_block.nButton2Mode = kNext;
        m_block.nPhase = -1;
        m_block.nNextRequestType = LEAK_TEST_FINISH;
    } else {
        m_block.strMessage = text;
        m_block.nButton2Mode = kExit;
        m_block.nPhase = 0;
        m_block.nNextRequestType = LEAK_TEST_RESET;
        CString ignored;
        CCoreInterface::ResetActivityToController(kLeakTestActivity, ignored);
    }
    m_block.nProgressRange = 0;
    m_block.nProgressPos = 0;
    m_block.bButtonsDisabled = 0;
    m_block.bShowSectionChoice = 0;
    m_block.nCurrentSection = -1;
    m_block.nNextSection = -1;
    m_block.nStepIndex = 0;
    m_block.nNextRequestArg = 1;
    Publish();
}

int CLeakTestHandler::PerformLeakTest(CString /*user*/, LEAK_TEST_STATE type, int argument, int section,
                                      int flag, CString& error) {
    switch (type) {
    case LEAK_TEST_RESET: {
        std::lock_guard held(m_lock);
        // A nonzero flag resets only in phase 0, so it leaves a test in progress alone; flag 0
        // resets in any phase.
        if (flag == 0 || m_block.nPhase == 0) {
            ResetBlock();
            m_block.strTitle = Text(kTitleText);
            m_block.strMessage = Text(kStartText);
            Publish();
            // Back at the start screen no test is going on.
            CString ignored;
            CCoreInterface::ResetActivityToController(kLeakTestActivity, ignored);
        }
        return 0;
    }
    case LEAK_TEST_PREPARE:
        if (argument == 0) {
            // Taken only at the first step and held through the whole dialogue. On failure the
            // screen is filled in here rather than by EndWithError, which would give back an
            // activity that was never obtained.
            if (const int result = CCoreInterface::SetActivityToController(kLeakTestActivity, error);
                result != 0) {
                std::lock_guard held(m_lock);
                m_block.bShowLivePressure = 0;
                m_block.strTitle = Text(kErrorTitleText);
                m_block.strMessage = error;
                m_block.nButton1Mode = 0;
                m_block.nButton2Mode = kExit;
                m_block.nPhase = 0;
                m_block.nNextRequestType = LEAK_TEST_RESET;
                m_block.nNextRequestArg = 1;
                Publish();
                return result;
            }
        }
        return PreparationStep(argument);
    case LEAK_TEST_SECTION:
        // One section at a time: the panel hides its buttons meanwhile.
        if (IsSection(section) && WaitForSectionTest(0)) {
            StartSectionTest(section);
        }
        return 0;
    case LEAK_TEST_FINISH:
        return FinishingStep(argument);
    }
    return 0;
}

// Arguments 0 to 2 show the plugging instructions in turn and 3 pressurises; others change
// nothing. Hardware failures also return 0, because they are reported through the published error
// screen.
int CLeakTestHandler::PreparationStep(int argument) {
    std::lock_guard held(m_lock);
    CHardware* board = CHardware::GetInstance();
    CString details;
    switch (argument) {
    case 0: {
        BOOL calibrated = FALSE;
        // Checked before any valve or setpoint is changed, which is why both failures here can end
        // without the restoring steps.
        if (board->IsEPCCalibrated(calibrated, details) != 0) {
            EndWithError(Text(kUnableText) + details, false);
            return 0;
        }
        if (calibrated == FALSE) {
            EndWithError(Text(kNotCalibratedText), false);
            return 0;
        }
        m_block = Block{};
        m_block.nButton1Mode = 0;
        m_block.nPhase = 1;
        m_block.nNextRequestType = LEAK_TEST_PREPARE;
        m_block.nNextRequestArg = 1;
        m_block.strTitle = Text(kPreparingTitleText);
        m_block.strMessage = Text(kPlugVentText);
        break;
    }
    case 1:
    case 2:
        m_block.nStepIndex = argument;
        m_block.nNextRequestArg = argument + 1;
        m_block.strMessage = Text(argument == 1 ? kPlugPurgeText : kPlugSpargeText);
        m_block.bShowLivePressure = 0;
        break;
    case 3:
        // Only B0 is given a state; the positions holding -1 name none.
        if (board->SetValveBStates(1, -1, -1, -1, -1, -1, -1, -1, details) != 0) {
            EndWithError(Text(kSpargeOnText), true);
            return 0;
        }
        if (board->SetEPCSetpoint(kTestPressurePsi, details) != 0) {
            EndWithError(Text(kSetPressureText), true);
            return 0;
        }
        // The fresh block has nCurrentSection at -1, which makes StartSectionTest take the section
        // chosen by the operator.
        m_block = Block{};
        m_block.nButton1Mode = 0;
        m_block.bShowSectionChoice = 1;
        m_block.nPhase = 1;
        m_block.nNextRequestType = LEAK_TEST_SECTION;
        m_block.nNextRequestArg = 1;
        m_block.strTitle = Text(kSelectSectionText);
        break;
    default:
        return 0;
    }
    Publish();
    return 0;
}

void CLeakTestHandler::StartSectionTest(int section) {
    std::lock_guard held(m_lock);
    // Only the first test of a run takes the requested section. Later in a search the section left
    // by the previous outcome is used and the argument is ignored, and m_singleSection keeps its
    // value.
    if (m_block.nCurrentSection == -1) {
        m_block.nCurrentSection = section;
        m_block.nNextSection = section == 0 ? 1 : -1;
        m_singleSection = section == 0 ? 0 : 1;
        m_block.nProgressRange = 0;
        m_block.nProgressPos = 0;
        m_block.bButtonsDisabled = 0;
        m_block.bShowSectionChoice = 0;
        m_block.nPhase = 2;
        m_block.nNextRequestType = LEAK_TEST_SECTION;
        m_block.nStepIndex = 0;
        m_block.nNextRequestArg = 0;
    }
    m_block.strTitle = Text(kSectionTitles[static_cast<std::size_t>(m_block.nCurrentSection)]);
    m_block.nButton1Mode = 0;
    m_block.nButton2Mode = 0;
    m_block.bButtonsDisabled = 0;
    m_block.bShowSectionChoice = 0;
    m_block.strMessage = Text(kWaitText);
    Publish();
    // Started with the lock still held: the worker's first step needs that lock, so it cannot read
    // the block before the handle is stored and this function has returned.
    m_worker = platform::Thread("CLeakTestHandler::ThreadProcPerformSectionTest",
                                [this] { return SectionTestProc(); });
}

DWORD CLeakTestHandler::SectionTestProc() {
    try {
        SectionTest();
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CLeakTestHandler::ThreadProcPerformSectionTest"),
                                                 _T("PerformSectionTestThreadException"), 0, 0, 0);
    }
    return 0;
}

// Takes the lock itself, so it must not be called with the lock held.
void CLeakTestHandler::SetMessage(UINT text, int livePressure) {
    std::lock_guard held(m_lock);
    m_block.strMessage = Text(text);
    m_block.bShowLivePressure = livePressure;
    Publish();
}

// Runs on the worker: valves, 10 s of pressurising, sealing, 20 s of settling, baseline, 60 s of
// decay, second reading. With about 5 s per reading a section lasts some 100 s. Any failure
// publishes an error screen and ends the test.
void CLeakTestHandler::SectionTest() {
    int section = 0;
    {
        std::lock_guard held(m_lock);
        section = m_block.nCurrentSection;
    }
    if (!IsSection(section)) {
        return;
    }
    CHardware* board = CHardware::GetInstance();
    CString details;
    const SectionValves& valves = kSectionValves[static_cast<std::size_t>(section)];
    // Takes the lock, which is why each use stands outside a locked block.
    const auto fail = [&](UINT text) {
        std::lock_guard held(m_lock);
        EndWithError(Text(kUnableText) + Text(text), true);
    };
    if (board->SetValveAStates(valves.bankA[0], valves.bankA[1], valves.bankA[2], valves.bankA[3],
                               valves.bankA[4], valves.bankA[5], -1, -1, details) != 0) {
        fail(kBankAText);
        return;
    }
    // Table entries 3 and 4 belong to B5 and B6, hence the -1 for B3 and B4 between them.
    if (board->SetValveBStates(valves.bankB[0], valves.bankB[1], valves.bankB[2], -1, -1, valves.bankB[3],
                               valves.bankB[4], -1, details) != 0) {
        fail(kBankBText);
        return;
    }
    maintenance::Wait(kPressuriseMs);
    // Turns round B0 and B5 only, leaving the section's other valves as set, so that both readings
    // are taken on the same closed path.
    if (board->SetValveBStates(0, -1, -1, -1, -1, 1, -1, -1, details) != 0) {
        fail(kSealText);
        return;
    }
    SetMessage(kBaselineText, 1);
    maintenance::Wait(kBaselineWaitMs);
    float baseline = 0.0F;
    if (!ReadPressure(baseline)) {
        fail(kBaselineFailedText);
        return;
    }
    SetMessage(kEquilibratingText, 1);
    maintenance::Wait(kEquilibrateMs);
    SetMessage(kSystemPressureText, 1);
    float system = 0.0F;
    if (!ReadPressure(system)) {
        fail(kSystemFailedText);
        return;
    }
    const int drop = PressureDropPercent(baseline, system);
    if (drop < 0) {
        fail(kInvalidDeltaText);
        return;
    }
    // Held to the end so that the outcome and the next request appear together.
    std::lock_guard held(m_lock);
    const Outcome outcome = OutcomeOf(section, drop > kLeakLimitPercent, m_singleSection != 0);
    m_block.strMessage = Text(outcome.text);
    m_block.nButton1Mode = 0;
    m_block.nButton2Mode = kNext;
    m_block.nProgressRange = 0;
    m_block.nProgressPos = 0;
    m_block.bButtonsDisabled = 0;
    m_block.bShowSectionChoice = 0;
    // StartSectionTest picks this up on the next SECTION request; -1 goes with a FINISH request
    // instead.
    m_block.nCurrentSection = outcome.next;
    m_block.nNextSection = outcome.next;
    m_block.nPhase = 2;
    m_block.nNextRequestType = outcome.next == -1 ? LEAK_TEST_FINISH : LEAK_TEST_SECTION;
    m_block.nStepIndex = 0;
    m_block.nNextRequestArg = 0;
    Publish();
}

// Stops at the fifth good reading. If tries 1 and 3 fail, the mean is formed after try 7; a fourth
// failure makes five out of reach and the result false with a mean of 0.
bool CLeakTestHandler::ReadPressure(float& mean) {
    CHardware* board = CHardware::GetInstance();
    double sum = 0.0;
    int good = 0;
    for (int attempt = 0; attempt < kReadTries && good < kReadsNeeded; ++attempt) {
        const DWORD start = platform::Clock::GetTickCount();
        float value = 0.0F;
        if (board->GetEPCPressureCurrentValue(value) == 0) {
            // Stores each good reading in the status record as it comes, not just the mean.
            CTOCHardwareResource::GetStatusStruct()->SetEPC(value);
            sum += value;
            ++good;
        }
        const DWORD spent = platform::Clock::GetTickCount() - start;
        // Sleeps the rest of the second, so a read of 200 ms is followed by 800 ms. Slower reads
        // still give way for 1 ms.
        platform::Clock::Sleep(spent < kReadPeriodMs ? kReadPeriodMs - spent : 1);
    }
    mean = good == kReadsNeeded ? static_cast<float>(sum / kReadsNeeded) : 0.0F;
    return good == kReadsNeeded;
}

// Argument 0 only asks for unplugging; argument 1 restores. The follow-up argument 2 published by
// the latter is ignored on arrival, so the restoring is not repeated by it.
int CLeakTestHandler::FinishingStep(int argument) {
    if (argument != 0 && argument != 1) {
        return 0;
    }
    {
        std::lock_guard held(m_lock);
        m_block = Block{};
        m_block.nButton1Mode = 0;
        m_block.nPhase = 3;
        m_block.nNextRequestType = LEAK_TEST_FINISH;
        m_block.nStepIndex = argument;
        m_block.nNextRequestArg = argument + 1;
        m_block.strTitle = Text(kCompleteTitleText);
        m_block.strMessage = Text(argument == 0 ? kUnplugText : kResettingText);
        Publish();
        if (argument == 0) {
            return 0;
        }
    }
    // The lock is free during the restoring, so GetBlock can deliver the resetting screen
    // meanwhile. EndWithError needs it held, so it is taken again for each failure.
    CString error;
    if (CActiveConfigHandler::GetInstance()->RestoreActiveConfigParams(error) != 0) {
        std::lock_guard held(m_lock);
        EndWithError(Text(kRestoreFailedText), false);
        return 0;
    }
    if (CTOCHardwareResource::SetDefaultValveStates(error) != 0) {
        std::lock_guard held(m_lock);
        EndWithError(error, false);
        return 0;
    }
    {
        std::lock_guard held(m_lock);
        // Back to phase 0, where a RESET request is accepted with any flag.
        m_block = Block{};
        m_block.nButton1Mode = 0;
        m_block.nButton2Mode = kExit;
        m_block.nNextRequestType = LEAK_TEST_RESET;
        m_block.strTitle = Text(kCompleteTitleText);
        m_block.strMessage = Text(kFinishedText);
        Publish();
    }
    return CCoreInterface::ResetActivityToController(kLeakTestActivity, error);
}
