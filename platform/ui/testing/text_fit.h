#pragma once

// Whether a control's text fits the room the control gives it, as it is
// shown now: a label's lines, a group box's title, a button's caption, an
// edit's text and a closed drop-down list's choice. For the templates' own
// texts and for those the program fills in at run time. GUI thread only.
#include <string>

class CWnd;

namespace ui_testing {

// The width or height the text needs beyond what the control gives it
// ("wide 120 px in 90 px"); empty when it fits or the control shows no text.
std::string TextOverflow(CWnd& control);

// As TextOverflow, but a drop-down list's every item measured as the closed
// list would show it once chosen ("\"Continue\" wide 60 px in 52 px, ...");
// other controls as TextOverflow.
std::string ItemOverflow(CWnd& control);

} // namespace ui_testing
