/*
 * Holds the seven picture states of one state machine and stamps each real change. The setters all
 * pass through Change, which filters out 0 and repeated values. Initialize, which the default
 * constructor calls, and Change both take a new counter from UpdateImageChangeCtr. Assignment and
 * Serialize instead carry the counter over with the states. The object has no lock of its own.
 */
#include "shared_types/status/state_image.h"

#include "shared_types/archive/archive_field.h"
#include "shared_types/util/toc_gen_util.h"

IMPLEMENT_SERIAL(CStateImage, CObject, 1)

CStateImage::CStateImage() {
    Initialize();
}

CStateImage::CStateImage(const CStateImage& other) : CObject(other) {
    *this = other;
}

CStateImage& CStateImage::operator=(const CStateImage& other) {
    m_eIntro = other.m_eIntro;
    m_eSyringe = other.m_eSyringe;
    m_eChamber = other.m_eChamber;
    m_eFurnace = other.m_eFurnace;
    m_eEFC = other.m_eEFC;
    m_eNDIR = other.m_eNDIR;
    m_eTNb = other.m_eTNb;
    // The counter is copied, not renewed, so a copy counts as the same picture and causes no
    // redraw.
    m_dwChangeCtr = other.m_dwChangeCtr;
    return *this;
}

CStateImage::~CStateImage() = default;

void CStateImage::Initialize() {
    m_eIntro = INTRO_DEFAULT;
    m_eSyringe = SYRINGE_DEFAULT;
    m_eChamber = CHAMBER_DEFAULT;
    m_eFurnace = FURNACE_DEFAULT;
    m_eEFC = EFC_DEFAULT;
    m_eNDIR = NDIR_DEFAULT;
    m_eTNb = TNB_DEFAULT;
    UpdateImageChangeCtr();
}

// With a chamber state of 2, a value of 0 or 2 leaves state and counter alone, while 4 is stored
// and stamped. A value outside the list, such as 99, is stored too; the getter then returns 1.
template <class E> void CStateImage::Change(E& state, E value) {
    if (value != 0 && value != state) {
        state = value;
        UpdateImageChangeCtr();
    }
}

void CStateImage::SetImageIntro(StateImageIntro intro) {
    Change(m_eIntro, intro);
}
void CStateImage::SetImageSyringe(StateImageSyringe syringe) {
    Change(m_eSyringe, syringe);
}
void CStateImage::SetImageChamber(StateImageChamber chamber) {
    Change(m_eChamber, chamber);
}
void CStateImage::SetImageFurnace(StateImageFurnace furnace) {
    Change(m_eFurnace, furnace);
}
void CStateImage::SetImageEFC(StateImageEFC efc) {
    Change(m_eEFC, efc);
}
void CStateImage::SetImageNDIR(StateImageNDIR ndir) {
    Change(m_eNDIR, ndir);
}
void CStateImage::SetImageTNb(StateImageTNb tnb) {
    Change(m_eTNb, tnb);
}

void CStateImage::SetImageComponents(StateImageIntro intro, StateImageSyringe syringe,
                                     StateImageChamber chamber, StateImageFurnace furnace, StateImageEFC efc,
                                     StateImageNDIR ndir, StateImageTNb tnb) {
    // Seven zeros leave the counter as it was.
    SetImageIntro(intro);
    SetImageSyringe(syringe);
    SetImageChamber(chamber);
    SetImageFurnace(furnace);
    SetImageEFC(efc);
    SetImageNDIR(ndir);
    SetImageTNb(tnb);
}

void CStateImage::UpdateImageChangeCtr() {
    m_dwChangeCtr = static_cast<DWORD>(TOCGenUtil::GetShortDTS());
}

void CStateImage::Serialize(CArchive& ar) {
    record_archive::Fields(ar, m_eIntro, m_eSyringe, m_eChamber, m_eFurnace, m_eEFC, m_eNDIR, m_eTNb,
                           m_dwChangeCtr);
}
