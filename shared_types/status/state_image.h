#pragma once

// The seven picture states from which the panel composes the instrument
// schematic of a state machine. The panel redraws only when the change
// counter differs from the one it holds, so every change of a state renews
// the counter.
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

class CStateImage : public CObject {
    DECLARE_SERIAL(CStateImage)
public:
    // 0 in a setter means "unchanged"; values outside a list are drawn as the default.
    enum StateImageIntro : INT {
        INTRO_UNCHANGED = 0,
        INTRO_DEFAULT = 1,
        INTRO_NOT_PRESENT = 2,
        INTRO_SAMPLE = 3,
        INTRO_ACID = 4,
        INTRO_RINSE = 5,
        INTRO_DRAWN_AS_DEFAULT = 6,
        INTRO_BLANK = 7,
        INTRO_ACID_SAMPLE = 8,
        INTRO_ACID_PERSULFATE_ACID = 9,
        INTRO_ACID_SAMPLE_ACID = 10,
        INTRO_ACID_PERSULFATE_SAMPLE_ACID = 11
    };
    enum StateImageSyringe : INT {
        SYRINGE_UNCHANGED = 0,
        SYRINGE_DEFAULT = 1,
        SYRINGE_ASPIRATE_LEFT = 2,
        SYRINGE_DISPENSE_RIGHT = 3,
        SYRINGE_DISPENSE_RIGHT_2 = 4,
        SYRINGE_ASPIRATE_LEFT_DISPENSE_RIGHT = 5,
        SYRINGE_ASPIRATED_NO_FLOW = 6,
        SYRINGE_DISPENSED_NO_FLOW = 7
    };
    enum StateImageChamber : INT {
        CHAMBER_UNCHANGED = 0,
        CHAMBER_DEFAULT = 1,
        CHAMBER_FULL_FLOW_FROM_LEFT = 2,
        CHAMBER_EMPTY_NO_FLOW = 3,
        CHAMBER_FULL_NO_FLOW = 4,
        CHAMBER_FULL_NO_FLOW_REACTING = 5,
        CHAMBER_FULL_FLOW_UP = 6,
        CHAMBER_EMPTY_FLOW_UP = 7,
        CHAMBER_FULL_FLOW_TO_LEFT = 8,
        CHAMBER_HALF_FLOW_FROM_LEFT_DOWN = 9,
        CHAMBER_HALF_FLOW_DOWN = 10,
        CHAMBER_EMPTY_FLOW_DOWN = 11,
        CHAMBER_GREYED = 12,
        CHAMBER_GREYED_FLOW = 13
    };
    enum StateImageFurnace : INT {
        FURNACE_UNCHANGED = 0,
        FURNACE_DEFAULT = 1,
        FURNACE_FULL_NO_FLOW = 2,
        FURNACE_FULL_FLOW_UP = 3,
        FURNACE_HALF_FLOW_DOWN = 4,
        FURNACE_EMPTY_FLOW_DOWN = 5,
        FURNACE_NOT_PRESENT = 6,
        FURNACE_FULL_FLOW_FROM_LEFT = 7
    };
    enum StateImageEFC : INT { EFC_UNCHANGED = 0, EFC_DEFAULT = 1, EFC_PRESENT = 2, EFC_NOT_PRESENT = 3 };
    enum StateImageNDIR : INT {
        NDIR_UNCHANGED = 0,
        NDIR_DEFAULT = 1,
        NDIR_FLOW = 2,
        NDIR_FLOW_NDIR_AND_TNB = 3
    };
    enum StateImageTNb : INT {
        TNB_UNCHANGED = 0,
        TNB_DEFAULT = 1,
        TNB_PRESENT = 2,
        TNB_FLOW = 3,
        TNB_NOT_PRESENT = 4
    };

    CStateImage();
    CStateImage(const CStateImage& other);
    CStateImage& operator=(const CStateImage& other);
    ~CStateImage() override;

    // Every state back to 1, with a new change counter.
    void Initialize();

    void SetImageIntro(StateImageIntro intro);
    void SetImageSyringe(StateImageSyringe syringe);
    void SetImageChamber(StateImageChamber chamber);
    void SetImageFurnace(StateImageFurnace furnace);
    void SetImageEFC(StateImageEFC efc);
    void SetImageNDIR(StateImageNDIR ndir);
    void SetImageTNb(StateImageTNb tnb);
    void SetImageComponents(StateImageIntro intro, StateImageSyringe syringe, StateImageChamber chamber,
                            StateImageFurnace furnace, StateImageEFC efc, StateImageNDIR ndir,
                            StateImageTNb tnb);

    // A state outside its list (a damaged or foreign image) reads as the
    // default picture, which is how it is drawn, so a drawer may index its
    // pictures by what these return.
    StateImageIntro GetImageIntro() const { return Listed(m_eIntro, INTRO_ACID_PERSULFATE_SAMPLE_ACID); }
    StateImageSyringe GetImageSyringe() const { return Listed(m_eSyringe, SYRINGE_DISPENSED_NO_FLOW); }
    StateImageChamber GetImageChamber() const { return Listed(m_eChamber, CHAMBER_GREYED_FLOW); }
    StateImageFurnace GetImageFurnace() const { return Listed(m_eFurnace, FURNACE_FULL_FLOW_FROM_LEFT); }
    StateImageEFC GetImageEFC() const { return Listed(m_eEFC, EFC_NOT_PRESENT); }
    StateImageNDIR GetImageNDIR() const { return Listed(m_eNDIR, NDIR_FLOW_NDIR_AND_TNB); }
    StateImageTNb GetImageTNb() const { return Listed(m_eTNb, TNB_NOT_PRESENT); }
    DWORD GetImageChangeCtr() const { return m_dwChangeCtr; }

    // Seven 32-bit states, then the change counter; loading keeps the sender's counter.
    void Serialize(CArchive& ar) override;

private:
    // Every list runs from 1 (the default) to its last value.
    template <class E> static E Listed(E state, E last) { return state >= 1 && state <= last ? state : E{1}; }
    template <class E> void Change(E& state, E value);
    void UpdateImageChangeCtr();

    StateImageIntro m_eIntro;
    StateImageSyringe m_eSyringe;
    StateImageChamber m_eChamber;
    StateImageFurnace m_eFurnace;
    StateImageEFC m_eEFC;
    StateImageNDIR m_eNDIR;
    StateImageTNb m_eTNb;
    DWORD m_dwChangeCtr;
};
