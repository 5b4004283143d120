#pragma once

// The in-place text editor of text and numeric cells: an edit control laid
// over the cell that takes the keyboard until the edit ends, then reports
// the text to the grid with an end-of-edit notification and closes itself.
#include "grid/grid_types.h"
#include "platform/ui/controls.h"

class CGridCtrl;

class CGridInPlaceEdit : public CEdit {
public:
    // Makes the editor as a child of the grid (it deletes itself when its
    // window goes); null when the window cannot be made.
    static CGridInPlaceEdit* Make(CGridCtrl* grid, const CRect& rect, DWORD style, UINT id, int row, int col,
                                  const CString& text, UINT firstCharacter);
    void EndEdit();
    // The character as if typed into the editor now.
    void TypeCharacter(UINT character);
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PostNcDestroy() override { delete this; }
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CGridInPlaceEdit(int row, int col, const CString& text, UINT firstCharacter);
    // The key ends the edit: the grid takes the focus.
    void Leave(UINT key);
    void GrowToText();

    int m_row;
    int m_col;
    CString m_initialText;
    UINT m_lastKey = 0;
    BOOL m_exitOnArrows;
    CRect m_rect;
    bool m_ended = false;
};
