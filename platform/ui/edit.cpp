/*
 * Runs an edit control on a QLineEdit by translating window messages into widget calls. The public
 * methods mostly just send a message, and DefWindowProc does the work, so a program's messages and
 * the methods take the same path. Widget access there goes through RunOnGui, which returns only
 * when the work is done; the lambdas can therefore capture locals by reference. Parent
 * notifications for messages that change text are sent after that, on the calling thread.
 */
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"
#include "platform/ui/qt_text.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace platform::ui;

// Translates the window style into widget settings once, at creation. ES_CENTER wins when ES_RIGHT
// is set too; with neither, Qt's default alignment stays.
QWidget* CEdit::MakeWidget(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    const DWORD style = GetStyle();
    edit->setReadOnly((style & ES_READONLY) != 0);
    if ((style & ES_PASSWORD) != 0)
        edit->setEchoMode(QLineEdit::Password);
    if ((style & ES_CENTER) != 0)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if ((style & ES_RIGHT) != 0)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // QLineEdit has a frame by default, so a missing WS_BORDER must switch it off.
    edit->setFrame((style & WS_BORDER) != 0);
    // A number field takes digits only.
    if ((style & ES_NUMBER) != 0)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Typing notifies here; text set by program notifies from WM_SETTEXT.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { NotifyParent(EN_CHANGE); });
    return edit;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = static_cast<QLineEdit*>(Widget());
    LRESULT result = 0;
    switch (message) {
    case WM_SETTEXT: {
        CWnd::DefWindowProc(message, wParam, lParam);
        const QString text = ToQString(reinterpret_cast<LPCTSTR>(lParam));
        RunOnGui([&] { edit->setText(text); });
        // setText does not raise textEdited, so the parent is told here, even when the new text
        // equals the old.
        NotifyParent(EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR:
    case WM_KEYDOWN:
        // A live key reaches the widget as it is, now, so that a handler sees
        // what it typed; one from a program is typed as if live.
        RunOnGui([&] {
            if (!detail::TypeLiveKey(m_hWnd, message, wParam, edit))
                detail::TypeIntoWidget(edit, message, wParam);
        });
        return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_UNDO: {
        RunOnGui([&] {
            // Comparing the text before and after finds out whether the command did anything: a
            // copy, or a cut with nothing selected, leaves result at 0 and sends no notification
            // from here.
            const QString before = edit->text();
            if (message == WM_CUT)
                edit->cut();
            else if (message == WM_COPY)
                edit->copy();
            else if (message == WM_PASTE)
                edit->paste();
            else if (message == WM_CLEAR)
                edit->del();
            else
                edit->undo();
            result = edit->text() != before;
        });
        if (result != 0)
            NotifyParent(EN_CHANGE);
        // EM_UNDO answers TRUE even when there was nothing to undo; the other commands return 0.
        return message == EM_UNDO ? TRUE : 0;
    }
    case EM_GETSEL:
        RunOnGui([&] {
            // Without a selection selectionStart gives -1, so the cursor position serves as both
            // start and end.
            const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            const int end =
                edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size()) : start;
            // Either pointer may be null; the packed result is returned in any case.
            if (wParam != 0)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam != 0)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            // Start goes into the low word and end into the high word: a selection from 2 to 5
            // gives 0x00050002. Positions above 65535 fit only the pointer form.
            result = static_cast<LRESULT>(MAKEWPARAM(static_cast<UINT>(start), static_cast<UINT>(end)));
        });
        return result;
    case EM_SETSEL:
        RunOnGui([&] {
            const int length = static_cast<int>(edit->text().size());
            // The narrowing to INT brings back a negative start that SetSel sent as an unsigned
            // value.
            const int start = static_cast<int>(static_cast<INT>(wParam));
            const int end = static_cast<int>(static_cast<INT>(lParam));
            if (start < 0) {
                edit->deselect();
                return;
            }
            // Both ends are held within the text. With 10 characters, (0, -1) selects all and (4,
            // 99) selects 4 to 10. An end before the start gives a negative length, which Qt
            // selects backwards: (5, 2) covers 2 to 5.
            const int from = std::min(start, length);
            const int to = end < 0 ? length : std::min(end, length);
            edit->setSelection(from, to - from);
        });
        return 0;
    case EM_REPLACESEL: {
        const QString text = ToQString(reinterpret_cast<LPCTSTR>(lParam));
        bool changed = false;
        RunOnGui([&] {
            const QString before = edit->text();
            // insert replaces the selected text, or adds at the cursor if there is none. The
            // validator or the length limit can keep text out, hence the comparison before
            // notifying.
            edit->insert(text);
            changed = edit->text() != before;
        });
        if (changed)
            NotifyParent(EN_CHANGE);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero stands for 32767, QLineEdit's default limit. Text already longer than a new limit
        // is cut by Qt.
        RunOnGui([&] { edit->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam)); });
        return 0;
    case EM_GETLIMITTEXT:
        RunOnGui([&] { result = edit->maxLength(); });
        return result;
    case EM_SETREADONLY:
        // ModifyStyle takes the bits to clear, then the bits to set. Changing the style along with
        // the widget keeps GetStyle right, and MakeWidget reads the same bit.
        ModifyStyle(wParam != 0 ? 0 : ES_READONLY, wParam != 0 ? ES_READONLY : 0);
        RunOnGui([&] { edit->setReadOnly(wParam != 0); });
        return TRUE;
    case EM_CANUNDO:
        RunOnGui([&] { result = edit->isUndoAvailable() ? TRUE : FALSE; });
        return result;
    case EM_SCROLLCARET:
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

CString CEdit::QueryText() const {
    CString text;
    // Before the widget exists the answer is an empty text.
    if (Widget() != nullptr)
        RunOnGui([&] { text = FromQString(static_cast<QLineEdit*>(Widget())->text()); });
    return text;
}

void CEdit::GetSel(int& start, int& end) const {
    // The pointer form carries full 32-bit positions, unlike the packed result of the other
    // GetSel.
    DWORD from = 0;
    DWORD to = 0;
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                          reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, 0, 0));
}

void CEdit::SetSel(int start, int end, BOOL) {
    // Going through UINT keeps -1 as 0xFFFFFFFF instead of sign-extending it to the width of
    // WPARAM; EM_SETSEL turns it back into -1.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<UINT>(start)), static_cast<LPARAM>(end));
}

void CEdit::SetSel(DWORD selection, BOOL noScroll) {
    // The words are read as signed, so 0xFFFF0000 means start 0 and end -1, which selects
    // everything. A position above 32767 would turn negative.
    SetSel(static_cast<int>(static_cast<SHORT>(LOWORD(selection))),
           static_cast<int>(static_cast<SHORT>(HIWORD(selection))), noScroll);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    // A null text is replaced by a literal, so the handler gets a valid pointer to convert.
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo),
                reinterpret_cast<LPARAM>(text == nullptr ? u"" : text));
}

void CEdit::LimitText(int count) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
}

void CEdit::SetLimitText(UINT count) {
    LimitText(static_cast<int>(count));
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT, 0, 0));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}

BOOL CEdit::CanUndo() const {
    return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO, 0, 0));
}

BOOL CEdit::Undo() {
    return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0));
}

void CEdit::Cut() {
    SendMessage(WM_CUT, 0, 0);
}

void CEdit::Copy() {
    SendMessage(WM_COPY, 0, 0);
}

void CEdit::Paste() {
    SendMessage(WM_PASTE, 0, 0);
}

void CEdit::Clear() {
    SendMessage(WM_CLEAR, 0, 0);
}
