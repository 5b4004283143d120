/*
 * Feeds HTML text to a view control and answers what the control asks for through WM_NOTIFY. A
 * tapped link goes to the virtual OnHotspot; in the help viewer that becomes Navigate, which loads
 * the page's text, shows it and records it in the history. Problems with a page never surface as a
 * return value: LoadPage turns them into an error page that is shown and recorded like any other.
 * Create has to succeed before text becomes visible, because without the control SetHtmlText does
 * nothing.
 */
#include "operator_panel/shell/html_viewer_host.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "operator_panel/shell/panel_texts.h"
#include "platform/os/file.h"
#include "platform/os/host_path.h"
#include "platform/ui/controls.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/html_view.h"
#include "platform/ui/message_box.h"

namespace {

// The page is read in pieces of this many bytes.
constexpr std::size_t kReadChunk = 1095;

// The text with this id serves as the format string and takes the path as its one argument.
CString ErrorPage(UINT id, const CString& path) {
    CString text;
    text.Format(panel_text::Text(id).GetString(), path);
    return text;
}

// Whether a page name stays in its folder: no ".." step, either separator.
bool StaysInFolder(const CString& page) {
    CString rest = page;
    rest.Replace(_T('/'), _T('\\'));
    int start = 0;
    // Walks the steps between separators: "a/../b" becomes "a\..\b" and is refused at its second
    // step. Blanks around a step are trimmed first, so ".. " counts as ".." too. The last step has
    // no separator after it, so its end is the length, and the next start lies beyond the loop's
    // limit.
    while (start <= rest.GetLength()) {
        int end = rest.Find(_T('\\'), start);
        if (end < 0) {
            end = rest.GetLength();
        }
        if (rest.Mid(start, end - start).Trim() == _T("..")) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

HtmlViewerHost::Image::~Image() {
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
}

// A virtual call in a destructor reaches this class's own ClearImages, not an override of a
// derived class.
HtmlViewerHost::~HtmlViewerHost() {
    ClearImages();
}

BOOL HtmlViewerHost::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, nullptr, _T(""), style, rect, parent, id)) {
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    // The control fills the host's client area and is a child of the host, so its notifications
    // arrive in WindowProc below. If it cannot be made, the pointer is reset, and the other
    // methods test for that.
    m_html = platform::ui::MakeControl(DISPLAYCLASS);
    if (m_html == nullptr || !m_html->CreateEx(0, DISPLAYCLASS, _T(""), style, client, this, id)) {
        m_html.reset();
        return FALSE;
    }
    m_html->SetFocus();
    m_html->SetWindowText(_T(""));
    return TRUE;
}

BOOL HtmlViewerHost::SetHtmlText(const CString& text) {
    if (m_html != nullptr) {
        // The old document is emptied first because the next message adds text to what is there;
        // the last one marks the source as complete.
        m_html->SetWindowText(_T(""));
        m_html->SendMessage(DTM_ADDTEXTW, FALSE, reinterpret_cast<LPARAM>(text.GetString()));
        m_html->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    return TRUE;
}

void HtmlViewerHost::AddImage(const CString& name, HBITMAP bitmap, int width, int height) {
    auto image = std::make_unique<Image>();
    image->bitmap = bitmap;
    image->width = width;
    image->height = height;
    // Adding a name a second time replaces its entry, and the old entry's destructor deletes the
    // old bitmap.
    m_images[name] = std::move(image);
}

void HtmlViewerHost::ClearImages() {
    m_images.clear();
}

BOOL HtmlViewerHost::OnHotspot(CString target) {
    ::MessageBox(GetSafeHwnd(), target, nullptr, MB_OK);
    return TRUE;
}

LRESULT HtmlViewerHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam != 0) {
        const auto* notice = reinterpret_cast<const NM_HTMLVIEW*>(lParam);
        const CString target = notice->szTarget != nullptr ? CString(notice->szTarget) : CString();
        if (notice->hdr.code == NM_HOTSPOT) {
            CString trimmed = target;
            OnHotspot(trimmed.Trim());
        } else if (notice->hdr.code == NM_INLINE_IMAGE && m_html != nullptr) {
            const auto found = m_images.find(target);
            if (found != m_images.end()) {
                INLINEIMAGEINFO info;
                // The cookie tells the control which of its image requests this answers, so it is
                // sent back unchanged, also when the image is unknown.
                info.dwCookie = notice->dwCookie;
                info.iOrigHeight = found->second->height;
                info.iOrigWidth = found->second->width;
                info.hbm = found->second->bitmap;
                // The bitmap stays with the map entry, which deletes it; the control must not do
                // so as well.
                info.bOwnBitmap = FALSE;
                m_html->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
            } else {
                m_html->SendMessage(DTM_IMAGEFAIL, 0, static_cast<LPARAM>(notice->dwCookie));
            }
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL HelpViewerHost::LoadPage(const CString& page, CString& text) const {
    const CString path = m_strFolder + page;
    CString devicePath = path;
    devicePath.Replace(_T('/'), _T('\\'));
    const std::optional<std::string> host =
        StaysInFolder(page) ? platform::HostPath::Resolve(devicePath.ToUtf8()) : std::nullopt;
    std::error_code error;
    // A name that leaves the folder has no host path and ends here like a missing file. The host
    // path is tested first because the second test dereferences it.
    if (!host || !std::filesystem::is_regular_file(*host, error)) {
        text = ErrorPage(panel_text::kHelpPageMissing, path);
        return TRUE;
    }
    platform::File file;
    std::uint64_t size = 0;
    // The size limit is checked before anything is reserved or read, so an oversized file costs no
    // memory.
    if (!file.Open(devicePath.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyNone,
                   platform::FileCreation::OpenExisting) ||
        !file.GetLength(size) || size > HtmlViewControl::kMaxHtmlText) {
        text = ErrorPage(panel_text::kHelpPageUnreadable, path);
        return TRUE;
    }
    // Single-byte text: each byte one character (bytes above 0x7F as Latin-1).
    std::u16string characters;
    characters.reserve(static_cast<std::size_t>(size));
    unsigned char buffer[kReadChunk + 1];
    bool failed = false;
    // A file of 2500 bytes is read as 1095, 1095 and 310. A read that returns less than asked
    // counts as failed, which also ends the loop when nothing more comes.
    for (std::uint64_t left = size; left > 0 && !failed;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadChunk));
        std::size_t got = 0;
        failed = !file.Read(buffer, want, &got) || got != want;
        for (std::size_t i = 0; i < got; ++i) {
            characters.push_back(static_cast<char16_t>(buffer[i]));
        }
        left -= got;
    }
    file.Close();
    // After a failed read the characters gathered so far are dropped and only the error page is
    // shown.
    text = failed ? ErrorPage(panel_text::kHelpPageReadFailed, path) : CString(characters);
    return TRUE;
}

BOOL HelpViewerHost::Navigate(const CString& page, BOOL clearHistory) {
    if (clearHistory) {
        m_arrHistory.clear();
    }
    CString text;
    LoadPage(page, text);
    SetHtmlText(text);
    // The index points at the entry just added, also when the page shown is an error page.
    m_arrHistory.push_back(page);
    m_nHistoryIndex = static_cast<int>(m_arrHistory.size()) - 1;
    m_strCurrentPage = page;
    return TRUE;
}

BOOL HelpViewerHost::OnHotspot(CString target) {
    // Only the part after the last backslash is used, so "C:\docs\next.htm" opens "next.htm" in
    // the current folder. A "/" is not cut here and stays in the page name.
    return Navigate(FileNameFromPath(target), FALSE);
}

CString FileNameFromPath(const CString& path) {
    const int last = path.ReverseFind(_T('\\'));
    return last < 0 ? path : path.Mid(last + 1);
}
