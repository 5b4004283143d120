// The number exchanges of a dialog: what each member type takes from its
// field, and what a text it cannot take tells the operator, with the field
// focused and its text selected for typing anew.
#include "platform/ui/dialog.h"
#include "ui_test_support.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace {


// Each case writes a text into one field of a live page, binds a fresh variable of the wanted type
// to that field, runs the save and then compares the return value, the variable and the log of
// message boxes. SetUp builds the host and the page and arranges the answer to any box beforehand,
// since a refusal opens one in the middle of UpdateData. The last test reuses a refused case to
// look at the focus and selection it leaves behind.
constexpr int kField = 1100;

constexpr const char16_t* kIntText = u"Please enter an integer.";
constexpr const char16_t* kUnsignedText = u"Please enter a positive integer.";
constexpr const char16_t* kByteText = u"Please enter an integer between 0 and 255.";
constexpr const char16_t* kRealText = u"Please enter a number.";

template <class T> struct Case {
    const char16_t* text;
    // Not compared when refusal is set, so the 0 in refused cases is only a filler.
    T value;                 // what the member gets when the text is taken
    const char16_t* refusal; // the box's text when it is not, else null
};

class ExchangePage : public CDialog {
public:
    // Starts as a function that does nothing, because calling an empty std::function throws and an
    // exchange may run before a test has installed its own.
    std::function<void(CDataExchange*)> exchange = [](CDataExchange*) {};

protected:
    void DoDataExchange(CDataExchange* dx) override { exchange(dx); }
};

class ExchangeTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ui_testing::AnswerMessageBoxes(IDOK);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(page.Create(101, &host));
        page.ShowWindow(SW_SHOW);
    }

    template <class T> void ExpectSaves(std::initializer_list<Case<T>> cases) {
        for (const Case<T>& c : cases) {
            const std::string shown = CString(c.text).ToUtf8();
            // Emptied for each case, so that the count of one box below belongs to this text
            // alone.
            platform::ui::ClearMessageBoxLog();
            page.SetDlgItemText(kField, c.text);
            T value{};
            // The lambda refers to a local of this pass, so it is good only until the pass ends;
            // each pass installs its own before UpdateData.
            page.exchange = [&value](CDataExchange* dx) { DDX_Text(dx, kField, value); };
            const BOOL saved = page.UpdateData(TRUE);
            const auto boxes = platform::ui::MessageBoxLog();
            if (c.refusal == nullptr) {
                EXPECT_TRUE(saved) << shown;
                EXPECT_TRUE(boxes.empty()) << shown;
                EXPECT_EQ(value, c.value) << shown;
            } else {
                EXPECT_FALSE(saved) << shown;
                // Guards boxes[0] below; a failure leaves this helper and skips the remaining
                // cases, but the calling test goes on.
                ASSERT_EQ(boxes.size(), 1u) << shown;
                EXPECT_EQ(boxes[0].text, CString(c.refusal)) << shown;
                EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION) << shown;
            }
        }
    }

    CWnd host;
    ExchangePage page;
};

TEST_F(ExchangeTest, IntegersTakeWholeNumbersWithinTheirType) {
    // Spaces around the number are accepted. The lowest int is taken, while 2147483648, one above
    // the highest, is refused rather than wrapped.
    ExpectSaves<int>({{u" 42 ", 42, nullptr},
                      {u"-2147483648", INT32_MIN, nullptr},
                      {u"2147483648", 0, kIntText},
                      {u"4x", 0, kIntText},
                      {u"", 0, kIntText},
                      {u"-", 0, kIntText}});
    ExpectSaves<UINT>({{u"4294967295", 4294967295u, nullptr}, {u"-1", 0, kUnsignedText}});
    ExpectSaves<short>({{u"-32768", -32768, nullptr}, {u"32768", 0, kIntText}});
    // 256 is the first value that no longer fits, and a BYTE has a refusal text of its own that
    // names the range.
    ExpectSaves<BYTE>({{u"255", 255, nullptr}, {u"256", 0, kByteText}});
}

TEST_F(ExchangeTest, RealsTakeDecimalAndExponentForms) {
    // These values are exact in binary, so comparing them with EXPECT_EQ is sound.
    ExpectSaves<double>({{u"1.5e3", 1500.0, nullptr},
                         {u" -0.25 ", -0.25, nullptr},
                         {u"1.5x", 0, kRealText},
                         {u"", 0, kRealText}});
    ExpectSaves<float>({{u"2.75", 2.75f, nullptr}, {u"two", 0, kRealText}});
}

TEST_F(ExchangeTest, ARefusedFieldHasTheFocusWithItsTextSelected) {
    CEdit* field = dynamic_cast<CEdit*>(page.GetDlgItem(kField));
    ASSERT_NE(field, nullptr);
    // The text has four characters, so a full selection runs from 0 to 4 below.
    ExpectSaves<int>({{u"12ab", 0, kIntText}});
    // The focus moves once the window system has activated the page's window.
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return CWnd::GetFocus() == field; }));
    int start = -1;
    int end = -1;
    field->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
}

} // namespace
