/*
 * Keeps one progress block for the running calibration, copies it to the shared status record, and
 * runs the long steps on a single worker thread. Handlers change the block through SetStep or
 * Update, which hold the lock until the new block is published, so updates from the worker and
 * from the requesting thread reach the record in order. Reload and Reset replace the block without
 * publishing it. The block and the worker handle have separate locks.
 */
#include "analyzer_engine/maintenance/calibration_progress.h"

#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "platform/os/clock.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace calibration {

void Progress::PublishLocked() {
    ++m_block.nUpdateCounter;
    CTOCHardwareResource::GetStatusStruct()->SetEpcEfcCalibInfo(m_block);
}

void Progress::SetStep(int step, int inProgress) {
    std::lock_guard held(m_lock);
    m_block.nCalibStep = step;
    m_block.nStepRunning = inProgress;
    m_block.nError = 0;
    m_block.byReadingCount = 0;
    m_block.nLastReading = 0;
    m_block.fStepValue1 = 0.0F;
    m_block.fStepValue2 = 0.0F;
    PublishLocked();
}

void Progress::Update(const std::function<void(EpcEfcCalibStatusData&)>& change) {
    std::lock_guard held(m_lock);
    // The callback runs with m_lock held, and a std::mutex is not recursive, so it must not call
    // back into this object.
    change(m_block);
    PublishLocked();
}

EpcEfcCalibStatusData Progress::Get() const {
    std::lock_guard held(m_lock);
    return m_block;
}

void Progress::Reload() {
    const EpcEfcCalibStatusData published = CTOCHardwareResource::GetStatusStruct()->GetEpcEfcCalibInfo();
    std::lock_guard held(m_lock);
    m_block = published;
}

void Progress::Reset() {
    std::lock_guard held(m_lock);
    m_block = EpcEfcCalibStatusData{1, 0, 0, 0, 0.0F, 0.0F, 0, 0};
}

bool StepWorker::Start(const CString& name, bool raise, UINT messageText, UINT detailText,
                       std::function<void()> body, CString& error) {
    std::lock_guard held(m_lock);
    if (m_thread.IsValid() && !m_thread.Wait(0)) {
        error = StepBusyText();
        return false;
    }
    // The 12 skips "::ThreadProc" itself: "CEFCCalibrationHandler::ThreadProcReadADCValues" gives
    // the tag "ReadADCValuesThreadException".
    const int colons = name.Find(_T("::ThreadProc"));
    const CString tag = (colons < 0 ? name : name.Mid(colons + 12)) + _T("ThreadException");
    m_thread =
        platform::Thread(name.ToUtf8(), [name, tag, raise, messageText, detailText, body = std::move(body)] {
            try {
                body();
            } catch (...) {
                CCoreInterface::LogExceptionFileGenerate(name, tag, raise ? 1 : 0, messageText, detailText);
            }
            return DWORD{0};
        });
    if (!m_thread.IsValid()) {
        error = TOCGenUtil::LoadStringW(2225);
        return false;
    }
    return true;
}

bool StepWorker::Wait(DWORD ms) const {
    platform::Thread thread;
    {
        std::lock_guard held(m_lock);
        // Waiting on a copy keeps m_lock free, so a long wait does not hold up Start.
        thread = m_thread;
    }
    return !thread.IsValid() || thread.Wait(ms);
}

bool StepWorker::Running() const {
    return !Wait(0);
}

bool FitsRegister(float value, float scale) {
    if (!std::isfinite(value) || value < 0.0F) {
        return false;
    }
    // At scale 10 a value of 850 becomes 8500 and fits, while 7000 becomes 70000 and does not.
    return value * scale < 65536.0F;
}

bool IsUsableMeasurement(float value) {
    return std::isfinite(value) && value > 0.0F;
}

void Equilibrate(Progress& progress, DWORD totalMs) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
        const DWORD elapsed = platform::Clock::GetTickCount() - start;
        progress.Update([&](EpcEfcCalibStatusData& block) {
            block.nStepRunning = 1;
            block.byReadingCount = static_cast<BYTE>(elapsed / 1000);
        });
        if (elapsed > totalMs || RunFlags::deviceShuttingDown.load()) {
            return;
        }
        platform::Clock::Sleep(1000);
    }
}

CString StepBusyText() {
    return _T("The previous calibration step is still in progress.");
}

} // namespace calibration
