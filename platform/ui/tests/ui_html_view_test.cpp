// The HTML view control as its host drives it: a page fed as text, images
// asked of the host by name and cookie, links told when tapped (those that
// leave the folder shown as plain text, never told), anchors within the page,
// and pages of any bytes or size.
#include "platform/ui/draw/dc.h"
#include "platform/ui/html_view.h"
#include "platform/ui/testing/input.h"
#include "ui_test_support.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <random>
#include <string>
#include <vector>

namespace {

// Hosts a real view control in a parent window and checks both sides of their exchange. The view
// notifies its parent of images and tapped links; Host records them and answers image requests
// with messages back to the view. The tests load pages through Load, then read the document of the
// underlying QTextBrowser to see what is really shown. The last test asks the link rule directly
// and needs no window.
constexpr UINT kViewId = 100;

// Answers "known.bmp" with a 10 x 6 picture and fails every other image;
// records the links it is told of.
class Host : public CWnd {
public:
    std::vector<std::u16string> images;
    // Filled together with images, so equal indexes belong to the same request.
    std::vector<DWORD> cookies;
    std::vector<std::u16string> hotspots;

protected:
    // Answers while the notification is still being handled, with a message to the view that sent
    // it. Both the failure and the picture carry the request's cookie, which tells the view which
    // image is meant.
    void OnImage(NMHDR* header, LRESULT*) {
        const auto* request = reinterpret_cast<const NM_HTMLVIEW*>(header);
        images.emplace_back(request->szTarget);
        cookies.push_back(request->dwCookie);
        CWnd* view = CWnd::FromHandle(header->hwndFrom);
        if (images.back() != u"known.bmp") {
            view->SendMessage(DTM_IMAGEFAIL, 0, static_cast<LPARAM>(request->dwCookie));
            return;
        }
        CBitmap picture;
        CDC dc;
        picture.CreateCompatibleBitmap(&dc, 10, 6);
        INLINEIMAGEINFO info;
        info.dwCookie = request->dwCookie;
        // Detach takes the handle away from the local CBitmap, whose destructor would otherwise
        // delete it; bOwnBitmap then hands the bitmap to the view.
        info.hbm = static_cast<HBITMAP>(picture.Detach());
        info.bOwnBitmap = TRUE;
        // It has to be sent, not posted, because info lives on this stack frame and is gone once
        // the handler returns.
        view->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
    }
    void OnHotspot(NMHDR* header, LRESULT*) {
        hotspots.emplace_back(reinterpret_cast<const NM_HTMLVIEW*>(header)->szTarget);
    }
    DECLARE_MESSAGE_MAP()
};

// The entries match on kViewId, so a view created with another id would have its notifications
// pass by unrecorded.
BEGIN_MESSAGE_MAP(Host, CWnd)
ON_NOTIFY(NM_INLINE_IMAGE, kViewId, OnImage)
ON_NOTIFY(NM_HOTSPOT, kViewId, OnHotspot)
END_MESSAGE_MAP()

class HtmlViewTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(view.CreateEx(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 470, 600), &host,
                                  kViewId));
    }
    // As the host shows a page: emptied, the text, the end of the source.
    BOOL Load(const std::u16string& page, BOOL plain = FALSE) {
        // Text is added to what the view already holds, so without this a page would follow the
        // one before it.
        view.SetWindowText(u"");
        // A nonzero wParam asks for plain text instead of HTML. The result tells whether the text
        // was taken, and Load passes it on.
        const BOOL added =
            static_cast<BOOL>(view.SendMessage(DTM_ADDTEXTW, plain, reinterpret_cast<LPARAM>(page.c_str())));
        view.SendMessage(DTM_ENDOFSOURCE);
        return added;
    }
    // The cast is unchecked and relies on the view's widget being a QTextBrowser.
    QTextBrowser& Browser() { return *static_cast<QTextBrowser*>(view.Widget()); }
    // The links the page shows, in order.
    std::vector<std::u16string> Links() {
        // Walks the fragments of each block. Named anchors such as "end" also count as anchors but
        // have no href, so the second condition leaves them out. A link whose text changes format
        // midway would be listed once per fragment.
        std::vector<std::u16string> links;
        for (QTextBlock block = Browser().document()->begin(); block.isValid(); block = block.next())
            for (auto part = block.begin(); !part.atEnd(); ++part)
                if (part.fragment().charFormat().isAnchor() &&
                    !part.fragment().charFormat().anchorHref().isEmpty())
                    links.push_back(part.fragment().charFormat().anchorHref().toStdU16String());
        return links;
    }
    // Taps the middle of the text `word`.
    void TapWord(const QString& word) {
        // Finds the first occurrence from the start of the document, so "end" hits the link and
        // not the later "The end".
        QTextCursor cursor = Browser().document()->find(word);
        ASSERT_FALSE(cursor.isNull()) << word.toStdString();
        // Drops the selection and puts the cursor after the first character. Its rectangle is in
        // viewport coordinates, hence the mapping to the browser, and the extra pixel in x moves
        // the tap onto the second character.
        cursor.setPosition(cursor.selectionStart() + 1);
        const QPoint at = Browser().viewport()->mapTo(&Browser(), Browser().cursorRect(cursor).center());
        ui_testing::Tap(view, CPoint(at.x() + 1, at.y()));
    }

    Host host;
    HtmlViewControl view;
};

