#pragma once

// The leak test: a dialogue with the panel, one step per request, that
// pressurises a gas path with the EPC, seals it and watches the pressure
// decay over a minute. Everything the panel shows next is left in the
// status record. The timed section test runs on a worker thread.
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

enum LEAK_TEST_STATE : int {
    LEAK_TEST_RESET = 0,
    LEAK_TEST_PREPARE = 1,
    LEAK_TEST_SECTION = 2,
    LEAK_TEST_FINISH = 3,
};

class CLeakTestHandler {
public:
    // The screen's state, as the panel reads it.
    struct Block {
        int nButton1Mode = 4;
        int nButton2Mode = 2;
        int nProgressRange = 0;
        int nProgressPos = 0;
        int bButtonsDisabled = 0;
        int bShowSectionChoice = 0;
        int nCurrentSection = -1;
        int nNextSection = -1;
        int nPhase = 0;
        int nNextRequestType = 1;
        int nStepIndex = 0;
        int nNextRequestArg = 0;
        CString strTitle;
        CString strMessage;
        int bShowLivePressure = 0;
    };

    static CLeakTestHandler* GetInstance();

    // One request of the panel; 0, or the failure of taking activity 49 or
    // of giving it back at the end.
    int PerformLeakTest(CString user, LEAK_TEST_STATE type, int argument, int section, int flag,
                        CString& error);

    Block GetBlock() const;
    // Waits for the section-test thread started last; true when it has
    // ended (or none was started) within ms.
    bool WaitForSectionTest(DWORD ms) const;

    // The drop in percent between two readings, truncated; -1 with a
    // baseline not above 0 (no percentage exists then).
    static int PressureDropPercent(float baseline, float system);

    CLeakTestHandler(const CLeakTestHandler&) = delete;
    CLeakTestHandler& operator=(const CLeakTestHandler&) = delete;

private:
    CLeakTestHandler() = default;

    void ResetBlock();
    void Publish();
    void EndWithError(const CString& text, bool reconfigure);
    int PreparationStep(int argument);
    void StartSectionTest(int section);
    int FinishingStep(int argument);
    DWORD SectionTestProc();
    void SectionTest();
    // Mean of five good EPC readings out of at most eight; false on failure.
    bool ReadPressure(float& mean);
    void SetMessage(UINT text, int livePressure);

    mutable std::mutex m_lock; // the block, the flag and the thread handle
    Block m_block;
    int m_singleSection = 0;
    platform::Thread m_worker;
};
