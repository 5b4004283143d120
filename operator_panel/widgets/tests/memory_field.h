#pragma once

// A field held in memory that behaves as the edit control does: a typed
// character replaces the selection, Backspace deletes it or the character
// before the caret, the arrow keys, Home and End move the caret, Delete
// deletes; keys sent to itself go through its rules at once and posted ones
// wait for Run. Messages and beeps are recorded.
#include "operator_panel/widgets/edits/edit_behavior.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <deque>
#include <vector>

class MemoryField : public EditField {
public:
    CEditBehavior* rules = nullptr;
    CString text;
    int start = 0;
    int end = 0;
    CString clipboard;
    bool readOnly = false;
    bool enabled = true;
    int beeps = 0;
    int focusTaken = 0;
    std::vector<CString> messages;
    std::vector<UINT> messageTypes;
    std::deque<UINT> posted;

    // The text with the caret (or the selection) marked: "12|5", "1[2]5".
    CString Marked() const {
        if (start == end)
            return text.Left(start) + u"|" + text.Mid(start);
        return text.Left(start) + u"[" + text.Mid(start, end - start) + u"]" + text.Mid(end);
    }
    // Sets text and selection from a marked text.
    void SetMarked(const CString& marked) {
        const int bar = marked.Find(u'|');
        if (bar >= 0) {
            text = marked.Left(bar) + marked.Mid(bar + 1);
            start = end = bar;
            return;
        }
        start = marked.Find(u'[');
        end = marked.Find(u']') - 1;
        text = marked.Left(start) + marked.Mid(start + 1, end - start) + marked.Mid(end + 2);
    }
    void Type(const CString& characters) {
        for (int i = 0; i < characters.GetLength(); ++i) {
            rules->OnChar(characters[i]);
            Run();
        }
    }
    void Key(UINT key) {
        rules->OnKeyDown(key);
        Run();
    }
    void Run() {
        while (!posted.empty()) {
            const UINT key = posted.front();
            posted.pop_front();
            rules->OnKeyDown(key);
        }
    }

    CString FieldText() const override { return text; }
    void SetFieldText(const CString& value) override {
        text = value;
        start = end = 0;
        SetErrorReported(false);
    }
    void GetSelection(int& from, int& to) const override {
        from = start;
        to = end;
    }
    void Select(int from, int to) override {
        start = std::clamp(from, 0, text.GetLength());
        end = std::clamp(to, start, text.GetLength());
    }
    void ReplaceSelection(const CString& value) override {
        text = text.Left(start) + value + text.Mid(end);
        start = end = start + value.GetLength();
    }
    void ScrollCaret() override {}
    void DefaultChar(UINT ch) override {
        if (ch == VK_BACK) {
            if (start == end && start > 0)
                --start;
            ReplaceSelection(CString());
        } else if (IsPrintable(ch)) { // the edit types no other control character
            ReplaceSelection(CString(static_cast<TCHAR>(ch)));
        }
    }
    void DefaultKey(UINT key) override {
        const int length = text.GetLength();
        switch (key) {
        case VK_LEFT:
            start = end = std::max(0, start - 1);
            break;
        case VK_RIGHT:
            start = end = std::min(length, end + 1);
            break;
        case VK_HOME:
            start = end = 0;
            break;
        case VK_END:
            start = end = length;
            break;
        case VK_DELETE:
            if (start == end && end < length)
                ++end;
            ReplaceSelection(CString());
            break;
        default:
            break;
        }
    }
    void DefaultPaste() override { ReplaceSelection(clipboard); }
    void CopySelection() override { clipboard = text.Mid(start, end - start); }
    void SendChar(UINT ch) override { rules->OnChar(ch); }
    void SendKey(UINT key) override { rules->OnKeyDown(key); }
    void PostKey(UINT key) override { posted.push_back(key); }
    bool Exists() const override { return true; }
    bool IsReadOnly() const override { return readOnly; }
    bool IsEnabled() const override { return enabled; }
    void Beep() override { ++beeps; }
    void ShowMessage(const CString& message, UINT type) override {
        messages.push_back(message);
        messageTypes.push_back(type);
    }
    void TakeFocus() override { ++focusTaken; }
    void KeypadFocusLost(HWND) override {}
};
