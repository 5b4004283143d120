#include "operator_panel/widgets/keypad/keypad.h"

#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/ui/draw/dc.h"

#include <algorithm>

namespace {

constexpr int kShown = 5;
constexpr int kNumericHeight = 180;
constexpr int kAlphanumericHeight = 275;
constexpr int kKeypadWidth = 475;
// Placement: at the left edge, at the top or ending at 610.
constexpr int kPlacedX = 2;
constexpr int kTopY = 10;
constexpr int kBottomEdge = 610;
constexpr int kLowestTopForBelow = 320;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace

BEGIN_MESSAGE_MAP(CKeyPadDlg, CWnd)
ON_REGISTERED_MESSAGE(SHOW_KEYPAD, OnShowKeypad)
ON_REGISTERED_MESSAGE(HIDE_KEYPAD, OnHideKeypad)
ON_REGISTERED_MESSAGE(SET_NUMERIC_KEYPAD, OnSetNumericKeypad)
ON_REGISTERED_MESSAGE(SET_ALPHANUMERIC_KEYPAD, OnSetAlphanumericKeypad)
ON_REGISTERED_MESSAGE(SET_KEYPAD_TARGET, OnSetKeypadTarget)
ON_COMMAND_RANGE(kFirstCharacterKey, kLastCharacterKey, OnCharacterKey)
ON_BN_CLICKED(kTabKey, OnTab)
ON_BN_CLICKED(kEnterKey, OnEnter)
ON_BN_CLICKED(kBackspaceKey, OnBackspace)
ON_BN_CLICKED(kSpaceKey, OnSpace)
ON_BN_CLICKED(kLeftKey, OnLeft)
ON_BN_CLICKED(kRightKey, OnRight)
ON_BN_CLICKED(kUpKey, OnUp)
ON_BN_CLICKED(kDownKey, OnDown)
ON_BN_CLICKED(kHomeKey, OnHome)
ON_BN_CLICKED(kEndKey, OnEnd)
ON_BN_CLICKED(kDeleteKey, OnDelete)
ON_BN_CLICKED(kExitKey, OnExit)
ON_BN_CLICKED(kCapsLockKey, OnCapsLock)
ON_BN_CLICKED(kLayoutKey, OnLayout)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_LBUTTONUP()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CKeyPadDlg::CKeyPadDlg()
    : m_whiteBrush(kWhite), m_letterBrush(0x804000), m_functionBrush(0x808000), m_exitBrush(0x0303FF) {
    m_keyFont.CreatePointFont(80, u"Arial");
}

CKeyPadDlg::~CKeyPadDlg() {
    // The keys go with the window, before the members that hold them.
    DestroyWindow();
}

BOOL CKeyPadDlg::CreateKeyPad(CWnd* parent) {
    // A tool window above all others that never takes the focus, so that
    // the field being edited keeps it while its keys are tapped.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, nullptr, u"KeyPad",
                  WS_OVERLAPPEDWINDOW, CRect(0, 0, 1, 1), parent, 0))
        return FALSE;
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME, 0);
    SetWindowText(u"");
    for (const UINT id : KeysInMakingOrder())
        CreateButton(id, m_keys[id]);
    for (const auto& [id, caption] : FunctionKeyCaptions())
        m_keys[id].SetWindowText(caption);
    ShowWindow(SW_SHOW);
    MoveWindow(0, 0, 1, 1);
    m_showState = 0;
    Caption();
    return TRUE;
}

BOOL CKeyPadDlg::CreateButton(UINT id, CButton& button) {
    if (!button.Create(u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 20, 20), this,
                       id))
        return FALSE;
    button.SetFont(&m_keyFont);
    return TRUE;
}

void CKeyPadDlg::SetTargetRect(const RECT& rect) {
    m_targetRect = rect;
    m_placed = false;
}

CWnd* CKeyPadDlg::Target() const {
    return CWnd::FromHandle(m_target);
}

void CKeyPadDlg::Caption() {
    for (const auto& [id, caption] : CharacterKeyCaptions(m_qwerty, m_capsLock))
        if (CButton& key = m_keys[id]; key.IsWindow()) {
            key.SetWindowText(caption);
            // The colours follow the layout: the keys ask again.
            key.Invalidate();
        }
}

void CKeyPadDlg::ToggleCapsLock() {
    m_capsLock = !m_capsLock;
    Caption();
}

LRESULT CKeyPadDlg::OnShowKeypad(WPARAM target, LPARAM flag) {
    // Placed for the field it is shown for: a change of kind hides it first,
    // which forgets the target, and it would stay over the field.
    m_target = reinterpret_cast<HWND>(target);
    m_targetFlag = flag;
    if (IsKeypadEnabled() && m_showState == 0) {
        MoveWindow(kPlacedX, kTopY, m_width, m_height);
        m_showState = kShown;
        Place();
    }
    return 0;
}

LRESULT CKeyPadDlg::OnHideKeypad(WPARAM, LPARAM) {
    if (m_showState != 0) {
        MoveWindow(0, 0, 1, 1);
        m_targetFlag = 0;
        m_target = nullptr;
        m_showState = 0;
    }
    return 0;
}

LRESULT CKeyPadDlg::OnSetNumericKeypad(WPARAM, LPARAM) {
    m_numeric = true;
    m_width = kKeypadWidth;
    m_height = kNumericHeight;
    return 0;
}

LRESULT CKeyPadDlg::OnSetAlphanumericKeypad(WPARAM, LPARAM) {
    m_numeric = false;
    m_width = kKeypadWidth;
    m_height = kAlphanumericHeight;
    return 0;
}

