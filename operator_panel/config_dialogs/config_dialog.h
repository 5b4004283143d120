#pragma once

// The life cycle shared by the configuration dialogs: each shows one
// settings record that it fetches from the device when it opens, lets the
// operator change it, checks it, asks for the audit comment the policy
// demands and sends the whole record back. A dialog gives its profile
// (commands, texts, guard, what stores) and overrides the hooks of its own
// set-up and checks.
//
// A page opens a dialog as a local object with no parent and runs it
// modally; DoModal returns IDOK after a store or when nothing was to be
// stored, IDCANCEL after Cancel.
#include <initializer_list>
#include <set>

#include "operator_panel/shell/grey_dialog.h"
#include "platform/core/object.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

class CNumberBehavior;
class CDurationBehavior;
class CComboBox;
class CNumberEdit;
class CDurationEdit;

struct ConfigDialogProfile {
    const TCHAR* service = _T("CORE");
    const TCHAR* fetchCommand = nullptr;
    const TCHAR* storeCommand = nullptr;
    int payloadType = 0;
    // The type code the fetch names (most send 0).
    int fetchPayloadType = 0;
    UINT displayName = 0;
    // The name in the message of a failed store; 0: the display name.
    UINT storeFailureName = 0;
    // A fixed name of the fetch and store messages that no string of the
    // table holds (the checks' message keeps the display name); null: none.
    const TCHAR* fixedName = nullptr;
    // The right asked at OK, also the audit operation; 0: neither the right
    // nor a comment is asked (the opener checked the right).
    DWORD right = 0x100000;
    UINT verb = 2106;
    // The activity asked of the device's guard; kNotRunning: no sequence may
    // run; kNoActivity: no guard.
    int activity = kNotRunning;
    // Whether OK asks the guard again (else only the opening does).
    bool guardAtStore = true;
    // The busy text of the fetch; 0: the default "Processing Operation.".
    UINT loadingText = 0;
    // The busy text of the store.
    UINT updatingText = 1927;
    // 1618 (defaults will be shown) or 1588.
    UINT fetchFailureFormat = 1618;
    // Whether the sender's own failure fails the fetch (else only the result code).
    bool senderFailsFetch = true;
    // Whether the device's error text is put on a line of its own in the
    // messages of a failed fetch and a failed store.
    bool separateFetchError = true;
    // Whether a fetch failure without a text tells the unexpected error.
    bool unexpectedWhenEmpty = true;
    bool separateStoreError = true;
    // Null: no help; 0: no print.
    const TCHAR* helpPage = nullptr;
    int printCode = 0;
    // IDOK, or the dialog's own storing button.
    UINT storeButton = IDOK;
    // Whether a successful store ends the dialog (else it stays open to store again).
    bool closesOnStore = true;
    // Whether OK without a change closes without a request (else every OK stores).
    bool storesOnlyChanges = true;
    // Whether OK without a change closes as Cancel does, before the right is asked.
    bool unchangedCancelsFirst = false;
    // Argument string 1 of the store request.
    const TCHAR* storeArgument1 = _T("");
    // The message of failed field checks (1640, or 1614), and the name it
    // gives (0: the display name).
    UINT checksFailedFormat = 1640;
    UINT checksFailedName = 0;
    // The box of a refusal at OK and of a failed store (some are not topmost).
    UINT refusalType = MB_ICONSTOP | MB_TOPMOST;
    // The message of a refusal at OK (1614, or 1640) and whether its reason
    // is put on a line of its own.
    UINT refusalFormat = 1614;
    bool separateRefusal = true;
    // Whether the audit comment is asked before the fields are read (else after).
    bool commentFirst = false;
    // The modified flag after a fetch that failed: TRUE stores the defaults.
    bool modifiedAfterFailedFetch = true;
    // Whether a store asks the audit comment the policy demands.
    bool asksComment = true;

    static constexpr int kNotRunning = -1;
    static constexpr int kNoActivity = -2;
};

// The focus-loss options of most fields: the range message and the focus
// back when the value is invalid or empty.
inline constexpr DWORD kFieldFlags = 0xF0;

class CConfigDialog : public CGreyDialog {
public:
    // The device's answer to a fetch of a page that was never stored.
    static constexpr int kNothingStored = -15;

    BOOL IsModified() const { return m_bModified; }

protected:
    CConfigDialog(UINT templateId, CWnd* parent, const ConfigDialogProfile& profile);

