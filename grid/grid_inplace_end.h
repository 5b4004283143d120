#pragma once

// What the grid's in-place editors (text, list, date and time) share: the
// keys that start or leave an edit, giving the focus back to the grid, and
// the end-of-edit record each sends its grid.
#include "grid/grid_types.h"
#include "platform/ui/wnd.h"

// Page and arrow keys.
bool IsMoveKey(UINT key);
// Tab, Return, or a movement key with Ctrl held: keys that leave a list or
// date picker for the grid.
bool LeavesPicker(UINT key);
// Whether the key that began an edit is typed into the new editor: not for
// a start by the mouse, by Return or by a movement key.
bool TypesIntoEditor(UINT firstCharacter);
// Gives the grid (the editor's parent) the focus; false when the editor
// went meanwhile (the focus loss ended and closed it).
bool FocusBackToGrid(CWnd& editor);
// Sends the record of the ended edit at (row, col) to the grid.
void SendEndOfEdit(CWnd& editor, int row, int col, const CString& text, UINT lastKey);
