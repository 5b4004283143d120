// The operations of the status record that follow a rule beyond storing one
// field: messages with their types, the strict per-machine slots, the change
// stamps and the narrowed solids-module values.
#include "shared_types/status/status_struct.h"

#include "shared_types/util/toc_gen_util.h"

int CTOCStatusStruct::SetStatusMsg(CString text, MessageType type) {
    CSingleLock lock(&m_lock, TRUE);
    // Text and type change under one lock, so an archive image cannot pair the new text with the
    // old type.
    m_f.statusMsg = text;
    m_f.statusMsgType = type;
    return 0;
}

int CTOCStatusStruct::SetStateMsg(CString text, MessageType type, StateMachineID id) {
    CSingleLock lock(&m_lock, TRUE);
    // AnySlot sends id 0 to the second slot, so a message without a machine would replace that of
    // machine 2.
    m_f.stateMsg[AnySlot(id)] = text;
    m_f.stateMsgType[AnySlot(id)] = type;
    return 0;
}

int CTOCStatusStruct::SetGUIStatusScreenButton1(GUIStatusScreenButton button) {
    // The return value is the button's number, for example 3 for GUI_BUTTON_TC, not the 0 that Put
    // gives.
    Put(m_f.guiStatusScreenButton1, button);
    return button;
}

int CTOCStatusStruct::SetGUIStatusScreenButton2(GUIStatusScreenButton button) {
    Put(m_f.guiStatusScreenButton2, button);
    return button;
}

void CTOCStatusStruct::IncreaseSelfTestCounter() {
    CSingleLock lock(&m_lock, TRUE);
    // The read and the write-back share one lock, so two callers at once count twice. A new record
    // holds 255, and its first increase gives 0.
    ++m_f.selfTestCounter;
}

WORD CTOCStatusStruct::GetSolidsModuleStatusMAsk() const {
    return Get(m_solidsModuleInfo.wStatusMask);
}

void CTOCStatusStruct::SetSolidsModuleStatusMask(WORD mask) {
    Put(m_solidsModuleInfo.wStatusMask, mask);
}

WORD CTOCStatusStruct::GetSolidsModuleErrorMask() const {
    return Get(m_solidsModuleInfo.wErrorMask);
}

void CTOCStatusStruct::SetSolidsModuleErrorMask(WORD mask) {
    Put(m_solidsModuleInfo.wErrorMask, mask);
}

int CTOCStatusStruct::GetSolidsModuleTCTemp() const {
    return Get(m_solidsModuleInfo.wTCTemp);
}

void CTOCStatusStruct::SetSolidsModuleTCTemp(int temp) {
    // The cast keeps the low 16 bits: -5 is stored as 65531 and read back as 65531, and 70000
    // becomes 4464.
    Put(m_solidsModuleInfo.wTCTemp, static_cast<WORD>(temp));
}

int CTOCStatusStruct::GetSolidsModuleAuxTemp() const {
    return Get(m_solidsModuleInfo.wAuxTemp);
}

void CTOCStatusStruct::SetSolidsModuleAuxTemp(int temp) {
    Put(m_solidsModuleInfo.wAuxTemp, static_cast<WORD>(temp));
}

int CTOCStatusStruct::Renew(int& stamp) {
    // The stamp is made before Put takes the lock. The result is Put's 0; callers read the new
    // stamp through the getter.
    return Put(stamp, TOCGenUtil::GetShortDTS());
}

int CTOCStatusStruct::UpdateSysErrChangeCtr(int cleared) {
    Put(m_f.sysErrChangeCtr, cleared != 0 ? 0 : TOCGenUtil::GetShortDTS());
    return cleared;
}

int CTOCStatusStruct::GetChamberUsedBySM(StateMachineID id) const {
    const int slot = StrictSlot(id);
    // A slot of -1 must not reach the array, so the test comes before the index.
    return slot < 0 ? 0 : Get(m_f.chamberUsedBySM[slot]);
}

void CTOCStatusStruct::SetChamberUsedBySM(int chamber, StateMachineID id) {
    const int slot = StrictSlot(id);
    if (slot >= 0) {
        Put(m_f.chamberUsedBySM[slot], chamber);
    }
}

int CTOCStatusStruct::SetDtldStateMsg(CString text, StateMachineID id) {
    const int slot = StrictSlot(id);
    return slot < 0 ? -1 : Put(m_f.dtldStateMsg[slot], text);
}

CString CTOCStatusStruct::GetDtldStateMessage(StateMachineID id) const {
    const int slot = StrictSlot(id);
    return slot < 0 ? CString() : Get(m_f.dtldStateMsg[slot]);
}

int CTOCStatusStruct::SetStateType(StateType type, StateMachineID id) {
    const int slot = StrictSlot(id);
    if (slot >= 0) {
        Put(m_f.stateType[slot], type);
    }
    return 0;
}

StateType CTOCStatusStruct::GetStateType(StateMachineID id) const {
    return id == SM_NONE ? StateType{} : Get(m_f.stateType[AnySlot(id)]);
}

void CTOCStatusStruct::SetStateImageForStateMacine(StateMachineID id, CStateImage& image) {
    const int slot = StrictSlot(id);
    if (slot >= 0) {
        // The picture is stored with its own counter, so storing an unchanged copy gives the panel
        // no reason to redraw.
        Put(m_f.stateImage[slot], image);
    }
}

CStateImage CTOCStatusStruct::GetStateImageForStateMacine(StateMachineID id) const {
    const int slot = StrictSlot(id);
    // The default picture is built on each such call and so has its own new counter.
    return slot < 0 ? CStateImage() : Get(m_f.stateImage[slot]);
}
