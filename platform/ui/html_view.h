#pragma once

// The HTML view control ("DISPLAYCLASS"): a page given as text, shown with
// Qt's text browser. The control reads no file and reaches no network: its
// host feeds it the page (WM_SETTEXT "" empties it, DTM_ADDTEXTW adds text,
// DTM_ENDOFSOURCE shows it), answers each inline image it asks for
// (NM_INLINE_IMAGE, answered with DTM_SETIMAGE or DTM_IMAGEFAIL) and hears of
// each link tapped (NM_HOTSPOT), which it follows itself or not. A link
// within the page ("#name") scrolls there, as DTM_ANCHORW does; a link that
// leaves the page's folder (a scheme such as "http:" or "javascript:", an
// absolute path, a ".." step) shows as plain text and is never told. A page
// larger than kMaxHtmlText is refused: the page stays empty and
// DTM_ADDTEXTW answers FALSE.
#include "platform/ui/wnd.h"

#include <QImage>

#include <map>
#include <string>

inline constexpr UINT DTM_ADDTEXTW = WM_USER + 102;    // wParam: TRUE plain text; lParam: the text
inline constexpr UINT DTM_SETIMAGE = WM_USER + 103;    // lParam: INLINEIMAGEINFO*
inline constexpr UINT DTM_ENDOFSOURCE = WM_USER + 104; // the page is complete: show it
inline constexpr UINT DTM_ANCHORW = WM_USER + 106;     // lParam: the anchor's name
inline constexpr UINT DTM_IMAGEFAIL = WM_USER + 109;   // lParam: the request's cookie

inline constexpr UINT NM_HOTSPOT = WM_USER + 101;      // a link was tapped; szTarget its target
inline constexpr UINT NM_INLINE_IMAGE = WM_USER + 102; // an image is wanted; szTarget its name

struct NM_HTMLVIEW {
    NMHDR hdr;
    LPCTSTR szTarget = nullptr;
    LPCTSTR szData = nullptr;
    DWORD dwCookie = 0;
};

struct INLINEIMAGEINFO {
    DWORD dwCookie = 0;
    int iOrigHeight = 0; // the size to show it at; 0: the picture's own
    int iOrigWidth = 0;
    HBITMAP hbm = nullptr;
    BOOL bOwnBitmap = FALSE; // TRUE: the control deletes the bitmap
};

// The window class name of the control (platform::ui::MakeControl).
inline constexpr const char16_t* DISPLAYCLASS = u"DISPLAYCLASS";

class HtmlViewControl : public CWnd {
public:
    // The most text (UTF-16 units) a page may have.
    static constexpr std::size_t kMaxHtmlText = 4 * 1024 * 1024;

    // Whether a link's target stays within the page's folder (or the page).
    static bool Followable(const std::u16string& target);

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class HtmlBrowser;
    // Shows the page given so far.
    void Show();
    // Asks the host for an image; null when it has none.
    QImage AskImage(const std::u16string& name);
    void TellHotspot(const std::u16string& target);

    std::u16string m_source;
    bool m_refused = false;
    DWORD m_lastCookie = 0;
    std::map<DWORD, QImage> m_answers;
};
