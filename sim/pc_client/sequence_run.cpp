/*
 * Drives a device through one run over two channels: commands and replicate details go through the
 * session, while status records arrive on the life line. Poll is the step the waiting loops share:
 * it opens the life line when needed and refreshes m_status, on which WaitIdle and Follow base
 * their decisions. Start empties the sample lists once the device accepts the run, and Follow then
 * fills them through ReadReplicates and hands them out through Report, so Start comes before
 * Follow.
 */
#include "sim/pc_client/sequence_run.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/clock.h"

namespace pc_client {

namespace {

// Bit positions in the ongoing-activity mask, not mask values; Doing shifts by them.
constexpr int kRunActivity = 0;
constexpr int kPowerUpActivity = 55;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kStartRetryMs = 10000;
// How long Follow distrusts an idle status when it has not yet seen the run going on.
constexpr DWORD kRunSeenMs = 30000;
// The code of "Following Pre Run Sanity Checks Failed:", which heads every
// refusal by the pre-run checks.
constexpr const char* kPreRunChecksFailed = "[E.01.0098]";

bool Doing(const CTOCStatusStruct& status, int activity) {
    // The 1 must be 64 bits wide: activity 55 lies beyond what a 32-bit shift can reach.
    return (status.GetOngoingActivityMask() & (1ULL << activity)) != 0;
}

bool Idle(const CTOCStatusStruct& status) {
    return status.GetOperationalMode() == 0 && !Doing(status, kPowerUpActivity) &&
           !Doing(status, kRunActivity);
}

// The analyses of a replicate record, in the order the device lists them.
SampleResult ResultOf(const CTOCSmplReplDetails& details) {
    SampleResult result;
    result.name = details.strSmplNm.ToUtf8();
    result.vial = details.nVialNum;
    const std::pair<const char*, const OwnedList<CTOCSmplReplResults>*> lists[] = {{"TC", &details.lstTC},
                                                                                   {"TIC", &details.lstTIC},
                                                                                   {"TOC", &details.lstTOC},
                                                                                   {"POC", &details.lstPOC},
                                                                                   {"TNb", &details.lstTNb}};
    for (const auto& [kind, list] : lists) {
        SampleResult::Analysis analysis{kind, 0.0, 0, {}, {}, {}};
        for (POSITION at = list->GetHeadPosition(); at != nullptr;) {
            if (const CTOCSmplReplResults* replicate = list->GetNext(at)) {
                // meanPpb holds the running sum until the division below: 7400 and 7600 add up to
                // 15000, and two replicates make 7500.
                analysis.meanPpb += replicate->dConc;
                analysis.areas.push_back(replicate->dArea);
                analysis.ppbs.push_back(replicate->dConc);
                analysis.masses.push_back(replicate->dMass);
                ++analysis.replicates;
            }
        }
        // A kind without replicates is left out, which avoids dividing by zero and lets MeanPpb
        // tell "not measured" from a mean of 0.
        if (analysis.replicates > 0) {
            analysis.meanPpb /= analysis.replicates;
            result.analyses.push_back(analysis);
        }
    }
    return result;
}

// Platform milliseconds since `start`.
DWORD Since(DWORD start) {
    // Unsigned subtraction keeps the span right even when the tick counter wraps between the two
    // readings.
    return platform::Clock::GetTickCount() - start;
}

DWORD Ms(double seconds) {
    return static_cast<DWORD>(seconds * 1000.0);
}

} // namespace

double SampleResult::MeanPpb(const std::string& kind) const {
    for (const Analysis& analysis : analyses) {
        if (analysis.kind == kind) {
            return analysis.meanPpb;
        }
    }
    return -1.0;
}

std::string Describe(const SampleResult& result) {
    std::string text = result.name + " (vial " + std::to_string(result.vial) + "):";
    for (const SampleResult::Analysis& analysis : result.analyses) {
        char value[96];
        std::snprintf(value, sizeof value, " %s %.1f ppb (%d replicate%s, area", analysis.kind.c_str(),
                      analysis.meanPpb, analysis.replicates, analysis.replicates == 1 ? "" : "s");
        text += value;
        for (const double area : analysis.areas) {
            std::snprintf(value, sizeof value, " %.1f", area);
            text += value;
        }
        text += ")";
    }
    return text;
}

SequenceRun::SequenceRun(Session& session, std::string address, std::uint16_t lifeLinePort)
    : m_session(session), m_address(std::move(address)), m_lifeLinePort(lifeLinePort) {}

bool SequenceRun::Poll(std::string& report) {
    // Connecting here on demand means a call after a failure tries a new connection without any
    // extra step by the caller.
    if (!m_lifeLine.IsOpen() && !m_lifeLine.Connect(m_address, m_lifeLinePort)) {
        report = "no life line";
        return false;
    }
    if (!m_lifeLine.Poll(m_status)) {
        // A failed connection is closed so that the next Poll sees it as not open and connects
        // again.
        m_lifeLine.Close();
        report = "the life line failed";
        return false;
    }
    return true;
}

bool SequenceRun::WaitIdle(double seconds, std::string& report) {
    const DWORD start = platform::Clock::GetTickCount();
    while (Poll(report)) {
        // Idle is tested before the time limit, so a device that is idle at the last poll still
        // counts, and even a limit of 0 polls once.
        if (Idle(m_status)) {
            return true;
        }
        if (Since(start) >= Ms(seconds)) {
            report = "the device did not become idle: " + m_status.GetStatusMsg().ToUtf8();
            return false;
        }
        platform::Clock::Sleep(kPollMs);
    }
    return false;
}

int SequenceRun::Load(const CString& sequence, std::string& report) {
    CTOCResponsePacket answer;
    if (!m_session.Core(_T("CreateActiveSequence"), {sequence}, answer)) {
        report = "no answer to CreateActiveSequence";
        return -1;
    }
    if (answer.m_nResultCode != 0) {
        report = "the sequence was not loaded: " + answer.m_strErrorText.ToUtf8();
    }
    return answer.m_nResultCode;
}

int SequenceRun::Start(double seconds, std::string& report) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        CTOCResponsePacket answer;
        if (!m_session.Core(_T("StartRun"), {_T("1")}, answer)) {
            report = "no answer to StartRun";
            return -1;
        }
        if (answer.m_nResultCode == 0) {
            // Cleared once the device has accepted the run, so a refused start leaves the previous
            // run's results in place. Both lists are indexed alike and must be emptied together.
            m_samples.clear();
            m_reported.clear();
            return 0;
        }
        report = "the run was not started: " + answer.m_strErrorText.ToUtf8();
        // rfind with position 0 is a prefix test. A refusal that does not begin with the pre-run
        // code returns at once, since waiting is meant for the checks alone. The limit is tested
        // after an attempt: with 25 seconds and quick answers, attempts fall at about 0, 10, 20
        // and 30 s, and the last one's result is returned.
        if (answer.m_strErrorText.ToUtf8().rfind(kPreRunChecksFailed, 0) != 0 ||
            Since(start) >= Ms(seconds)) {
            return answer.m_nResultCode;
        }
        platform::Clock::Sleep(kStartRetryMs);
    }
}

