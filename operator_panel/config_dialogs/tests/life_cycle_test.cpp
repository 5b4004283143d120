// The life cycle that every configuration dialog shares, run on each dialog
// from a table: what is fetched, what OK sends and when, the boxes on the
// way (texts and flags), the modified flag and the enabled store button.
// A row holds the dialog's profile, so its deviations show as its cells.
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/display_units.h"
#include "platform/ui/testing/gui_program.h"

#include <string>

namespace {

using config_testing::DeviceState;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;

constexpr UINT kStop = MB_ICONSTOP | MB_TOPMOST, kNotice = MB_ICONINFORMATION | MB_TOPMOST;
constexpr DWORD kAdvancedRight = 0x100000;
const CString kUnexpected = _T("[E.02.0007] An unexpected error has occured.\nThe system will not be able ")
                            _T("to process the operation requested.");

// The device's side of one dialog's record.
class Probe {
public:
    virtual ~Probe() = default;
    virtual std::size_t SentCount() const = 0;
    // Whether the last record sent holds the row's edit.
    virtual bool LastSentHasEdit() const = 0;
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
    bool LastSentHasEdit() const override {
        const auto sent = m_device.Sent();
        return !sent.empty() && m_hasEdit(sent.back());
    }
    void FailFetch(Reply reply) override { m_device.FailFetch(reply); }
    void QueueStoreReplies(std::vector<Reply> replies) override {
        m_device.QueueStoreReplies(std::move(replies));
    }

private:
    config_testing::RecordDevice<Record> m_device;
    std::function<bool(const Record&)> m_hasEdit;
};

using Script = std::function<void(CConfigDialog&)>;

struct DialogRow {
    std::string name;
    CString service, fetch, store;
    int fetchType, storeType;
    CString displayName, verb;
    UINT storeButton;
    CString notice; // empty: none
    int printCode;  // 0: no print
    DeviceState blocked;
    CString blockedText; // the refusal at OK; empty: the guard's own text
    UINT editId;
    CString editText;
    UINT badId;
    CString badText, badReasons;
    std::function<std::unique_ptr<Probe>(panel_testing::FakeDeviceHost&)> install;
    std::function<INT_PTR(const PanelDriver&, const Script&)> run;
};

template <class Dialog> std::function<INT_PTR(const PanelDriver&, const Script&)> Runs() {
    return [](const PanelDriver& panel, const Script& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(dialog); });
    };
}

CTOCCnfgCO2Detector StoredDetector() {
    CTOCCnfgCO2Detector record;
    record.sDetectorType = CTOCCnfgCO2Detector::kGolayCell;
    record.m_dMantissaCoeff0 = 2.5;
    record.m_nExponentCoeff0 = -7;
    return record;
}

std::vector<DialogRow> Rows() {
    std::vector<DialogRow> rows;
    {
        DialogRow row;
        row.name = "CO2Detector";
        row.service = _T("CORE");
        row.fetch = _T("GetCO2Detector");
        row.store = _T("SetCO2Detector");
        row.fetchType = row.storeType = 30;
        row.displayName = _T("CO2 Detector Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.notice =
            _T("[N.02.0291] Changing Detector settings may have significant effects on the performance ")
            _T("of the instrument.\n\rConsult the Operator's Manual for details.");
        row.printCode = 30;
        row.blocked.activities = 1ull << 14; // another update of the detector
        row.editId = 1201;
        row.editText = _T("-8");
        row.badId = 1188;
        row.badText = _T("51");
        row.badReasons = _T("\n\rExponent of Coef #1 should be a numeric value between -50 and 50.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgCO2Detector>>(
                device, _T("GetCO2Detector"), _T("SetCO2Detector"), 30, StoredDetector(),
                [](const CTOCCnfgCO2Detector& sent) { return sent.m_nExponentCoeff0 == -8; });
        };
        row.run = Runs<CCnfgAdvCO2DetectorDlg>();
        rows.push_back(row);
    }
    return rows;
}

