// The administrative settings: the new instrument identifier and the two
// serial ports, as the device is asked to store them.
#include <memory>
#include <mutex>
#include <vector>

#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/tests/security_fixture.h"

namespace {

using panel_testing::Reply;
using security_testing::PanelDriver;
using Dlg = CCnfgSysQXAdminSettingsDlg;

// Travels in payloadType beside the record that Ports() builds, so the number and the record's
// class have to be changed together.
constexpr int kOtherSettingsType = 69;

// Each call builds its own record, held by a shared pointer, so the reply stays valid after this
// function returns and can be kept in m_load until the dialog asks for it.
Reply Ports(int modbus, int printer) {
    auto settings = std::make_shared<CDeviceConfigOtherSettings>();
    settings->nModbusPort = modbus;
    settings->nPrinterPort = printer;
    Reply reply;
    reply.payload = settings;
    reply.payloadType = kOtherSettingsType;
    return reply;
}

// The fake device's two handlers and the test body meet in m_stored and m_load: the load handler
// answers from m_load, the store handler appends to m_stored. Both are touched only under
// m_storedLock. A test sets the answer with LoadWith(), drives the dialog inside Run(), and reads
// what arrived with LastStored() or from the request log.
class AdminSettingsTest : public security_testing::SecurityFixture {
protected:
    // The base SetUp comes first because the handlers are registered on the device it prepares.
    // They capture this, so they work on the members of the running test.
    void SetUp() override {
        SecurityFixture::SetUp();
        // The request log keeps no payloads: the stored records are kept here.
        Device().On(_T("UpdateDeviceConfigOtherSettings"), [this](const CTOCRequestPacket& request) {
            // The record is copied by value, so it can be read after the request is gone. A
            // request with another payload, or with none, leaves m_stored as it was but still gets
            // the successful reply.
            if (auto* sent = dynamic_cast<CDeviceConfigOtherSettings*>(request.GetData()); sent != nullptr) {
                std::lock_guard held(m_storedLock);
                m_stored.push_back(*sent);
            }
            // The device accepts every store. When a test sees a change refused, as with equal
            // ports, the refusal therefore comes from the dialog and not from here.
            return std::optional<Reply>(Reply::Result(0));
        });
        // m_load is read when the request arrives, so LoadWith() has to run before the dialog
        // opens; a later call changes only the next load.
        Device().On(_T("GetDeviceConfigOtherSettings"), [this](const CTOCRequestPacket&) {
            std::lock_guard held(m_storedLock);
            return std::optional<Reply>(m_load);
        });
    }
    void LoadWith(const Reply& reply) {
        std::lock_guard held(m_storedLock);
        m_load = reply;
    }
    // The port is matched against the item data, not the position in the list. Selecting from code
    // raises no CBN_SELCHANGE, so the notification is sent by hand; without it the dialog would
    // not hear of the change. The id must be that of a combo box, as the cast is not checked.
    static void Select(const PanelDriver& panel, Dlg& dialog, UINT list, int port) {
        panel.OnGui([&] {
            auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(static_cast<int>(list)));
            ComboSelectByData(*combo, static_cast<DWORD>(port));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        });
    }
    static int Selected(const PanelDriver& panel, Dlg& dialog, UINT list) {
        int port = 0;
        panel.OnGui([&] {
            port = static_cast<int>(
                ComboGetSelectedData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(static_cast<int>(list)))));
        });
        return port;
    }
    // Presses "Set" of the ports, which ends with a box unless there was no
    // change; true when it sent the update.
    bool SetPorts(const PanelDriver& panel, Dlg& dialog, bool changed = true) {
        // The request log grows through the whole test, so only the difference between the two
        // counts tells whether this press sent anything.
        const std::size_t before = Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings")).size();
        // The last argument is the total number of boxes to wait for, counted from the start of
        // the log. With one box logged, a press that expects another waits for 2. The flag says
        // whether a box is expected, not whether a store is: equal ports bring a box and still
        // return false.
        Press(panel, &dialog, Dlg::kSetPorts, platform::ui::MessageBoxLog().size() + (changed ? 1 : 0));
        return Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings")).size() > before;
    }
    // Returns a copy made under the lock. With nothing stored it is a default record, so back() is
    // not called on an empty vector.
    CDeviceConfigOtherSettings LastStored() {
        std::lock_guard held(m_storedLock);
        return m_stored.empty() ? CDeviceConfigOtherSettings() : m_stored.back();
    }

private:
    std::mutex m_storedLock;
    std::vector<CDeviceConfigOtherSettings> m_stored;
    Reply m_load;
};

// Loaded with 3 and 1, the dialog is taken through three states: untouched (no box, no request), 3
// and 3 (a box, no request), 3 and 2 (stored).
TEST_F(AdminSettingsTest, PortsLoadIntoTheListsAndOnlyAChangeIsStored) {
    LoadWith(Ports(3, 1));
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        EXPECT_EQ(TextOf(panel, &dialog, Dlg::kCurrentSerial), GetAuthenticatedInstrumentId());
        EXPECT_EQ(Selected(panel, dialog, Dlg::kModbusPort), 3);
        EXPECT_EQ(Selected(panel, dialog, Dlg::kPrinterPort), 1);
        EXPECT_FALSE(SetPorts(panel, dialog, false)) << "nothing changed";
        Select(panel, dialog, Dlg::kPrinterPort, 3);
        EXPECT_FALSE(SetPorts(panel, dialog)) << "equal ports";
        EXPECT_EQ(LastBox(),
                  CString(_T("[E.02.0019] Unable to save Device Config Other Settings.\r\nReason(s):\n\r"
                             "Modbus Port and Printer Port cannot be same.")));
        Select(panel, dialog, Dlg::kPrinterPort, 2);
        EXPECT_TRUE(SetPorts(panel, dialog));
        // Eleven characters are exactly the bracketed code, so the wording after it may change
        // without breaking the test.
        EXPECT_EQ(LastBox().Left(11), CString(_T("[N.03.0461]")));
        // The flag stays set: a second "Set" stores them again.
        EXPECT_TRUE(SetPorts(panel, dialog));
        panel.Click(&dialog, IDOK);
    });
    EXPECT_EQ(LastStored().nModbusPort, 3);
    EXPECT_EQ(LastStored().nPrinterPort, 2);
    // The record travels as the payload; the fifth string argument has to stay empty.
    EXPECT_EQ(Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings"))[0].m_strArg5, CString());
}

