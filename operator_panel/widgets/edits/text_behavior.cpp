/*
 * Filters the typing and the stored text of a text field. OnChar judges one key at a time, while
 * GetValidText cleans a whole text, whatever way it came in. Both read the same limit and refused
 * characters, so the setters redraw after a change.
 */
#include "operator_panel/widgets/edits/text_behavior.h"

CTextBehavior::CTextBehavior(EditField* edit, int maxCharacters, const CString& invalidCharacters)
    : CEditBehavior(edit), m_maxCharacters(maxCharacters), m_invalidCharacters(invalidCharacters) {}

CString CTextBehavior::GetValidText() const {
    CString text = m_edit->FieldText();
    if (m_maxCharacters != 0)
        text = text.Left(m_maxCharacters);
    // Runs backwards so that a deletion does not shift characters still to be checked. The cut
    // came first: "ABCDE" with limit 3 and B refused gives "AC".
    for (int i = text.GetLength() - 1; i >= 0; --i)
        if (m_invalidCharacters.Find(text[i]) >= 0)
            text.Delete(i);
    return text;
}

void CTextBehavior::OnChar(UINT ch) {
    if (m_edit->IsReadOnly())
        return;
    // A code above 0xFFFF would be cut by the cast and could match another character.
    if (!m_invalidCharacters.IsEmpty() && ch <= 0xFFFF &&
        m_invalidCharacters.Find(static_cast<TCHAR>(ch)) >= 0) {
        m_edit->Beep();
        return;
    }
    // A full field is typed over. A text set longer than the limit counts as
    // full too, so that typing never lengthens it further.
    if (m_maxCharacters != 0 && m_edit->FieldText().GetLength() >= m_maxCharacters && IsPrintable(ch)) {
        const int start = SelectionStart();
        if (start < m_maxCharacters && ShouldEnter(ch))
            Overtype(start, CString(static_cast<TCHAR>(ch)));
        return;
    }
    if (ShouldEnter(ch))
        EnterByDefault(ch);
}

void CTextBehavior::SetMaxCharacters(int count) {
    if (count == m_maxCharacters)
        return;
    m_maxCharacters = count;
    Redraw();
}

void CTextBehavior::SetInvalidCharacters(const CString& characters) {
    if (characters == m_invalidCharacters)
        return;
    m_invalidCharacters = characters;
    Redraw();
}