void SequenceRun::ReadReplicates() {
    CTOCResponsePacket answer;
    // A failed read leaves the samples and m_lastRead as they were, so Follow can still report
    // what an earlier replicate's read stored.
    if (!m_session.Core(_T("GetSampleRepl"), {}, answer) || answer.m_nResultCode != 0) {
        return;
    }
    const auto* details = dynamic_cast<const CTOCSmplReplDetails*>(answer.GetData());
    if (details == nullptr || details->strSmplNm.IsEmpty()) {
        return;
    }
    SampleResult result = ResultOf(*details);
    // The member itself is the loop index: it stops at the matching sample or, when none matches,
    // at the old size, which is the index the push_back below fills.
    for (m_lastRead = 0; m_lastRead < m_samples.size(); ++m_lastRead) {
        if (m_samples[m_lastRead].name == result.name && m_samples[m_lastRead].vial == result.vial) {
            // The newer record replaces the stored one instead of being added to it, so replicates
            // already read are not counted twice.
            m_samples[m_lastRead] = std::move(result);
            return;
        }
    }
    m_samples.push_back(std::move(result));
    m_reported.push_back(false);
}

void SequenceRun::Report(std::size_t index, const std::function<void(const SampleResult&)>& onSample) {
    if (index < m_samples.size() && !m_reported[index]) {
        // Marked before the callback runs; this flag lets Follow offer a sample again at the run's
        // end without reporting it twice.
        m_reported[index] = true;
        onSample(m_samples[index]);
    }
}

bool SequenceRun::Follow(double seconds, const std::function<void(const SampleResult&)>& onSample,
                         std::string& report) {
    const DWORD start = platform::Clock::GetTickCount();
    bool seenRunning = false;
    bool first = true;
    int replicatesEnded = 0;
    int samplesEnded = 0;
    while (Poll(report)) {
        if (m_watch) {
            m_watch(m_status);
        }
        // The status record follows the run start within a poll cycle or so.
        seenRunning = seenRunning || !Idle(m_status);
        // Right after the start the status may still show the idle state from before it. Idle
        // therefore means the end once the run has been seen going on, or after 30 s for a run
        // that was over before a poll caught it.
        const bool ended = Idle(m_status) && (seenRunning || Since(start) >= kRunSeenMs);
        // A sample ends with its last replicate: its record is still the
        // one the device holds, read again for the replicate count.
        const bool sampleEnded = !first && m_status.GetEOSmplChangeCnt() != samplesEnded;
        // Counters are compared for change, not for growth, so several replicates ending between
        // two polls lead to a single read.
        if (sampleEnded || (!first && m_status.GetEOReplChangeCnt() != replicatesEnded)) {
            ReadReplicates();
        }
        if (sampleEnded) {
            Report(m_lastRead, onSample);
        }
        // The first poll merely records the counters, because they may already stand above 0 from
        // earlier work.
        first = false;
        replicatesEnded = m_status.GetEOReplChangeCnt();
        samplesEnded = m_status.GetEOSmplChangeCnt();
        if (ended) {
            // Samples whose end was not noticed, such as those of a run that broke off, are
            // reported here, before the system error is looked at, so their results reach the
            // caller even when Follow returns false.
            for (std::size_t index = 0; index < m_samples.size(); ++index) {
                Report(index, onSample);
            }
            if (m_status.IsSystemError()) {
                report = "the run ended on a system error: " + m_status.GetLastSysErrMsg().ToUtf8() + " (" +
                         m_status.GetStatusMsg().ToUtf8() + " " + m_status.GetDtldStatusMsg().ToUtf8() + ")";
                return false;
            }
            return true;
        }
        if (Since(start) >= Ms(seconds)) {
            report = "the run did not end: " + m_status.GetStateMsg(SM_FIRST).ToUtf8();
            return false;
        }
        platform::Clock::Sleep(kPollMs);
    }
    return false;
}

} // namespace pc_client
