/*
 * Sends the main board's command codes and reads back the revisions of the boards and modules.
 * Most work follows one pattern: data registers are filled first, then a code goes to the command
 * register, with pauses between the steps, so several of these methods block for seconds. The
 * EPC/EFC revision decides which reset and clear commands are used. The speaker and the error LED
 * instead change bits of the control register, whose other bits have to survive. Methods that send
 * several steps stop at a failure, except where independent settings are sent and their errors
 * collected.
 */
#include "analyzer_engine/bus/firmware_text.h"
#include "analyzer_engine/bus/hardware_board.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"

using namespace main_board;

namespace {

// Compared as numbers: a revision equal to 'I' is above kRevisionH but not above kRevisionI, so
// ResetEPCDefaults then starts with 90 while ClearEPCEFCError still sends its command.
constexpr WORD kRevisionH = 'H';
constexpr WORD kRevisionI = 'I';

// Passes on the result of WriteBoard, 0, -1 or -100; the callers here treat any other value than 0
// as one failure.
int Command(WORD code, CString& busText) {
    return WriteBoard(CHardware::kEpcEfcCommandRegister, code, busText);
}

// Indexed by the speaker state, so the order must follow SPEAKER_STATE and each new state needs a
// line here.
const char* const kSpeakerLines[] = {
    "SPEAKER_OFF",
    "SPEAKER_BLEEP_5SEC",
    "SPEAKER_BLEEP_BLEEP_5SEC",
    "SPEAKER_BLEEP_BLEEP_BLEEP_BLEEP_5SEC",
    "SPEAKER_BRITISH_SIREN",
    "SPEAKER_BEEP_1SEC",
    "SPEAKER_PHASER",
    "SPEAKER_CONTINUOUS_ON",
};

// Three bits starting at bit 7 counted from 0: 7 << 7 is 0x380.
constexpr WORD kSpeakerField = 0x380;

} // namespace

int CHardware::SetEPCEFCValueType(int epcType, int efcType, CString& text) {
    CString failures;
    // Sends at most one command per controller and collects bus errors rather than stopping, so a
    // failure of the EPC command does not keep the EFC command from going out. With epcType -1 and
    // efcType 0, only 34 is sent.
    auto send = [&](int type, WORD adc, WORD value) {
        if (type != 0 && type != 1) {
            return;
        }
        CString busText;
        if (Command(type == 1 ? adc : value, busText) != 0) {
            failures += busText;
        }
    };
    send(epcType, 48, 50);
    send(efcType, 32, 34);
    if (failures.IsEmpty()) {
        return 0;
    }
    text += Text(2128) + failures;
    return -1;
}

// Works in two commands: the first (80, or 90 for revisions above H) loads the defaults and 81
// stores them. When the load fails, 81 is not sent, so values that were never loaded are not
// stored.
int CHardware::ResetEPCDefaults(CString& text) {
    Trace(_T("[CHardware::ResetEPCDefaults] Resetting EFC to default ...\n"));
    WORD first = 80;
    if (CTOCHardwareResource::GetEPCEFCRevision() > kRevisionH) {
        Trace(_T("[CHardware::ResetEPCDefaults] EPC/EFC Version is later than Rev H ...\n"));
        Trace(
            _T("[CHardware::ResetEPCDefaults] Read the default for EPC from memory [:0506009D005acc]...\n"));
        first = 90;
    } else {
        Trace(_T("[CHardware::ResetEPCDefaults] EPC/EFC Version is Rev H or earlier ...\n"));
        Trace(_T("[CHardware::ResetEPCDefaults] Read the defaults for EPC and EFC from memory ")
              _T("[:0506009D0050cc]...\n"));
    }
    CString busText;
    if (Command(first, busText) != 0) {
        text += busText;
        return -1;
    }
    Trace(
        _T("[CHardware::ResetEPCDefaults] Write the default for EPC & EFC to memory [:0506009D0051cc]...\n"));
    if (Command(81, busText) != 0) {
        text += busText;
        return -1;
    }
    Trace(_T("[CHardware::ResetEPCDefaults] After calling the write command, pause for 1 second to ensure ")
          _T("that the ")
          _T("command is completed ...\n"));
    Pause(1000);
    Trace(_T("[CHardware::ResetEPCDefaults] Done ...\n"));
    return 0;
}

