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

} // namespace ui_testing