class LifeCycleTest : public panel_testing::PanelFixture, public ::testing::WithParamInterface<DialogRow> {
protected:
    // The panel logged in, the device in `state`, the dialog opened; the
    // script then drives it. The dialog's result.
    INT_PTR Open(const DeviceState& state, const std::function<void(PanelDriver&, CConfigDialog&)>& script) {
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            config_testing::ApplyState(Device(), panel, state);
            platform::ui::ClearMessageBoxLog();
            result = GetParam().run(panel, [&](CConfigDialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    std::unique_ptr<Probe> Install() { return GetParam().install(Device()); }
    void Type(PanelDriver& panel, CConfigDialog& dialog, UINT id, const CString& text) {
        panel.Type(&dialog, id, text);
        ASSERT_TRUE(panel.WaitUntil([&] { return dialog.GetDlgItem(id) != nullptr; }));
    }
    // Stores with the row's button, answering boxes with their first button.
    void StoreNow(PanelDriver& panel, CConfigDialog& dialog) { Press(panel, dialog, GetParam().storeButton); }
    static BOOL Modified(PanelDriver& panel, CConfigDialog& dialog) {
        BOOL modified = FALSE;
        panel.OnGui([&] { modified = dialog.IsModified(); });
        return modified;
    }
    static std::vector<UINT> BoxTypes() {
        std::vector<UINT> types;
        for (const auto& box : platform::ui::MessageBoxLog())
            types.push_back(box.type);
        return types;
    }
};

TEST_P(LifeCycleTest, AFetchedRecordIsShownAndOkWithoutAChangeSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        EXPECT_FALSE(Modified(panel, dialog));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, row.storeButton));
        StoreNow(panel, dialog);
    });
    EXPECT_EQ(result, IDOK);
    const auto fetches = Device().RequestsOf(row.fetch);
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].m_strService, row.service);
    EXPECT_EQ(static_cast<int>(fetches[0].m_nPayloadType), row.fetchType);
    for (const CString& argument : {fetches[0].m_strArg1, fetches[0].m_strArg2, fetches[0].m_strArg3,
                                    fetches[0].m_strArg4, fetches[0].m_strArg5})
        EXPECT_TRUE(argument.IsEmpty());
    EXPECT_EQ(probe->SentCount(), 0u);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_P(LifeCycleTest, AFetchOfAPageNeverStoredShowsDefaultsThatOkStores) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    probe->FailFetch(Reply::Result(-15, _T("No configuration stored.")));
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        EXPECT_TRUE(Modified(panel, dialog));
        StoreNow(panel, dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(probe->SentCount(), 1u);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0],
              _T("[W.02.0017] Unable to retrieve ") + row.displayName +
                  _T(".\nReason(s):\n\rNo configuration stored.\nDefault Values will be shown ")
                  _T("which can be modified and saved."));
    EXPECT_EQ(BoxTypes()[0], kStop);
}

TEST_P(LifeCycleTest, AfterATransientFetchFailureOkStoresOnlyOnceTheOperatorChangedSomething) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    probe->FailFetch(Reply::Result(-4, CString()));
    const INT_PTR unchanged =
        Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) { StoreNow(panel, dialog); });
    EXPECT_EQ(unchanged, IDOK);
    EXPECT_EQ(probe->SentCount(), 0u) << "one OK after an error never puts defaults over the stored settings";
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], _T("[W.02.0017] Unable to retrieve ") + row.displayName +
                                 _T(".\nReason(s):\n\r") + kUnexpected +
                                 _T("\nDefault Values will be shown which can be modified and saved."));

    const INT_PTR changed = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        StoreNow(panel, dialog);
    });
    EXPECT_EQ(changed, IDOK);
    EXPECT_EQ(probe->SentCount(), 1u);
    EXPECT_TRUE(probe->LastSentHasEdit());
}

TEST_P(LifeCycleTest, WithoutTheRightOkTellsTheOperatorAndStaysOpen) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        panel.OnGui([] { SetCurrentUserRights(~kAdvancedRight); });
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        EXPECT_TRUE(Modified(panel, dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[E.02.0180] You are not authorized to ") + row.verb + _T(". ")});
}

TEST_P(LifeCycleTest, TheGuardDisablesStoringAtOpeningAndRefusesAtOk) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    Open(row.blocked, [&](PanelDriver& panel, CConfigDialog& dialog) {
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, row.storeButton));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, row.editId)) << "the fields stay editable";
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);

    CString reason;
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        config_testing::ApplyState(Device(), panel, row.blocked);
        panel.OnGui([&] { CanPerformActivity(14, reason); });
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);
    const CString expected =
        row.blockedText.IsEmpty()
            ? _T("[E.02.0013] Unable to update ") + row.displayName + _T(".\n\rReason(s):\n\r") + reason
            : row.blockedText;
    EXPECT_EQ(BoxTexts(), std::vector<CString>{expected});
    EXPECT_EQ(BoxTypes(), std::vector<UINT>{kStop});
}