int CHardware::ResetEFCDefaults(int carrierGasMode, CString& text) {
    Trace(_T("[CHardware::ResetEFCDefaults] Resetting EFC to default ...\n"));
    // -1 leaves the EPC as it is and 0 selects the EFC's value command. The constants are written
    // even when this fails; both errors then add up in `text`.
    const int valueType = SetEPCEFCValueType(-1, 0, text);
    int constants = 0;
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    if (carrierGasMode == 1) {
        constants = WriteCalibrationConstantWords(ini.N2O2a0CoefHigh, ini.N2O2a0CoefLow, ini.N2O2a1CoefHigh,
                                      ini.N2O2a1CoefLow, ini.N2O2a2CoefHigh, ini.N2O2a2CoefLow, text);
    } else if (carrierGasMode == 2) {
        constants = WriteCalibrationConstantWords(ini.Hea0CoefHigh, ini.Hea0CoefLow, ini.Hea1CoefHigh,
                                                  ini.Hea1CoefLow, ini.Hea2CoefHigh, ini.Hea2CoefLow, text);
    }
    // A step that failed is reported: the EFC would otherwise run on
    // constants nobody wrote.
    return valueType != 0 || constants != 0 ? -1 : 0;
}

int CHardware::ClearEPCEFCError(CString& text) {
    Trace(_T("[CHardware::ClearEPCEFCError] Clearing EPC and EFC to default ...\n"));
    // For these revisions no command goes out: the result is 0, and only `text` tells the caller
    // that nothing was cleared.
    if (CTOCHardwareResource::GetEPCEFCRevision() > kRevisionI) {
        Trace(_T("[CHardware::ResetEPCDefaults] EPC/EFC Version is later than Rev I ...\n"));
        text = Text(3152);
        return 0;
    }
    Trace(_T("[CHardware::ClearEPCEFCError] EPC/EFC Version is Rev I or earlier ...\n"));
    Trace(_T("[CHardware::ClearEPCEFCError] Clear and Re-Enable EPC and EFC errors [:0506009D001Acc]...\n"));
    CString busText;
    if (Command(26, busText) != 0) {
        text += busText;
        return -1;
    }
    Trace(_T("[CHardware::ClearEPCEFCError] Done ...\n"));
    return 0;
}

// Hands one 32-bit constant to the board in three writes. The command has to come last, as it
// makes the board take what the two data registers hold; a failed half returns before it. For
// 0x00012345 the high register gets 0x0001 and the low one 0x2345.
int CHardware::WriteConstant(DWORD value, WORD command, UINT highText, UINT lowText, UINT commandText,
                             DWORD pauseMs, CString& text) {
    const struct {
        int reg;
        WORD value;
        UINT failure;
    } steps[] = {
        {kDataHighRegister, static_cast<WORD>(value >> 16), highText},
        {kDataLowRegister, static_cast<WORD>(value & 0xFFFF), lowText},
        {kEpcEfcCommandRegister, command, commandText},
    };
    for (const auto& step : steps) {
        CString busText;
        if (WriteBoard(step.reg, step.value, busText) != 0) {
            text += Text(step.failure) + busText;
            return -1;
        }
        // The pause follows the command as well, which gives the board time before the next
        // constant reuses the same data registers.
        Pause(pauseMs);
    }
    return 0;
}

int CHardware::WriteEPCOffsetAndSlope(DWORD offset, DWORD slope, CString& text) {
    // Offset and slope are separate constants with their own commands: when the slope fails, the
    // new offset has already been sent.
    if (WriteConstant(offset, 128, 3009, 3014, 3004, 1000, text) != 0) {
        return -1;
    }
    return WriteConstant(slope, 129, 3010, 3015, 3004, 1000, text);
}