TEST_F(HtmlViewTest, LinksOutsideTheFolderShowAsTextAndOnlyFolderLinksAreTold) {
    // The margin of 2000 pixels puts the named anchor far below the view, which is 600 high, so
    // reaching it needs a scroll.
    ASSERT_TRUE(Load(u"<html><body><p>"
                     u"<a href=\"Other.html\">next</a> <a href=\"sub\\Deep.html\">deep</a> "
                     u"<a href=\"Cnfg-Sys-EPC/EFC-Settings.html\">slash</a> "
                     u"<a href=\"http://example.org/\">web</a> <a href=\"javascript:alert(1)\">script</a> "
                     u"<a href=\"..\\..\\secret.html\">up</a> <a href=\"/etc/passwd\">rooted</a> "
                     u"<a href=\"file:///etc/passwd\">file</a> <a href=\"#end\">end</a></p>"
                     u"<script>document.write('injected')</script>"
                     u"<p style=\"margin-top:2000px\"><a name=\"end\">The end</a></p></body></html>"));
    EXPECT_EQ(Links(), (std::vector<std::u16string>{u"Other.html", u"sub\\Deep.html",
                                                    u"Cnfg-Sys-EPC/EFC-Settings.html", u"#end"}));
    const QString text = Browser().toPlainText();
    for (const char* shown : {"web", "script", "up", "rooted", "file"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    // The script is neither run nor shown as text.
    EXPECT_FALSE(text.contains(QStringLiteral("injected")));

    TapWord(QStringLiteral("next"));
    TapWord(QStringLiteral("web"));
    TapWord(QStringLiteral("up"));
    // Three words were tapped but only "next" is still a link; "web" and "up" have become plain
    // text.
    EXPECT_EQ(host.hotspots, (std::vector<std::u16string>{u"Other.html"}));
    // A link within the page scrolls there and tells nobody.
    EXPECT_EQ(Browser().verticalScrollBar()->value(), 0);
    TapWord(QStringLiteral("end"));
    EXPECT_GT(Browser().verticalScrollBar()->value(), 0);
    EXPECT_EQ(host.hotspots.size(), 1u);
    // An unknown anchor has no result to compare; the call just has to return.
    view.SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LPARAM>(u"nowhere"));
}

TEST_F(HtmlViewTest, ImagesAreAskedOfTheHostByNameAndNothingIsReadByTheControl) {
    ASSERT_TRUE(
        Load(u"<p><img src=\"known.bmp\"><img src=\"pics\\missing.bmp\"><img src=\"/etc/hostname\"></p>"));
    EXPECT_EQ(host.images,
              (std::vector<std::u16string>{u"known.bmp", u"pics\\missing.bmp", u"/etc/hostname"}));
    ASSERT_EQ(host.cookies.size(), 3u);
    // Distinct cookies keep the answers to different images apart.
    EXPECT_NE(host.cookies[0], host.cookies[1]);
    // The host's 10 x 6 picture must have ended up in the document under the name the page used.
    const QVariant known =
        Browser().document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("known.bmp")));
    EXPECT_EQ(known.value<QImage>().size(), QSize(10, 6));
    const QVariant file =
        Browser().document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/etc/hostname")));
    EXPECT_TRUE(file.value<QImage>().isNull()) << "the file is never read";
}