// Neither 0 nor 4 is in the lists, so both show 1. Falling back is not a change: "Set" sends
// nothing, although the shown 1 and 1 are equal. Once the printer port becomes 2, the store takes
// both shown values, so Modbus goes out as 1 and not as the loaded 0.
TEST_F(AdminSettingsTest, PortsOutsideTheListShowTheFirstAndAChangeStoresTheSelection) {
    LoadWith(Ports(0, 4));
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        EXPECT_EQ(Selected(panel, dialog, Dlg::kModbusPort), 1);
        EXPECT_EQ(Selected(panel, dialog, Dlg::kPrinterPort), 1);
        EXPECT_FALSE(SetPorts(panel, dialog, false));
        Select(panel, dialog, Dlg::kPrinterPort, 2);
        EXPECT_TRUE(SetPorts(panel, dialog));
        panel.Click(&dialog, IDOK);
    });
    EXPECT_EQ(LastStored().nModbusPort, 1);
    EXPECT_EQ(LastStored().nPrinterPort, 2);
}

TEST_F(AdminSettingsTest, AMissingRecordOffersTheDefaultsButAnotherFailureStoresNothingUnchanged) {
    // Both results bring the same box and the same defaults, 1 and 2. Only -15 makes an untouched
    // "Set" store them; after -1 it sends nothing.
    const struct {
        int result;
        bool storedUnchanged;
    } rows[] = {{-15, true}, {-1, false}};
    for (const auto& row : rows) {
        // Cleared for each row so that front() below is the box of this row's load. The request
        // log is not cleared, hence the count taken before the dialog runs.
        platform::ui::ClearMessageBoxLog();
        LoadWith(Reply::Result(row.result, _T("No record.")));
        const std::size_t before = Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings")).size();
        Dlg dialog;
        Run(dialog, [&](PanelDriver& panel) {
            EXPECT_EQ(
                platform::ui::MessageBoxLog().front().text,
                CString(_T("[W.02.0017] Unable to retrieve Device Config Other Settings.\nReason(s):\n\rNo "
                           "record.\nDefault Values will be shown which can be modified and saved.")));
            EXPECT_EQ(Selected(panel, dialog, Dlg::kModbusPort), 1);
            EXPECT_EQ(Selected(panel, dialog, Dlg::kPrinterPort), 2);
            EXPECT_EQ(SetPorts(panel, dialog, row.storedUnchanged), row.storedUnchanged);
            panel.Click(&dialog, IDOK);
        });
        const auto sent = Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings"));
        EXPECT_EQ(sent.size() - before, row.storedUnchanged ? 1u : 0u) << row.result;
    }
}

TEST_F(AdminSettingsTest, TheNewIdentifierIsSentTrimmedAndARefusalShowsTheDevicesText) {
    LoadWith(Ports(1, 2));
    // The blank check sits in the fake device, so the reason in the error box can only have come
    // from the reply.
    Device().On(_T("UpdateDeviceWithNewInstrumentID"), [](const CTOCRequestPacket& request) {
        return std::optional<Reply>(request.m_strArg1.IsEmpty()
                                        ? Reply::Result(-1, _T("Instrument ID cannot be blank."))
                                        : Reply::Result(0));
    });
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        panel.Type(&dialog, Dlg::kNewSerial, _T("   "));
        Press(panel, &dialog, Dlg::kSetSerial, 1);
        EXPECT_EQ(LastBox(),
                  CString(_T("[E.02.0013] Unable to update Device Instrument ID..\n\rReason(s):\n\r"
                             "Instrument ID cannot be blank.")));
        // A refusal leaves the typed blanks in the field; only the argument that was sent is
        // trimmed.
        EXPECT_EQ(TextOf(panel, &dialog, Dlg::kNewSerial), CString(_T("   ")));
        panel.Type(&dialog, Dlg::kNewSerial, _T(" QX-0042 "));
        // The count includes the box of the refused attempt, so this press waits for the second.
        Press(panel, &dialog, Dlg::kSetSerial, 2);
        EXPECT_EQ(LastBox().Left(11), CString(_T("[N.03.0460]")));
        EXPECT_EQ(TextOf(panel, &dialog, Dlg::kCurrentSerial), GetAuthenticatedInstrumentId());
        // Close sends nothing, also after a change of the lists.
        Select(panel, dialog, Dlg::kModbusPort, 3);
        panel.Click(&dialog, IDOK);
    });
    const auto sent = Device().RequestsOf(_T("UpdateDeviceWithNewInstrumentID"));
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_strArg1, CString());
    EXPECT_EQ(sent[1].m_strArg1, CString(_T("QX-0042")));
    EXPECT_TRUE(Device().RequestsOf(_T("UpdateDeviceConfigOtherSettings")).empty());
}

} // namespace
