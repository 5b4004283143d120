#pragma once

// A monitor page's test in a panel logged in on the fake device: the page
// shown on its tab, status changes that the panel has taken in, and the
// grid's texts read on the GUI thread.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace monitor_testing {

using panel_testing::PanelDriver;
using panel_testing::Reply;

// A reply carrying a record.
template <class Record> Reply WithPayloadOf(std::shared_ptr<Record> record, int type, int result = 0) {
    Reply reply = Reply::Result(result);
    reply.payload = std::move(record);
    reply.payloadType = type;
    return reply;
}

// A record the device answers a fetch with, which a test changes between
// packets (with the answer's first out-string); the next `count` fetches may
// fail instead, with `error`.
template <class Record> class RecordSource {
public:
    RecordSource(int payloadType, CString error) : m_type(payloadType), m_error(std::move(error)) {}
    void Set(std::shared_ptr<Record> record, const CString& out1 = CString()) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_record = std::move(record);
        m_out1 = out1;
    }
    void Fail(int count) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failures = count;
    }
    std::optional<Reply> Answer() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_failures > 0) {
            --m_failures;
            return Reply::Result(-5, m_error);
        }
        Reply reply = WithPayloadOf(m_record, m_type);
        reply.out[0] = m_out1;
        return reply;
    }

private:
    std::mutex m_lock;
    const int m_type;
    const CString m_error;
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
    CString m_out1;
    int m_failures = 0;
};

class MonitorPageTest : public panel_testing::PanelFixture {
protected:
    // The page of the monitor's tab `index`, shown.
    template <class Page> static Page* ShowPage(PanelDriver& panel, COperatorPanelDlg& main, int index) {
        panel.OnGui([&] { main.GetMonitorPage()->SelectPage(index); });
        return panel.WaitForWindow<Page>();
    }
    // Changes the device's status and waits until the panel holds it and the
    // pages have taken it in.
    void SetStatus(PanelDriver& panel, const std::function<void(CTOCStatusStruct&)>& change,
                   const std::function<bool(const CTOCStatusStruct&)>& arrived) {
        Device().ChangeStatus(change);
        ASSERT_TRUE(panel.WaitUntil([&] { return arrived(GetGlobalStatus()); }));
        Settle(panel);
    }
    static std::vector<CString> RowTexts(PanelDriver& panel, CGrid& grid, short row) {
        std::vector<CString> texts;
        panel.OnGui([&] {
            for (short column = 0; column < grid.GetColumnCount(); ++column)
                texts.push_back(grid.GetItemTextEx(row, column));
        });
        return texts;
    }
    static int GridRows(PanelDriver& panel, CGrid& grid) {
        int rows = 0;
        panel.OnGui([&] { rows = grid.GetRowCount(); });
        return rows;
    }
    static CString ItemText(PanelDriver& panel, CWnd* window, UINT id) {
        CString text;
        panel.OnGui([&] { window->GetDlgItemText(id, text); });
        return text;
    }
    static BOOL IsEnabled(PanelDriver& panel, CWnd* window, UINT id) {
        BOOL enabled = FALSE;
        panel.OnGui([&] { enabled = window->GetDlgItem(id)->IsWindowEnabled(); });
        return enabled;
    }
    // Answers every question with `answer` (boxes with one button: that one).
    static void AnswerQuestions(int answer) {
        platform::ui::SetMessageBoxScript([answer](const platform::ui::MessageBoxRecord& box) {
            const auto buttons = platform::ui::MessageBoxButtons(box.type);
            return std::optional<int>(buttons.size() == 2 ? answer : buttons.front());
        });
    }
};

} // namespace monitor_testing
