#pragma once

// The device's clock as the date and time dialog's two requests see it on
// the fake device: the time it reads, the texts set, and failures queued for
// either.
#include "operator_panel/config_dialogs/tests/dialog_session.h"

#include <deque>
#include <mutex>
#include <vector>

namespace config_testing {

class DeviceClock {
public:
    DeviceClock(panel_testing::FakeDeviceHost& device, const CString& now) : m_now(now) {
        device.On(_T("GetSystemDateTime"), [this](const CTOCRequestPacket&) -> std::optional<Reply> {
            std::lock_guard held(m_lock);
            if (m_everyRead)
                return *m_everyRead;
            if (!m_readFailures.empty()) {
                Reply reply = m_readFailures.front();
                m_readFailures.pop_front();
                return reply;
            }
            Reply reply;
            reply.out[0] = m_now;
            return reply;
        });
        device.On(_T("SetSystemDateTime"), [this](const CTOCRequestPacket& request) -> std::optional<Reply> {
            std::lock_guard held(m_lock);
            m_set.push_back(request.m_strArg1);
            if (!m_setFailures.empty()) {
                Reply reply = m_setFailures.front();
                m_setFailures.pop_front();
                return reply;
            }
            m_now = request.m_strArg1;
            return Reply();
        });
    }
    void Set(const CString& now) {
        std::lock_guard held(m_lock);
        m_now = now;
    }
    void FailReads(std::size_t count, const Reply& reply) {
        std::lock_guard held(m_lock);
        m_readFailures.insert(m_readFailures.end(), count, reply);
    }
    // Every read answers this from now on.
    void FailEveryRead(const Reply& reply) {
        std::lock_guard held(m_lock);
        m_everyRead = reply;
    }
    void FailSet(const Reply& reply) {
        std::lock_guard held(m_lock);
        m_setFailures.push_back(reply);
    }
    std::vector<CString> SetTexts() const {
        std::lock_guard held(m_lock);
        return m_set;
    }

private:
    mutable std::mutex m_lock;
    CString m_now;
    std::deque<Reply> m_readFailures, m_setFailures;
    std::optional<Reply> m_everyRead;
    std::vector<CString> m_set;
};

// The clock as the device's side of a table's row: a set text is what the
// dialog "sent", and a failed fetch is a read that keeps failing.
class ClockProbe : public Probe {
public:
    ClockProbe(panel_testing::FakeDeviceHost& device, const CString& now, const CString& edited)
        : m_clock(device, now), m_edited(edited) {}
    std::size_t SentCount() const override { return m_clock.SetTexts().size(); }
    bool FirstSentHasEdit() const override {
        const auto sent = m_clock.SetTexts();
        return !sent.empty() && sent.front() == m_edited;
    }
    bool LastSentHasEdit() const override {
        const auto sent = m_clock.SetTexts();
        return !sent.empty() && sent.back() == m_edited;
    }
    void FailFetch(Reply reply) override { m_clock.FailEveryRead(reply); }
    void QueueStoreReplies(std::vector<Reply> replies) override {
        for (const Reply& reply : replies)
            m_clock.FailSet(reply);
    }

private:
    DeviceClock m_clock;
    CString m_edited;
};

} // namespace config_testing
