/*
 * Turns the part states of a CStateImage into one picture. SetStateImage picks a file for each
 * part and calls Compose, which loads the pictures, draws them into m_composed through a memory
 * context and asks for a repaint; OnPaint then only copies that bitmap. The Part enum ties the
 * data together, since m_files, the loaded bitmaps and kPlaces are all indexed by it. Create has
 * to come before SetStateImage, because composing needs a window and its client size.
 */
#include "operator_panel/widgets/schematic/state_image_ctrl.h"

#include <memory>

#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/paint_dc.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kUnableToLoadImage = 2179;
constexpr COLORREF kSchematicPage = 0xE6E6E6, kSchematicWhite = 0xFFFFFF, kSchematicError = 0x808080;

// Where each part's picture goes, cropped to this size.
struct Place {
    int x, y, width, height;
};
// One row for each value of CStateImageCtrl::Part, in the order of that enum; Compose looks a
// place up by the part's number.
constexpr Place kPlaces[CStateImageCtrl::kPartCount] = {
    {0, 69, 44, 219},    // intro
    {44, 69, 94, 219},   // syringe
    {94, 69, 142, 219},  // chamber
    {142, 69, 190, 219}, // furnace
    {168, 0, 218, 69},   // EFC
    {45, 0, 168, 69},    // NDIR
    {0, 0, 45, 69},      // TNb
};

// The file of a state from a part's list; the first entry is the default.
template <std::size_t N> const TCHAR* Pick(const std::array<const TCHAR*, N>& files, int state) {
    // Entry 0 also answers for every state outside 1 to N - 1, so an unknown state cannot index
    // past the table. With four files, state 3 gives files[3], while -1, 0 and 4 give files[0].
    return state >= 1 && static_cast<std::size_t>(state) < N ? files[static_cast<std::size_t>(state)]
                                                             : files[0];
}

// A file's position is the state number it stands for, here and in the tables below. Repeated
// names hold their places: dropping the default at position 6 would move the blank picture from
// state 7 to state 6.
const std::array<const TCHAR*, 12> kIntroFiles = {
    _T("si_Intro_Default.bmp"),        _T("si_Intro_Default.bmp"),
    _T("si_Intro_NotPresent.bmp"),     _T("si_Intro_Sample.bmp"),
    _T("si_Intro_Acid.bmp"),           _T("si_Intro_Rinse.bmp"),
    _T("si_Intro_Default.bmp"),        _T("si_Intro_Blank.bmp"),
    _T("si_Intro_AcidSample.bmp"),     _T("si_Intro_AcidPsulfateAcid.bmp"),
    _T("si_Intro_AcidSampleAcid.bmp"), _T("si_Intro_AcidPsulfateSampleAcid.bmp")};
// States 3 and 4 share one dispensing picture, yet both need their own entry.
const std::array<const TCHAR*, 8> kSyringeFiles = {_T("si_Syringe_Default.bmp"),
                                                   _T("si_Syringe_Default.bmp"),
                                                   _T("si_Syringe_Aspirating_FromLeft.bmp"),
                                                   _T("si_Syringe_Dispensing_ToRight.bmp"),
                                                   _T("si_Syringe_Dispensing_ToRight.bmp"),
                                                   _T("si_Syringe_AspiratingDispensing_LeftToRight.bmp"),
                                                   _T("si_Syringe_Aspirated_NoFlow.bmp"),
                                                   _T("si_Syringe_Dispensed_NoFlow.bmp")};
const std::array<const TCHAR*, 14> kChamberFiles = {
    _T("si_Chamber_Default.bmp"),           _T("si_Chamber_Default.bmp"),
    _T("si_Chamber_Full_FlowFromLeft.bmp"), _T("si_Chamber_Empty_NoFlow.bmp"),
    _T("si_Chamber_Full_NoFlow.bmp"),       _T("si_Chamber_Full_NoFlow_React.bmp"),
    _T("si_Chamber_Full_FlowUp.bmp"),       _T("si_Chamber_Empty_FlowUp.bmp"),
    _T("si_Chamber_Full_FlowToLeft.bmp"),   _T("si_Chamber_Half_FlowFromLeftToDown.bmp"),
    _T("si_Chamber_Half_FlowDown.bmp"),     _T("si_Chamber_Empty_FlowDown.bmp"),
    _T("si_Chamber_GreyedOut.bmp"),         _T("si_Chamber_GreyedOut_Flow.bmp")};
const std::array<const TCHAR*, 8> kFurnaceFiles = {
    _T("si_Furnace_Default.bmp"),       _T("si_Furnace_Default.bmp"),
    _T("si_Furnace_Full_NoFlow.bmp"),   _T("si_Furnace_Full_FlowUp.bmp"),
    _T("si_Furnace_Half_FlowDown.bmp"), _T("si_Furnace_Empty_FlowDown.bmp"),
    _T("si_Furnace_NotPresent.bmp"),    _T("si_Furnace_Full_FlowFromLeft.bmp")};
const std::array<const TCHAR*, 4> kEfcFiles = {_T("si_EFC_Default.bmp"), _T("si_EFC_Default.bmp"),
                                               _T("si_EFC_Present.bmp"), _T("si_EFC_NotPresent.bmp")};
const std::array<const TCHAR*, 4> kNdirFiles = {_T("si_NDIR_Default.bmp"), _T("si_NDIR_Default.bmp"),
                                                _T("si_NDIR_Flow.bmp"), _T("si_NDIR_Flow_TNb_Flow.bmp")};
