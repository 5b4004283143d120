// Drives the grid control, created by class id in a window as the panel
// creates it, with arbitrary dispatch calls (ids, call kinds, argument
// counts, types and values) mixed with mouse and key input through the
// window layer. Nothing may crash, hang or touch memory it does not own.
#include "fuzz/fuzz_gui.h"
#include "platform/com/creation.h"
#include "platform/com/dispatch.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/control_site.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// The font configuration library keeps its caches for the life of the
// process, and the message bus library its connection: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name and drops a leak whose stack matches one of
    // the newline-separated patterns, so a further library needs a "leak:" entry of its own.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

constexpr CLSID kGrid = {0xE9FF3815, 0x4BFB, 0x4FEB, {0xA8, 0x5E, 0xE0, 0xBB, 0xBE, 0x42, 0x9D, 0x77}};

// Past the end of the input Byte gives 0 and does not advance, so the decoding below needs no
// length checks: a call or event that is cut short is completed with zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::int16_t Short() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// host stays open across inputs, holder takes a new control for each one, and places backs the
// by-reference arguments. Nothing here resets places between inputs.
struct Session {
    std::unique_ptr<platform::testing::ScopedTempRoot> root;
    CWnd host;
    CWnd holder;
    SHORT places[4] = {};
};

Session& Setup() {
    // Built on the first input and reached through a static pointer, so it is never destroyed and
    // no window destructor runs during process exit.
    static Session* session = [] {
        // Boxes (memory failures, image files) answer at once.
        fuzz_gui::StartOffscreen();
        auto* made = new Session;
        made->root = std::make_unique<platform::testing::ScopedTempRoot>("grid-fuzz", true);
        if (platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so") != S_OK)
            std::abort();
        made->host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
        return made;
    }();
    return *session;
}

// Only the strings are owned: each goes into the strings list for Call to free. The by-reference
// pointer aims into the session and the object pointer is borrowed without AddRef, so clearing a
// returned value with VariantClear would release a reference that was never taken.
VARIANT Argument(Reader& in, Session& session, std::vector<BSTR>& strings) {
    VARIANT value;
    VariantInit(&value);
    switch (in.Byte() % 9) {
    case 0:
        value.vt = VT_I2;
        // Keeps the value within -39 to 39, so that small indexes come up often: 1003 gives 3 and
        // -45 gives -5. The default case covers the full 16-bit range.
        value.iVal = static_cast<SHORT>(in.Short() % 40);
        break;
    case 1:
        value.vt = VT_I4;
        value.lVal = in.Short();
        break;
    case 2:
        value.vt = VT_R8;
        value.dblVal = in.Short() / 7.0;
        break;
    case 3:
        value.vt = VT_BOOL;
        value.boolVal = in.Byte() % 2 != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case 4: {
        const std::uint8_t length = in.Byte() % 24;
        std::u16string text;
        for (std::uint8_t i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(in.Byte()));
        value.vt = VT_BSTR;
        // The length is passed explicitly, so zero characters inside the text survive, and a
        // length of 0 gives an allocated empty string rather than a null one.
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        strings.push_back(value.bstrVal);
        break;
    }
    case 5:
        value.vt = VT_I2 | VT_BYREF;
        // The second byte is read only when the first is not a multiple of 4; otherwise the callee
        // gets a by-reference argument with no target.
        value.piVal = in.Byte() % 4 == 0 ? nullptr : &session.places[in.Byte() % 4];
        break;
    case 6:
        value.vt = VT_DATE;
        value.date = in.Short();
        break;
    case 7:
        // An object (the control itself, no font) or none, for the stock font.
        value.vt = VT_DISPATCH;
        value.pdispVal = in.Byte() % 2 == 0 ? nullptr : session.holder.GetControlDispatch();
        break;
    default:
        value.vt = VT_I2;
        value.iVal = in.Short();
        break;
    }
    return value;
}

void Call(Reader& in, Session& session, IDispatch& grid) {
    // Stock ids and the table's, with strays; the about box waits for the
    // user and is left out.
    const std::uint8_t pick = in.Byte();
    // Picks below 200 wrap onto 0 to 81, so 83 gives 1. Picks 0, 82 and 164 give 0 and are
    // replaced by a 16-bit stray id. From 200 up, 201 gives the caption and 200 the font.
    DISPID id = pick < 200 ? pick % 82 : (pick % 3 == 0 ? DISPID_CAPTION : DISPID_FONT);
    if (id == 0)
        id = in.Short();
    const WORD kinds[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                          DISPATCH_METHOD | DISPATCH_PROPERTYGET};
    const WORD kind = kinds[in.Byte() % 4];
    const UINT count = in.Byte() % 7;
    std::vector<VARIANT> args;
    std::vector<BSTR> strings;
    for (UINT i = 0; i < count; ++i)
        args.push_back(Argument(in, session, strings));
    DISPID named = DISPID_PROPERTYPUT;
    // Automation expects the named argument first, so on a property put args[0] is the new value
    // and the rest are indexes. With no arguments the named count must drop to 0, or the callee
    // would read a value that is not there.
    DISPPARAMS params{args.empty() ? nullptr : args.data(), kind == DISPATCH_PROPERTYPUT ? &named : nullptr,
                      count, kind == DISPATCH_PROPERTYPUT && count > 0 ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    UINT bad = 0;
    // The return code is ignored because refusing an arbitrary call is a correct answer. The
    // arguments stay the caller's, so the strings are freed only after Invoke returns.
    grid.Invoke(id, IID_NULL, 0, kind, &params, &result, nullptr, &bad);
    VariantClear(&result);
    for (BSTR text : strings)
        SysFreeString(text);
}

void Inject(Reader& in, CWnd& window) {
    QWidget* widget = window.Widget();
    // Each coordinate runs from -20 to 490 in steps of 2, while the control is 320 by 240, so
    // events also land beyond every edge.
    const QPointF at(in.Byte() * 2 - 20, in.Byte() * 2 - 20);
    const Qt::KeyboardModifiers modifiers = (in.Byte() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier) |
                                            (in.Byte() % 5 == 0 ? Qt::ControlModifier : Qt::NoModifier);
    static const int keys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down, Qt::Key_Tab,
                               Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,  Qt::Key_Delete,
                               Qt::Key_Return, Qt::Key_Escape,   Qt::Key_A};
    std::unique_ptr<QEvent> event;
    switch (in.Byte() % 5) {
    case 0:
        event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                              Qt::LeftButton, modifiers);
        break;
    case 1:
        event = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                              Qt::NoButton, modifiers);
        break;
    case 2:
        // The move names no button of its own but reports the left one as held, so it reads as a
        // drag even when no press came before it.
        event =
            std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, modifiers);
        break;
    case 3:
        event = std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton,
                                              Qt::LeftButton, modifiers);
        break;
    default: {
        const int key = keys[in.Byte() % (sizeof keys / sizeof keys[0])];
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers,
                                            key == Qt::Key_A ? QStringLiteral("a") : QString());
        break;
    }
    }
    // Keys go to whatever has the focus: an in-place editor as well.
    QWidget* target = event->type() == QEvent::KeyPress && QApplication::focusWidget() != nullptr
                          ? QApplication::focusWidget()
                          : widget;
    // sendEvent delivers before it returns and does not take ownership, so the event can be freed
    // at the end of this function.
    QApplication::sendEvent(target, event.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session& session = Setup();
    if (!session.holder.CreateControl(kGrid, u"GRID_SAMPLE", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 240),
                                      &session.host, 0xE900))
        std::abort();
    IDispatch* grid = session.holder.GetControlDispatch();
    Reader in(data, size);
    // The cap bounds the time one input can take. A first byte divisible by 3 injects an event,
    // the others make a call: 3 injects, 4 calls.
    for (int step = 0; step < 64 && in.More(); ++step) {
        if (in.Byte() % 3 == 0)
            Inject(in, *session.holder.GetControlWindow());
        else
            Call(in, session, *grid);
    }
    // Ends the control before the next input creates another in the same holder; the grid pointer
    // must not be used after this.
    platform::ui::detail::ReleaseControlSite(&session.holder);
    return 0;
}
