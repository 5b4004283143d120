/*
 * Keeps a page's source text, renders it in a QTextBrowser and turns what the browser needs into
 * notifications to the parent window. Text gathers in m_source through window messages, and Show()
 * hands it to the browser on the GUI thread. An image request runs from loadResource to AskImage,
 * which sends WM_NOTIFY and then collects what the parent stored in m_answers during that send. A
 * tapped link runs from the mouse release to TellHotspot. Followable decides about link targets
 * twice, when the page is shown and again before the parent is told.
 */
#include "platform/ui/html_view.h"

#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

// The browser widget: no file, no network, links told to the control.
class HtmlBrowser : public QTextBrowser {
public:
    HtmlBrowser(HWND hwnd, QWidget* parent) : QTextBrowser(parent), m_hwnd(hwnd) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setReadOnly(true);
    }

    // Every resource the page names goes through the host (images) or is
    // refused (anything else): an answer is always given, so that the
    // document never looks for the resource itself.
    QVariant loadResource(int type, const QUrl& name) override {
        // The control is looked up by its handle for each request, so once the window is gone this
        // yields null and the answer is empty data.
        auto* control = dynamic_cast<HtmlViewControl*>(CWnd::FromHandle(m_hwnd));
        if (type != QTextDocument::ImageResource || control == nullptr)
            return QVariant(QByteArray());
        // The parent gets the name decoded: "my%20map.png" is asked for as "my map.png".
        const QString raw = QUrl::fromPercentEncoding(name.toEncoded());
        return QVariant(control->AskImage(raw.toStdU16String()));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = anchorAt(event->position().toPoint());
        QTextBrowser::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QString target = anchorAt(event->position().toPoint());
        QTextBrowser::mouseReleaseEvent(event);
        // A link counts only when press and release fall on the same target, so dragging off a
        // link or selecting text across it follows nothing.
        if (target.isEmpty() || target != m_pressed)
            return;
        m_pressed.clear();
        if (target.startsWith(QLatin1Char('#')))
            scrollToAnchor(target.mid(1));
        else if (auto* control = dynamic_cast<HtmlViewControl*>(CWnd::FromHandle(m_hwnd)))
            control->TellHotspot(target.toStdU16String());
    }

private:
    HWND m_hwnd;
    QString m_pressed;
};

namespace {

// Links that leave the folder show as the text around them does (anchors
// that only name a place stay).
void PlainUnfollowableLinks(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            const QTextCharFormat format = part.charFormat();
            const QString target = format.anchorHref();
            if (!format.isAnchor() || target.isEmpty() ||
                HtmlViewControl::Followable(target.toStdU16String()))
                continue;
            // Starting from a copy of the format keeps font, size and weight; only the anchor,
            // underline and colour go.
            QTextCharFormat plain = format;
            plain.setAnchor(false);
            plain.setAnchorHref(QString());
            plain.setFontUnderline(false);
            plain.clearForeground();
            QTextCursor cursor(&document);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(plain);
        }
    }
}

// Tables nested deeper than this take a time to lay out that doubles with
// each level: such a page shows as plain text.
constexpr int kMaxTableNesting = 8;

// Counts open tables by scanning the raw text for "<table" and "</table" in either case, without
// parsing. Eight levels pass; the ninth opening tag returns true.
bool TablesNestTooDeep(const QString& page) {
    int depth = 0;
    for (qsizetype at = page.indexOf(QLatin1Char('<')); at >= 0;
         at = page.indexOf(QLatin1Char('<'), at + 1)) {
        const bool closing = page.mid(at + 1, 1) == QStringLiteral("/");
        if (page.mid(at + (closing ? 2 : 1), 5).compare(QStringLiteral("table"), Qt::CaseInsensitive) != 0)
            continue;
        // Clamping at zero stops a stray closing tag from driving the depth negative and hiding
        // real nesting further on.
        depth = closing ? std::max(0, depth - 1) : depth + 1;
        if (depth > kMaxTableNesting)
            return true;
    }
    return false;
}

