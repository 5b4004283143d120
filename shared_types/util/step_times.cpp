/*
 * Splits the time since construction into named steps, where the end of one step is the start of
 * the next, so the step times add up to the total.
 */
#include "shared_types/util/step_times.h"

#include "platform/os/clock.h"

CStepTimes::CStepTimes(CString title)
    : m_strTitle(std::move(title)), m_dwStart(platform::Clock::GetTickCount()), m_dwLast(m_dwStart) {}

void CStepTimes::Step(LPCTSTR name) {
    const DWORD now = platform::Clock::GetTickCount();
    // The unsigned difference stays right when the tick count wraps past its 32 bits.
    m_steps.emplace_back(name, now - m_dwLast);
    m_dwLast = now;
}

CString CStepTimes::Text() const {
    CString text = m_strTitle + _T(":");
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        text.AppendFormat(_T("%s %s %lu ms"), i == 0 ? _T("") : _T(","), m_steps[i].first,
                          static_cast<unsigned long>(m_steps[i].second));
    }
    // The total runs to the last Step, not to this call.
    text.AppendFormat(_T("; %lu ms in all\n"), static_cast<unsigned long>(m_dwLast - m_dwStart));
    return text;
}
