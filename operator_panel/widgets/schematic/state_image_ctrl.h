#pragma once

// The schematic of the analyser's flow path for one state machine: seven part
// pictures from the flash store, chosen by the states the instrument reports
// and composed into one bitmap, which painting copies. A picture that cannot
// be loaded gives a grey panel naming the file instead of the schematic.
#include <array>

#include "platform/core/cstring.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"
#include "shared_types/status/state_image.h"

class CStateImageCtrl : public CWnd {
public:
    // The parts in the order they are loaded.
    enum Part { kIntro, kSyringe, kChamber, kFurnace, kEFC, kNDIR, kTNb, kPartCount };
    using FileNames = std::array<CString, kPartCount>;

    // The folder of the part pictures on the flash store.
    static constexpr const TCHAR* kFolder = _T("\\NAND_Flash\\qxctoc\\StateImages\\");

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Composes the picture anew when the record's change counter differs
    // from the one shown.
    void SetStateImage(CStateImage image);

    // The file of each part for the record's states.
    static FileNames FileNamesOf(const CStateImage& image);
    // The client rectangle reduced to 4:3, where an error is written.
    static CRect TextRectOf(const CRect& client);
    const CRect& GetTextRect() const { return m_textRect; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Compose();

    CStateImage m_image;
    FileNames m_files;
    CBitmap m_composed;
    CRect m_textRect;
};