TEST_P(LifeCycleTest, TheNoticeComesBeforeTheStoreWhenTheOperatorWantsNotices) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    for (const BOOL notices : {TRUE, FALSE}) {
        DeviceState state;
        state.notices = notices;
        const INT_PTR result = Open(state, [&](PanelDriver& panel, CConfigDialog& dialog) {
            Type(panel, dialog, row.editId, row.editText);
            StoreNow(panel, dialog);
        });
        EXPECT_EQ(result, IDOK);
        if (notices && !row.notice.IsEmpty()) {
            EXPECT_EQ(BoxTexts(), std::vector<CString>{row.notice});
            EXPECT_EQ(BoxTypes(), std::vector<UINT>{kNotice});
        } else {
            EXPECT_TRUE(BoxTexts().empty());
        }
    }
    EXPECT_EQ(probe->SentCount(), 2u);
}

TEST_P(LifeCycleTest, AFieldOutOfItsRangeIsReportedAndNothingIsSent) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.badId, row.badText);
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0019] Unable to save ") + row.displayName +
                                               _T(".\r\nReason(s):") + row.badReasons});
}

TEST_P(LifeCycleTest, TheAuditCommentTravelsAsTheFifthArgumentAndCancellingItSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    DeviceState audited;
    audited.auditLevel = 3;
    audited.auditMask = kAdvancedRight;
    Open(audited, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        panel.Click(&dialog, row.storeButton);
        auto* comment = panel.WaitForWindow<CAuditLogCommentDlg>();
        ASSERT_NE(comment, nullptr);
        panel.Click(comment, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return ui_testing::FindWindowOf<CAuditLogCommentDlg>() == nullptr; }));
        EXPECT_TRUE(panel.Exists(&dialog));
        EXPECT_EQ(probe->SentCount(), 0u);
        panel.Click(&dialog, row.storeButton);
        comment = panel.WaitForWindow<CAuditLogCommentDlg>();
        ASSERT_NE(comment, nullptr);
        panel.Type(comment, CAuditLogCommentDlg::kCommentId, _T("New lamp"));
        panel.Click(comment, IDOK);
        ASSERT_TRUE(Device().WaitForRequests(row.store));
    });
    // Not asked at level 2: the comment is empty.
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        StoreNow(panel, dialog);
    });
    const auto stores = Device().RequestsOf(row.store);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].m_strService, row.service);
    EXPECT_EQ(static_cast<int>(stores[0].m_nPayloadType), row.storeType);
    for (const auto& store : stores)
        for (const CString& argument : {store.m_strArg1, store.m_strArg2, store.m_strArg3, store.m_strArg4})
            EXPECT_TRUE(argument.IsEmpty());
    EXPECT_EQ(stores[0].m_strArg5, CString(_T("New lamp")));
    EXPECT_TRUE(stores[1].m_strArg5.IsEmpty());
    EXPECT_TRUE(probe->LastSentHasEdit());
}

TEST_P(LifeCycleTest, AFailedStoreKeepsTheOperatorsValuesAndTheNextOkTriesAgain) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    probe->QueueStoreReplies({Reply::Result(-1, _T("Flash store full.")), Reply::Result(-1, CString())});
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        EXPECT_TRUE(Modified(panel, dialog));
        EXPECT_EQ(config_testing::TextOf(panel, dialog, row.editId), row.editText);
        StoreNow(panel, dialog);
        StoreNow(panel, dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(probe->SentCount(), 3u);
    EXPECT_TRUE(probe->LastSentHasEdit());
    const CString failed = _T("[E.02.0013] Unable to update ") + row.displayName + _T(".\n\rReason(s):\n\r");
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{failed + _T("Flash store full."), failed}));
}

TEST_P(LifeCycleTest, PrintAsksTheDeviceForItsStoredPageAndCancelSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.editId, row.editText);
        Press(panel, dialog, 1185, STN_CLICKED);
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(probe->SentCount(), 0u);
    const auto prints = Device().RequestsOf(_T("PerformContextPrinting"));
    if (row.printCode == 0) {
        EXPECT_TRUE(prints.empty());
        return;
    }
    ASSERT_EQ(prints.size(), 1u);
    CString code, volume, concentration;
    code.Format(_T("%d"), row.printCode);
    volume.Format(_T("%d"), GetVolumeUnitMode());
    concentration.Format(_T("%d"), GetConcUnitMode());
    EXPECT_EQ(prints[0].m_strService, CString(_T("CORE")));
    EXPECT_EQ(static_cast<int>(prints[0].m_nPayloadType), 0);
    EXPECT_EQ(prints[0].m_strArg1, code);
    EXPECT_TRUE(prints[0].m_strArg2.IsEmpty());
    EXPECT_EQ(prints[0].m_strArg3, volume);
    EXPECT_EQ(prints[0].m_strArg4, concentration);
    EXPECT_TRUE(prints[0].m_strArg5.IsEmpty());
    EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LifeCycleTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return info.param.name; });

} // namespace
