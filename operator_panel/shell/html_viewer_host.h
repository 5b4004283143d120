#pragma once

// The host of the HTML view control: a child window that feeds the control
// HTML text, answers its inline-image requests from its map of named images
// and hands link taps to OnHotspot. The help viewer host loads pages by name
// from a folder, shows an error page for one it cannot read, keeps the pages
// it showed and follows links to pages of the same folder.
#include <map>
#include <memory>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/ui/wnd.h"

class HtmlViewerHost : public CWnd {
public:
    HtmlViewerHost() = default;
    ~HtmlViewerHost() override;

    // The host window and the control inside it, both with `id`; FALSE when
    // either cannot be made (a host without control shows nothing).
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Replaces the document with the text; TRUE.
    BOOL SetHtmlText(const CString& text);
    // A picture the pages may name in their images; the host owns it.
    void AddImage(const CString& name, HBITMAP bitmap, int width, int height);
    virtual void ClearImages();
    // A tapped link: shown in a message box; TRUE.
    virtual BOOL OnHotspot(CString target);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CWnd* GetControl() const { return m_html.get(); }

private:
    struct Image {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
        ~Image();
    };
    std::unique_ptr<CWnd> m_html;
    std::map<CString, std::unique_ptr<Image>> m_images;
};

class HelpViewerHost : public HtmlViewerHost {
public:
    // The folder that page names are appended to (with its trailing "\").
    void SetFolder(const CString& folder) { m_strFolder = folder; }
    // The page's text, or an error page: 2511 when it does not exist or its
    // name leaves the folder ("\" and "/" both separate), 2512 when it cannot
    // be opened or is larger than the control shows, 57465 when reading it
    // fails. TRUE.
    BOOL LoadPage(const CString& page, CString& text) const;
    // Shows the page and records it; TRUE.
    BOOL Navigate(const CString& page, BOOL clearHistory);
    BOOL OnHotspot(CString target) override;

    CString GetCurrentPage() const { return m_strCurrentPage; }
    const std::vector<CString>& GetHistory() const { return m_arrHistory; }
    int GetHistoryIndex() const { return m_nHistoryIndex; }

private:
    CString m_strFolder;
    CString m_strCurrentPage;
    std::vector<CString> m_arrHistory;
    int m_nHistoryIndex = 0;
};

// The characters after the last backslash, or the whole path.
CString FileNameFromPath(const CString& path);