    // The record the dialog shows, and the record sent (a converted copy
    // where units differ); the fetch fills Record().
    virtual CObject& Record() = 0;
    virtual CObject* RecordToSend() { return &Record(); }
    // Opening: the fields' prompts, ranges and flags; the record after a
    // failed fetch; the record after any fetch (before the controls are
    // filled); the dialog's checks of the fetched record; its enabling.
    virtual void SetUpFields() {}
    virtual void ResetRecord() {}
    virtual void AfterFetch(bool /*fetched*/) {}
    virtual void CheckFetched() {}
    virtual void EnableFields() {}
    // Storing: the notice (0 none); the checks of the fields before the
    // exchange and of the record after it, each appending its reasons.
    virtual UINT NoticeId() const { return 0; }
    virtual void CheckFields(CString& /*reasons*/) {}
    virtual void CheckRecord(CString& /*reasons*/) {}
    // After a store that succeeded without closing the dialog.
    virtual void AfterStore() {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnEditChange(UINT id);
    void OnStoreButton();
    void OnHelp();
    void OnPrint();
    DECLARE_MESSAGE_MAP()

    // Binds an edit to its control; its changes set the modified flag.
    void BindEdit(CDataExchange* dx, int id, CWnd& edit);
    struct BoundEdit {
        UINT id;
        CWnd& edit;
    };
    void BindEdits(CDataExchange* dx, std::initializer_list<BoundEdit> edits);
    // The edit's own check; a failure appends its message on a line of its
    // own, after the indent.
    static void CheckEdit(const CNumberBehavior& edit, CString& reasons, const CString& indent = CString());
    static void CheckEdit(const CDurationBehavior& edit, CString& reasons, const CString& indent = CString());
    // Whether the operator can correct the field here: shown and enabled.
    bool Editable(UINT id) const;
    // Fills the controls from the record, or empties a field, without
    // counting their change notifications as the operator's changes.
    void ShowRecord();
    void ClearField(UINT id);
    // A change of the operator's: the modified flag, and stores allowed again.
    void MarkChanged();
    // A click on a check box: a change, and the notice (0: none) when the box
    // is now checked and the operator wants notices.
    void OnFlagClicked(UINT boxId, UINT noticeId);
    // The field is enabled exactly while the box is checked.
    void EnableWhileChecked(UINT boxId, CWnd& field);
    // A store of the dialog's own beside OK's: what argument 1 says, and
    // that it sends also without a change (the notice only after one) and
    // stays open, telling the operator the values were taken.
    struct StoreAgain {
        const TCHAR* argument1;
        UINT doneNotice;
    };
    // The store of S1 to S12; TRUE when the record was stored or nothing was to be.
    BOOL Store(const StoreAgain* again = nullptr);
    // The fetch of O3; TRUE when it succeeded.
    BOOL Fetch();
    // Runs one request of this dialog's service behind the busy window.
    int SendWithBusy(UINT busyText, const TCHAR* command, int payloadType, const CString& comment,
                     CObject* payloadIn, CObject* payloadOut, const CString& argument1 = CString());
    void ShowFailure(UINT formatId, const CString& name, CString reason, bool separate,
                     UINT type = MB_ICONSTOP | MB_TOPMOST) const;
    BOOL GuardAllows(CString& reason, BOOL showMessage) const;
    // The guard asked again at OK, telling a refusal.
    BOOL StoreGuardAllows(const CString& storeName) const;
    const ConfigDialogProfile& Profile() const { return m_profile; }

    BOOL m_bModified = FALSE;
    BOOL m_bAllowed = FALSE;
    int m_nResult = 0;
    CString m_strError;

private:
    ConfigDialogProfile m_profile;
    std::set<UINT> m_boundEdits;
    // Set after a fetch that failed without the device saying nothing was
    // stored: a mere OK must not put defaults over the stored settings.
    bool m_keepStored = false;
    bool m_opening = false;
};

// A field's keypad prompt (which also names it in its messages), its range
// and the usual focus-loss options; a time field shows minutes and seconds.
void SetUpNumber(CNumberEdit& edit, const CString& prompt, double minimum, double maximum);
void SetUpMinutesSeconds(CDurationEdit& edit, const CString& prompt, int minimumSeconds, int maximumSeconds);

// A 16-bit unsigned field as a whole number; a text beyond it fails the exchange.
void DDX_Word(CDataExchange* dx, int id, WORD& value);

// A boolean field as a check box: any value but 0 shows checked; saving
// gives 1 or 0.
void DDX_Flag(CDataExchange* dx, int id, BOOL& value);

// A list of numbers, each item showing its number and carrying it.
void FillNumberList(CComboBox& combo, std::initializer_list<int> values);
// Binds the list and exchanges its selection: a value that no item carries
// becomes an item of its own, so that it is shown and goes back unchanged;
// with nothing selected the value stays.
void DDX_NumberList(CDataExchange* dx, int id, CComboBox& combo, int& value);

// A coefficient's mantissa: shown with seven decimals, read back as a double.
void DDX_Mantissa(CDataExchange* dx, int id, double& value);