int CHardware::WriteCalibrationConstants(DWORD a0, DWORD a1, DWORD a2, CString& text) {
    // The || stops at the first failure, so later constants are not sent, while those before it
    // stay written.
    if (WriteConstant(a0, 144, 3006, 3011, 2975, 1000, text) != 0 ||
        WriteConstant(a1, 145, 3007, 3012, 3002, 1000, text) != 0) {
        return -1;
    }
    return WriteConstant(a2, 146, 3008, 3013, 3003, 1000, text);
}

int CHardware::WriteCalibrationConstantWords(WORD a0High, WORD a0Low, WORD a1High, WORD a1Low, WORD a2High,
                                             WORD a2Low, CString& text) {
    // The cast comes before the shift because a WORD would be promoted to a signed int, which a
    // high word from 0x8000 up would overflow. 0x8001 and 0x0002 join to 0x80010002.
    auto joined = [](WORD high, WORD low) { return (static_cast<DWORD>(high) << 16) | low; };
    if (WriteConstant(joined(a0High, a0Low), 144, 3006, 3011, 2975, 3000, text) != 0 ||
        WriteConstant(joined(a1High, a1Low), 145, 3007, 3012, 3002, 3000, text) != 0) {
        return -1;
    }
    return WriteConstant(joined(a2High, a2Low), 146, 3008, 3013, 3003, 3000, text);
}

int CHardware::WriteEPCPressureSetpointStatus(CString& text) {
    CString busText;
    if (Command(16, busText) != 0) {
        // Replaces what `text` held, unlike the methods above that append their errors; the same
        // goes for WriteEFCFlowSetpointStatus.
        text = Text(3005) + busText;
        return -1;
    }
    return 0;
}

int CHardware::WriteEFCFlowSetpointStatus(CString& text) {
    CString busText;
    if (Command(17, busText) != 0) {
        text = Text(2974) + busText;
        return -1;
    }
    return 0;
}

int CHardware::RetrieveEPCEFCVersionFromHardware(WORD& number, CString& revision, CString& error) {
    Trace(_T("[CHardware::RetrieveEPCEFCVersionFromHardware] - Retrieving the EPC/EFC Revision ...\n"));
    CString busText;
    if (Command(64, busText) != 0) {
        error += Text(3156) + busText;
        revision.Empty();
        return -1;
    }
    Trace(
        _T("[CHardware::RetrieveEPCEFCVersionFromHardware] - Successfully written to EPC/EFC Status ...\n"));
    // The data register may still hold the upper half of a constant written earlier, so its
    // content counts as the revision only after the board has had time to carry out command 64.
    Pause(1000);
    WORD value = 0;
    if (ReadBoard(kDataHighRegister, value, busText) != 0) {
        error += Text(3157) + busText;
        revision.Empty();
        return -2;
    }
    number = value;
    // The low byte is shown as the revision letter: 0x0048 gives 0048 = Rev "H".
    revision.Format(_T("%04x = Rev \"%c\""), static_cast<unsigned>(value), static_cast<int>(value & 0xFF));
    CString line;
    line.Format(_T("[CHardware::RetrieveEPCEFCVersionFromHardware] - EPC/EFC Revision = %04x %s\n"),
                static_cast<unsigned>(value), revision);
    Trace(line);
    return 0;
}

int CHardware::RetrieveTwoCharacterVersion(int slave, int reg, UINT failureText, WORD& number,
                                           CString& revision, CString& error) {
    WORD value = 0;
    CString busText;
    // Other slaves go through Read with their own number, because register 1 of a module is not
    // register 1 of the main board, which holds valve bank A.
    const int result = slave == kSlave ? ReadBoard(reg, value, busText) : Read(slave, reg, value, busText);
    if (result != 0) {
        revision = _T("???");
        error += Text(failureText) + busText;
        return -1;
    }
    number = value;
    revision = FirmwareText(value);
    return 0;
}

