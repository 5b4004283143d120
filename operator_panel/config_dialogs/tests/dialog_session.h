#pragma once

// How the configuration dialogs' tests open a dialog as a page does: on the
// stack, without a parent, run modally on the GUI thread, while the test's
// script drives it from its own thread against the fake device.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/os/tests/thread_stacks.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/activity_controller.h"

namespace config_testing {

using panel_testing::PanelDriver;
using panel_testing::Reply;

// The device's state that the dialogs read from the life line.
struct DeviceState {
    int auditLevel = 2;
    DWORD auditMask = 0;
    BOOL notices = FALSE;
    ULONGLONG activities = 0;
    int operationalMode = 0;
    bool operator==(const DeviceState&) const = default;
};

inline void ApplyState(panel_testing::FakeDeviceHost& device, const PanelDriver& panel,
                       const DeviceState& state) {
    device.ChangeStatus([&](CTOCStatusStruct& status) {
        status.SetActvAuditLevel(static_cast<AuditLevel>(state.auditLevel));
        status.SetActvAuditBitMask(state.auditMask);
        status.SetUserNoticeEnabled(state.notices);
        status.SetOngoingActivityMask(state.activities);
        status.SetOperationalMode(state.operationalMode);
    });
    const auto seen = [] {
        return DeviceState{GetAuditLevel(), GetAuditOperationMask(), IsUserNoticeEnabled(),
                           CActivityController::GetInstance()->GetActivityMask(),
                           GetGlobalStatus().GetOperationalMode()};
    };
    const std::size_t requestsBefore = device.LifeLineRequestTicks().size();
    if (panel.WaitUntil([&] { return seen() == state; }))
        return;
    // What the panel holds instead, and whether its life line still runs.
    DeviceState held;
    bool messagesHeld = false;
    panel.OnGui([&] {
        held = seen();
        messagesHeld = platform::ui::MessagesHeld();
    });
    platform::testing::PrintThreadStacks();
    FAIL() << "the panel holds audit level " << held.auditLevel << ", mask " << held.auditMask << ", notices "
           << held.notices << ", activities " << held.activities << ", mode " << held.operationalMode
           << "; the life line's poller " << (CTOCUILifeLineDataPoller::IsRunning() ? "runs" : "ended")
           << ", " << device.LifeLineRequestTicks().size() - requestsBefore
           << " life-line requests while waiting; the GUI " << (messagesHeld ? "holds" : "takes")
           << " its windows' messages";
}

// A fixture whose dialogs open in a panel of their own each, or all in one
// panel while InOneSession runs.
class DialogFixture : public panel_testing::PanelFixture {
protected:
    void InPanel(const std::function<void(PanelDriver&)>& open) {
        if (m_session != nullptr)
            open(*m_session);
        else
            RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) { open(panel); });
    }
    void InOneSession(const std::function<void()>& body) {
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            m_session = &panel;
            body();
            m_session = nullptr;
        });
    }

private:
    PanelDriver* m_session = nullptr;
};

// Runs `open` (which constructs a dialog and runs it modally) on the GUI
// thread from a thread of its own and the script on the dialog once it
// shows; the dialog's result. A script ends the dialog; one that failed
// half-way has it cancelled.
template <class Dialog>
INT_PTR RunDialog(const PanelDriver& panel, const std::function<INT_PTR()>& open,
                  const std::function<void(Dialog&)>& script) {
    std::atomic<INT_PTR> result{-2};
    std::atomic<bool> done{false};
    std::thread opener([&] {
        panel.AsInput([&] { result = open(); });
        done = true;
    });
    Dialog* dialog = panel.WaitForWindow<Dialog>();
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
        script(*dialog);
        if (!panel.WaitUntil([&] { return done.load(); })) {
            ADD_FAILURE() << "the dialog is still open";
            panel.OnGui([&] {
                if (ui_testing::IsLive(dialog))
                    dialog->EndDialog(IDCANCEL);
            });
        }
    }
    opener.join();
    return result;
}

// A command click sent on the GUI thread: it returns once the handler has
// (message boxes are answered by the box script meanwhile).
inline void Press(const PanelDriver& panel, CWnd& dialog, UINT id, UINT code = BN_CLICKED) {
    panel.AsInput([&] {
        // A dialog that has ended (and may be gone) takes no more clicks.
        if (!ui_testing::IsLive(&dialog)) {
            ADD_FAILURE() << "a click on a closed dialog";
            return;
        }
        CWnd* control = dialog.GetDlgItem(id);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
    });
}