// Escaping must come before the line breaks are replaced, or the inserted tags would be escaped
// too: "a<b" and a newline become "a&lt;b<br>".
QString Escaped(const std::u16string& text) {
    return QString::fromStdU16String(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

bool HtmlViewControl::Followable(const std::u16string& target) {
    if (target.empty())
        return false;
    if (target.front() == u'#')
        return true;
    if (target.front() == u'/' || target.front() == u'\\')
        return false;
    std::u16string step;
    // The added slash closes the last step, so a target ending in ".." is caught as well. "a/../b"
    // is refused although it would stay inside, while "a/..b" passes because only a step of
    // exactly two dots counts.
    for (const char16_t unit : target + u'/') {
        // A scheme or drive (":"), and control characters, are not the folder's.
        if (unit == u':' || unit < 0x20)
            return false;
        if (unit == u'/' || unit == u'\\') {
            if (step == u"..")
                return false;
            step.clear();
        } else {
            step += unit;
        }
    }
    return true;
}

// The browser copies the handle here, so m_hWnd must be set before the widget is made.
QWidget* HtmlViewControl::MakeWidget(QWidget* parent) {
    return new HtmlBrowser(m_hWnd, parent);
}

void HtmlViewControl::Show() {
    auto* browser = static_cast<HtmlBrowser*>(Widget());
    QString page = QString::fromStdU16String(m_source);
    if (TablesNestTooDeep(page))
        page = Escaped(m_source);
    // The lambda captures locals by reference, which works because RunOnGui waits until it has
    // run.
    platform::ui::RunOnGui([&] {
        browser->setHtml(page);
        PlainUnfollowableLinks(*browser->document());
    });
}

QImage HtmlViewControl::AskImage(const std::u16string& name) {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return QImage();
    const DWORD cookie = ++m_lastCookie;
    NM_HTMLVIEW request;
    request.hdr = NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_INLINE_IMAGE};
    request.szTarget = name.c_str();
    request.dwCookie = cookie;
    // The parent has to answer before it returns from this send, as m_answers is read right after
    // it. The name pointer is borrowed from the caller's string and valid only for that time.
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&request));
    const auto answer = m_answers.find(cookie);
    QImage image = answer == m_answers.end() ? QImage() : answer->second;
    // Each answer is used once and then erased, so the map doesn't keep the pictures of earlier
    // requests.
    if (answer != m_answers.end())
        m_answers.erase(answer);
    return image;
}

void HtmlViewControl::TellHotspot(const std::u16string& target) {
    CWnd* parent = GetParent();
    if (parent == nullptr || !Followable(target))
        return;
    NM_HTMLVIEW hotspot;
    hotspot.hdr = NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_HOTSPOT};
    hotspot.szTarget = target.c_str();
    hotspot.szData = u"";
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hotspot));
}

LRESULT HtmlViewControl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        CWnd::DefWindowProc(message, wParam, lParam);
        m_source.assign(lParam == 0 ? u"" : reinterpret_cast<LPCTSTR>(lParam));
        // Only WM_SETTEXT lifts a refusal; until then every further DTM_ADDTEXTW answers FALSE,
        // however short its text.
        m_refused = false;
        Show();
        return TRUE;
    case DTM_ADDTEXTW: {
        const std::u16string text =
            lParam == 0 ? std::u16string() : std::u16string(reinterpret_cast<LPCTSTR>(lParam));
        if (m_refused || m_source.size() + text.size() > kMaxHtmlText) {
            // Too large a page: it stays empty, and the caller hears so.
            m_refused = true;
            m_source.clear();
            Show();
            return FALSE;
        }
        // Plain text is escaped as it is added, so m_source is always HTML and both kinds can be
        // mixed in one page.
        m_source += wParam != 0 ? Escaped(text).toStdU16String() : text;
        return TRUE;
    }
    case DTM_ENDOFSOURCE:
        Show();
        return TRUE;
    case DTM_ANCHORW: {
        const QString name = platform::ui::ToQString(reinterpret_cast<LPCTSTR>(lParam));
        platform::ui::RunOnGui([&] { static_cast<HtmlBrowser*>(Widget())->scrollToAnchor(name); });
        return TRUE;
    }
    case DTM_SETIMAGE: {
        const auto* info = reinterpret_cast<const INLINEIMAGEINFO*>(lParam);
        if (info == nullptr)
            return FALSE;
        QImage image = platform::ui::BitmapImage(info->hbm);
        // Scaling needs both sizes above zero: a 100x50 bitmap with 200 and 100 given becomes
        // 200x100, but with either one 0 it keeps its own size.
        if (!image.isNull() && info->iOrigWidth > 0 && info->iOrigHeight > 0 &&
            image.size() != QSize(info->iOrigWidth, info->iOrigHeight))
            image = image.scaled(info->iOrigWidth, info->iOrigHeight);
        m_answers[info->dwCookie] = image;
        // With bOwnBitmap set the sender gives the handle up and must not use it again; otherwise
        // it remains the sender's to delete.
        if (info->bOwnBitmap)
            DeleteObject(info->hbm);
        return TRUE;
    }
    case DTM_IMAGEFAIL:
        // Here lParam is the cookie itself, not a pointer. The stored null image gives AskImage
        // the same result as no answer.
        m_answers[static_cast<DWORD>(lParam)] = QImage();
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