int CHardware::RetrievePICVersionFromHardware(WORD& number, CString& revision, CString& error) {
    return RetrieveTwoCharacterVersion(kSlave, kPICVersionRegister, 3158, number, revision, error);
}

int CHardware::RetrieveNDIRVersionFromHardware(WORD& number, CString& revision, CString& error) {
    return RetrieveTwoCharacterVersion(0x20, 1, 3159, number, revision, error);
}

int CHardware::RetrieveTNbVersionFromHardware(WORD& number, CString& revision, CString& error) {
    return RetrieveTwoCharacterVersion(0x25, 1, 3160, number, revision, error);
}

int CHardware::SetSpeakerState(int state) {
    Trace(_T("CHardware::SetSpeakerState - Starts ...\n"));
    const CString pic = CTOCHardwareResource::GetPICFirmwareVersion();
    // This firmware gets no write at all, not even for SPEAKER_OFF, and the caller sees success.
    if (pic == CString(_T("be"))) {
        Trace(_T("CHardware::SetSpeakerState - Ends. Detail(s): PIC Firmware verson \"be\" does not support ")
              _T("the ")
              _T("current speaker sounds\n"));
        return 0;
    }
    CString line;
    line.Format(_T("CHardware::SetSpeakerState - PIC revision number is \"%s\". Ok to continue setting ")
                _T("speaker state\n"),
                pic);
    Trace(line);
    // Held until the write is done, so that no other holder of this lock can change control bits
    // between the look at the cache and the write.
    CSingleLock lock(&m_boardLock, TRUE);
    // The other control bits come from the board when they were never known.
    if (!State().controlKnown.load()) {
        WORD control = 0;
        CString busText;
        // The value counts only for filling the cache, from which Cached takes it below. When the
        // read fails, nothing is written and the error code is returned unchanged.
        if (const int read = ReadBoard(kControlRegister, control, busText); read != 0) {
            return read;
        }
    }
    const WORD current = Cached(kControlRegister);
    line.Format(_T("CHardware::SetSpeakerState - Surrent StatusMaskVal = %d ...\n"),
                static_cast<int>(current));
    Trace(line);
    const bool known = state >= SPEAKER_OFF && state <= SPEAKER_CONTINUOUS_ON;
    if (known) {
        Trace(CString(_T("CHardware::SetSpeakerState - Set ")) + CString(kSpeakerLines[state]) + _T("\n"));
    }
    // A state outside 0 to 7 gives field 0, the same as SPEAKER_OFF, so an unknown number silences
    // the speaker.
    const WORD field = known ? static_cast<WORD>(state << 7) : 0;
    // Clears the old sound before setting the new one, as a plain OR would mix the two codes. With
    // 0x0490 current and state 4, the old 0x80 goes, 0x200 comes in and 0x0610 is written; the
    // error LED bit 0x400 and the relay bit 0x10 stay.
    const WORD value = static_cast<WORD>((current & ~kSpeakerField) | field);
    line.Format(_T("CHardware::SetSpeakerState - Setting StatusMaskVal as = %d ...\n"),
                static_cast<int>(value));
    Trace(line);
    const int result = WriteControlRegister(value);
    Trace(_T("CHardware::SetSpeakerState - ENDs ...\n"));
    return result;
}

int CHardware::SetSpeakerOFF() {
    return SetSpeakerState(SPEAKER_OFF);
}

int CHardware::SetErrorLED(BOOL on) {
    const int result = SetIORegisterBit(kControlRegister, 11, on);
    // The system error in the status structure follows only a successful switch, so that it does
    // not report a lamp state the board never received.
    if (result == 0) {
        CTOCHardwareResource::GetStatusStruct()->SetSystemError(on ? TRUE : FALSE);
    }
    return result;
}
