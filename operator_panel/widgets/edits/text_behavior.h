#pragma once

// The rules of a plain text field: at most so many characters (typing
// overwrites in a full field) and none of a set of refused characters, which
// beep when typed and are removed from pasted text.
#include "operator_panel/widgets/edits/edit_behavior.h"

class CTextBehavior : public CEditBehavior {
public:
    // 0 characters: no limit.
    CTextBehavior(EditField* edit, int maxCharacters, const CString& invalidCharacters);

    CString GetValidText() const override;
    void OnChar(UINT ch) override;

    // Each redraws when the setting changed.
    void SetMaxCharacters(int count);
    void SetInvalidCharacters(const CString& characters);

private:
    int m_maxCharacters;
    CString m_invalidCharacters;
};
