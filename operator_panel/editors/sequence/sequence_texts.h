#pragma once

// The numbers of the sequence editor's and the sample-ID page's texts, their
// message-box styles, and the formatting of a text with its arguments.
#include "operator_panel/shell/panel_texts.h"
#include "platform/ui/message_box.h"

namespace sequence_editor {

using panel_text::Text;

inline constexpr UINT kStop = MB_ICONSTOP | MB_TOPMOST;
inline constexpr UINT kNotice = MB_ICONINFORMATION | MB_TOPMOST;
inline constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

// Sample type codes the screens tell apart.
inline constexpr int kSampleCode = 0;
inline constexpr int kCalCode = 1;
inline constexpr int kCleanUpCode = 20;

inline constexpr UINT kDefaultCleanUpMethod = 57664;
inline constexpr UINT kUnableToRetrieve = 1588;
inline constexpr UINT kUnableToSave = 1640;
inline constexpr UINT kUnableToUpdate = 1614;
inline constexpr UINT kIndent = 1707;
inline constexpr UINT kSampleIdName = 1476;
inline constexpr UINT kSequenceName = 1453;
inline constexpr UINT kGridFailed = 2036;
inline constexpr UINT kTooManyToOpen = 58910;
inline constexpr UINT kTooManyToAdd = 58911;

inline CString Format1(UINT formatId, const CString& argument) {
    CString text;
    text.Format(Text(formatId).GetString(), argument.GetString());
    return text;
}

inline CString Format2(UINT formatId, const CString& first, const CString& second) {
    CString text;
    text.Format(Text(formatId).GetString(), first.GetString(), second.GetString());
    return text;
}

inline CString FormatCounts(UINT formatId, int first, int second) {
    CString text;
    text.Format(Text(formatId).GetString(), first, second);
    return text;
}

inline CString FormatRow(UINT formatId, int row) {
    CString text;
    text.Format(Text(formatId).GetString(), row);
    return text;
}

} // namespace sequence_editor