inline bool Enabled(const PanelDriver& panel, CWnd& dialog, UINT id) {
    bool enabled = false;
    panel.OnGui([&] { enabled = dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; });
    return enabled;
}

inline CString TextOf(const PanelDriver& panel, CWnd& dialog, UINT id) {
    CString text;
    panel.OnGui([&] { dialog.GetDlgItemText(id, text); });
    return text;
}

// Answers the command with the record (the device's copy), and keeps every
// record the command sends.
template <class Record> class RecordDevice {
public:
    RecordDevice(panel_testing::FakeDeviceHost& device, const CString& fetch, const CString& store, int type)
        : m_type(type) {
        device.On(fetch, [this](const CTOCRequestPacket&) -> std::optional<Reply> {
            std::lock_guard held(m_lock);
            if (m_fetchReply)
                return *m_fetchReply;
            Reply reply;
            reply.payload = std::make_shared<Record>(m_stored);
            reply.payloadType = m_type;
            return reply;
        });
        device.On(store, [this](const CTOCRequestPacket& request) -> std::optional<Reply> {
            std::lock_guard held(m_lock);
            if (const auto* record = dynamic_cast<const Record*>(request.GetData()))
                m_sent.push_back(*record);
            Reply reply = m_storeReplies.empty() ? Reply() : m_storeReplies.front();
            if (!m_storeReplies.empty())
                m_storeReplies.erase(m_storeReplies.begin());
            if (reply.result == 0 && !m_sent.empty())
                m_stored = m_sent.back();
            return reply;
        });
    }
    void SetStored(const Record& record) {
        std::lock_guard held(m_lock);
        m_stored = record;
    }
    std::vector<Record> Sent() const {
        std::lock_guard held(m_lock);
        return m_sent;
    }
    // The fetch answers this instead of the stored record.
    void FailFetch(Reply reply) {
        std::lock_guard held(m_lock);
        m_fetchReply = reply;
    }
    // The fetch answers the stored record again.
    void AnswerFetch() {
        std::lock_guard held(m_lock);
        m_fetchReply.reset();
    }
    // The next stores answer these, in turn.
    void QueueStoreReplies(std::vector<Reply> replies) {
        std::lock_guard held(m_lock);
        m_storeReplies = std::move(replies);
    }

private:
    mutable std::mutex m_lock;
    int m_type;
    Record m_stored;
    std::vector<Record> m_sent;
    std::optional<Reply> m_fetchReply;
    std::vector<Reply> m_storeReplies;
};

// The device's side of one dialog's record, whatever its class: for tables
// with a row per dialog.
class Probe {
public:
    virtual ~Probe() = default;
    virtual std::size_t SentCount() const = 0;
    // Whether the last record sent (or the first) holds the row's edit.
    virtual bool LastSentHasEdit() const = 0;
    virtual bool FirstSentHasEdit() const = 0;
    virtual void FailFetch(Reply reply) = 0;
    virtual void QueueStoreReplies(std::vector<Reply> replies) = 0;
};

template <class Record> class RecordProbe : public Probe {
public:
    RecordProbe(panel_testing::FakeDeviceHost& device, const CString& fetch, const CString& store, int type,
                const Record& stored, std::function<bool(const Record&)> hasEdit)
        : m_device(device, fetch, store, type), m_hasEdit(std::move(hasEdit)) {
        m_device.SetStored(stored);
    }
    std::size_t SentCount() const override { return m_device.Sent().size(); }
    bool FirstSentHasEdit() const override {
        const auto sent = m_device.Sent();
        return !sent.empty() && m_hasEdit(sent.front());
    }
    bool LastSentHasEdit() const override {
        const auto sent = m_device.Sent();
        return !sent.empty() && m_hasEdit(sent.back());
    }
    void FailFetch(Reply reply) override { m_device.FailFetch(reply); }
    void QueueStoreReplies(std::vector<Reply> replies) override {
        m_device.QueueStoreReplies(std::move(replies));
    }

private:
    RecordDevice<Record> m_device;
    std::function<bool(const Record&)> m_hasEdit;
};

} // namespace config_testing