TEST_F(HtmlViewTest, PagesOfAnyBytesShowAndTooLargeOnesStayEmptyWithAnError) {
    // The fixed seed gives the same pages on each run, so a failing round can be repeated.
    std::mt19937 random(55);
    for (int round = 0; round < 20; ++round) {
        std::u16string page(static_cast<std::size_t>(random() % 4000), u' ');
        // About a third of the units are markup characters, to form broken tags and entities. The
        // rest lie between 1 and 0xFFFE, unpaired surrogates included; 0 is left out because the
        // page travels as a terminated string and would end there.
        for (char16_t& unit : page)
            unit = static_cast<char16_t>(random() % 3 == 0 ? u"<>/=\"&#;ab"[random() % 10]
                                                           : 1 + random() % 0xFFFE);
        EXPECT_TRUE(Load(page));
    }
    // Deep nesting: blocks and tables to a depth that lays out in good time
    // show as HTML; deeper tables as plain text.
    const auto nested = [](int depth, const std::u16string& level) {
        // The tags are never closed, so "bottom" sits at the innermost level.
        std::u16string page;
        for (int i = 0; i < depth; ++i)
            page += level;
        return page + u"bottom";
    };
    EXPECT_TRUE(Load(nested(3000, u"<div><ul><li><b><blockquote>")));
    EXPECT_EQ(Browser().toPlainText().trimmed(), QStringLiteral("bottom"));
    EXPECT_TRUE(Load(nested(8, u"<table><tr><td>")));
    EXPECT_EQ(Browser().toPlainText().trimmed(), QStringLiteral("bottom"));
    // The capitals check that the depth of tables is found whatever the case of the tag. Shown as
    // plain text, the page begins with its own tags.
    EXPECT_TRUE(Load(nested(3000, u"<TABLE><tr><td>")));
    EXPECT_TRUE(Browser().toPlainText().startsWith(QStringLiteral("<TABLE><tr><td>")));

    EXPECT_TRUE(Load(u"<b>plain & simple</b>", TRUE));
    EXPECT_EQ(Browser().toPlainText(), QStringLiteral("<b>plain & simple</b>"));

    // One character over the limit. The page is refused whole rather than cut, and since Load has
    // emptied the view first, nothing is left showing.
    const std::u16string large(HtmlViewControl::kMaxHtmlText + 1, u'x');
    EXPECT_FALSE(Load(large));
    EXPECT_TRUE(Browser().toPlainText().isEmpty());
    // The next page shows again.
    EXPECT_TRUE(Load(u"<p>after</p>"));
    EXPECT_EQ(Browser().toPlainText(), QStringLiteral("after"));
}

TEST(HtmlLinks, OnlyTargetsWithinTheFolderAreFollowable) {
    // The rule goes by path segments, not by dots alone: "a/../../b.html" enters one folder and
    // climbs two, so it ends above the start, while "...html" is an ordinary name. A tab inside a
    // name is refused too.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"page.html", true},
        {u"sub\\page.html", true},
        {u"a/b.html", true},
        {u"#anchor", true},
        {u"page.html#part", true},
        {u"", false},
        {u"..\\page.html", false},
        {u"a/../../b.html", false},
        {u"\\\\server\\share", false},
        {u"/etc/passwd", false},
        {u"C:\\page.html", false},
        {u"http://host/", false},
        {u"javascript:void(0)", false},
        {u"mailto:x@example.org", false},
        {u"a\tb.html", false},
        {u"..", false},
        {u"...html", true},
    };
    for (const auto& [target, followable] : cases)
        EXPECT_EQ(HtmlViewControl::Followable(target), followable) << CString(target).ToUtf8();
}

} // namespace