LRESULT CKeyPadDlg::OnSetKeypadTarget(WPARAM target, LPARAM flag) {
    m_target = reinterpret_cast<HWND>(target);
    m_targetFlag = flag;
    Place();
    return 0;
}

void CKeyPadDlg::Place() {
    CWnd* target = Target();
    if (target == nullptr || m_showState != kShown)
        return;
    if (m_targetFlag == 0) {
        target->GetWindowRect(&m_targetRect);
    } else if (m_placed) {
        return; // a grid cell's editor: once per edit
    }
    CRect own;
    GetWindowRect(&own);
    // Whether the keypad, at that height, lies over the field.
    const auto covers = [&](int top) {
        CRect shared;
        return shared.IntersectRect(CRect(own.left, top, own.right, top + own.Height()), m_targetRect);
    };
    if (!covers(own.top))
        return;
    // Below a field in the upper half, above one in the lower half; the other
    // way round where that alone leaves the field in sight.
    const int below = kBottomEdge - own.Height();
    int y = m_targetRect.top <= kLowestTopForBelow ? below : kTopY;
    if (const int other = y == below ? kTopY : below; covers(y) && !covers(other))
        y = other;
    MoveWindow(kPlacedX, y, own.Width(), own.Height());
    m_placed = true;
}

void CKeyPadDlg::OnCharacterKey(UINT id) {
    CWnd* target = Target();
    CString caption;
    m_keys[id].GetWindowText(caption);
    if (target == nullptr || caption.IsEmpty())
        return;
    // A grid cell's editor takes each character as a new entry.
    if (m_targetFlag != 0)
        target->PostMessage(WM_CHAR, VK_RETURN, 0);
    target->SetFocus();
    target->PostMessage(WM_CHAR, caption[0], 0);
}

void CKeyPadDlg::OnSpace() {
    if (CWnd* target = Target()) {
        if (m_targetFlag != 0)
            target->PostMessage(WM_CHAR, VK_RETURN, 0);
        target->PostMessage(WM_CHAR, VK_SPACE, 0);
        target->SetFocus();
    }
}

void CKeyPadDlg::OnTab() {
    if (CWnd* target = Target()) {
        target->PostMessage(WM_KEYDOWN, VK_TAB, 0);
        target->SetFocus();
    }
}

void CKeyPadDlg::OnEnter() {
    if (CWnd* target = Target()) {
        target->PostMessage(WM_CHAR, VK_RETURN, 0);
        target->SetFocus();
    }
}

void CKeyPadDlg::OnBackspace() {
    if (CWnd* target = Target()) {
        target->PostMessage(WM_CHAR, VK_BACK, 0);
        target->SetFocus();
    }
}

void CKeyPadDlg::SendKeyToTarget(UINT key) {
    if (CWnd* target = Target()) {
        target->SendMessage(WM_KEYDOWN, key, 0);
        // The key's handler may have taken the target away.
        if ((target = Target()) != nullptr)
            target->SetFocus();
    }
}

void CKeyPadDlg::OnLeft() {
    SendKeyToTarget(VK_LEFT);
}

void CKeyPadDlg::OnRight() {
    SendKeyToTarget(VK_RIGHT);
}

void CKeyPadDlg::OnUp() {
    SendKeyToTarget(VK_UP);
}

void CKeyPadDlg::OnDown() {
    SendKeyToTarget(VK_DOWN);
}

void CKeyPadDlg::OnHome() {
    SendKeyToTarget(VK_HOME);
}

void CKeyPadDlg::OnEnd() {
    SendKeyToTarget(VK_END);
}

void CKeyPadDlg::OnDelete() {
    SendKeyToTarget(VK_DELETE);
}

void CKeyPadDlg::OnExit() {
    SendMessage(HIDE_KEYPAD);
}

void CKeyPadDlg::OnClose() {
    SendMessage(HIDE_KEYPAD);
}

void CKeyPadDlg::OnCapsLock() {
    ToggleCapsLock();
}

void CKeyPadDlg::OnLayout() {
    m_qwerty = !m_qwerty;
    Caption();
}

void CKeyPadDlg::OnSize(UINT, int cx, int cy) {
    Invalidate(TRUE);
    // The digit keys of the numeric kind read digits.
    if (m_numeric && m_capsLock)
        ToggleCapsLock();
    const std::vector<KeyPlace> places = LayOutKeys(m_numeric, cx, cy);
    for (const KeyPlace& key : places)
        if (CButton& button = m_keys[key.id]; button.IsWindow())
            button.MoveWindow(key.place, FALSE);
    // Keys of the other kind keep their places but are not shown.
    for (auto& entry : m_keys) {
        const UINT id = entry.first;
        const bool shown =
            std::any_of(places.begin(), places.end(), [id](const KeyPlace& key) { return key.id == id; });
        if (entry.second.IsWindow())
            entry.second.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

void CKeyPadDlg::OnDestroy() {
    Default();
    m_target = nullptr;
}

void CKeyPadDlg::OnLButtonUp(UINT, CPoint) {
    Default();
    if (CWnd* target = Target())
        target->SetFocus();
}

HBRUSH CKeyPadDlg::OnCtlColor(CDC* dc, CWnd* window, UINT) {
    const KeyColour colour =
        KeyColourOf(window == nullptr ? 0 : static_cast<UINT>(window->GetDlgCtrlID()), m_qwerty);
    if (colour == KeyColour::Plain)
        return m_whiteBrush;
    dc->SetTextColor(kWhite);
    dc->SetBkMode(TRANSPARENT);
    switch (colour) {
    case KeyColour::Letter:
        return m_letterBrush;
    case KeyColour::Function:
        return m_functionBrush;
    default:
        return m_exitBrush;
    }
}