const std::array<const TCHAR*, 5> kTnbFiles = {_T("si_TNb_Default.bmp"), _T("si_TNb_Default.bmp"),
                                               _T("si_TNb_Present.bmp"), _T("si_TNb_Flow.bmp"),
                                               _T("si_TNb_NotPresent.bmp")};

} // namespace

BEGIN_MESSAGE_MAP(CStateImageCtrl, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStateImageCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // Worked out once from the size at creation; Compose later writes the error text inside it.
    m_textRect = TextRectOf(client);
    return TRUE;
}

// Keeps the top left corner and shortens whichever side is too long for 4:3. A client of 400 by
// 400 gives 400 by 300, and one of 400 by 200 gives 266 by 200, the fraction being cut off. The
// early return keeps a zero width out of the division.
CRect CStateImageCtrl::TextRectOf(const CRect& client) {
    CRect text = client;
    if (client.Width() <= 0)
        return text;
    const double aspect = static_cast<double>(client.Height()) / client.Width();
    if (aspect > 0.75)
        text.bottom = text.top + static_cast<int>(0.75 * client.Width());
    else if (aspect < 0.75)
        text.right = text.left + static_cast<int>(1.3333333333333333 * client.Height());
    return text;
}

// The initialisers must follow the order of Part, or a part's picture would be drawn at another
// part's place.
CStateImageCtrl::FileNames CStateImageCtrl::FileNamesOf(const CStateImage& image) {
    return {Pick(kIntroFiles, image.GetImageIntro()),     Pick(kSyringeFiles, image.GetImageSyringe()),
            Pick(kChamberFiles, image.GetImageChamber()), Pick(kFurnaceFiles, image.GetImageFurnace()),
            Pick(kEfcFiles, image.GetImageEFC()),         Pick(kNdirFiles, image.GetImageNDIR()),
            Pick(kTnbFiles, image.GetImageTNb())};
}

void CStateImageCtrl::SetStateImage(CStateImage image) {
    // Only the counter is compared, so a record with other states but the same counter changes
    // nothing.
    if (image.GetImageChangeCtr() == m_image.GetImageChangeCtr())
        return;
    m_image = image;
    m_files = FileNamesOf(m_image);
    Compose();
}

void CStateImageCtrl::Compose() {
    if (GetSafeHwnd() == nullptr)
        return;
    std::array<std::unique_ptr<CBitmap>, kPartCount> parts;
    CString failed;
    // Loading stops at the first failure. That one path is reported, and none of the parts is
    // drawn.
    for (std::size_t part = 0; part < parts.size() && failed.IsEmpty(); ++part) {
        // A part without a file name keeps a null pointer, which the drawing loop skips.
        if (m_files[part].IsEmpty())
            continue;
        const CString path = CString(kFolder) + m_files[part];
        parts[part] = std::make_unique<CBitmap>();
        if (!parts[part]->Attach(SHLoadDIBitmap(path)))
            failed = path;
    }
    CRect client;
    GetClientRect(&client);
    // Composed off the window: drawing through the window's own context
    // would show its client image as it stands instead of the next paint.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    // The wrapper holds one bitmap, so the old one is freed before the next is created. It can be
    // freed because both Compose and OnPaint select it out of their contexts when they finish.
    m_composed.DeleteObject();
    m_composed.CreateCompatibleBitmap(&memory, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&m_composed);
    memory.FillSolidRect(&client, kSchematicPage);
    memory.FillSolidRect(0, 0, 200, 180, kSchematicWhite);
    if (failed.IsEmpty()) {
        CDC source;
        source.CreateCompatibleDC(&memory);
        // Parts are drawn in the order of the enum, so where two places overlap the later part
        // stays on top.
        for (std::size_t part = 0; part < parts.size(); ++part) {
            if (parts[part] == nullptr)
                continue;
            CBitmap* previous = source.SelectObject(parts[part].get());
            const Place& place = kPlaces[part];
            memory.BitBlt(place.x, place.y, place.width, place.height, &source, 0, 0, SRCCOPY);
            // The part's bitmap is selected out again before its owner in parts deletes it at the
            // end of the function, as GDI does not delete a bitmap that is still selected.
            source.SelectObject(previous);
        }
    } else {
        memory.FillSolidRect(&m_textRect, kSchematicError);
        memory.SetBkMode(TRANSPARENT);
        CString text;
        // The loaded text is the format string and receives the failed path as its argument.
        text.Format(TOCGenUtil::LoadStringW(kUnableToLoadImage).GetString(), failed.GetString());
        CRect textRect = m_textRect;
        memory.DrawText(text, &textRect, DT_WORDBREAK);
    }
    // A bitmap can be selected into only one context at a time, so it is released here for OnPaint
    // to select.
    memory.SelectObject(old);
    Invalidate(TRUE);
}

BOOL CStateImageCtrl::OnEraseBkgnd(CDC*) {
    // Reports the background as erased, because OnPaint copies a bitmap of the client's size over
    // it; erasing first would only flicker.
    return TRUE;
}

void CStateImageCtrl::OnPaint() {
    // Constructed before the check below, since it is what validates the update region. Without it
    // Windows would keep sending WM_PAINT while there is no picture.
    CPaintDC dc(this);
    if (m_composed.GetSafeHandle() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_composed);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}
