#pragma once

// The display units of the preferences: the device stores volumes in µL and
// concentrations in PPB; the panel shows volumes in µL or mL and
// concentrations in PPB or PPM, set once at start-up. Beside the choice: its
// factors, decimals, unit names and formats, the set-up of number edits, the
// volume exchange, and the converters that turn whole records to the shown
// units after reading them and back before sending them.
#include "platform/core/cstring.h"
#include "platform/ui/data_exchange.h"

class CNumberEdit;
class CTOCCnfgRotaryAS;
class CTOCCnfgRWRBSettings;
class CTOCCnfgSipper;
class CTOCCnfgXyzAS;
class CTOCCnfgAtLineAS;
class CTOCCnfgPreferences;
class CTOCCnfgSolids;
class CTOCCnfgSyringePumpHeader;
class TOCConfigStruct;
class TOCMethodStruct;
class TOCMthCalibAnaStruct;
class CTOCSmplReplDetails;
class CTOCResultHeader;

// Sets both choices; 0. The shell sets them from the device's preferences
// (user_preferences.h).
int SetDisplayUnits(BOOL volumeInMicrolitres, BOOL concentrationInPPB);
// Whether the units were set since start (or the last reset).
BOOL AreDisplayUnitsSet();
void ResetDisplayUnits();

int GetVolumeUnitMode();
int GetConcUnitMode();
CString GetVolumeUnitName();
CString GetConcUnitName();
double GetConcDisplayFactor();
double VolumeToInternal(double value);
double ConcToDisplay(double value);

CString FormatVolume(double value);
CString FormatConcentration(double value);
CString FormatThreeDecimals(double value);
// The string-table format with the unit name as its argument.
CString FormatWithVolumeUnit(UINT formatId);
CString FormatWithConcUnit(UINT formatId);

// Range (given in stored units) in shown units, the unit's decimals and,
// for a format id, the keypad prompt with the unit name; 0.
int SetupVolumeEdit(CNumberEdit* edit, double minimum, double maximum, UINT promptFormatId);
int SetupConcEdit(CNumberEdit* edit, double minimum, double maximum, UINT promptFormatId);
// Shows the volume in the shown unit's format; saving leaves the value
// alone for an empty field and refuses a text that is not a number.
void DDX_Volume(CDataExchange* dx, int controlId, double& value);

// Each converts its record's volumes and concentrations in place: to the
// stored units with `toStored`, else to the shown ones. Null does nothing.
void ConvertRotaryASUnits(CTOCCnfgRotaryAS* record, BOOL toStored);
void ConvertRotaryASUnits(CTOCCnfgRWRBSettings* record, BOOL toStored);
void ConvertSipperXyzASUnits(CTOCCnfgSipper* record, BOOL toStored);
void ConvertSipperXyzASUnits(CTOCCnfgXyzAS* record, BOOL toStored);
void ConvertAtLineASUnits(CTOCCnfgAtLineAS* record, BOOL toStored);
void ConvertAtLineASUnits(CTOCCnfgPreferences* record, BOOL toStored);
void ConvertSolidsUnits(CTOCCnfgSolids* record, BOOL toStored);
void ConvertSyringePumpUnits(CTOCCnfgSyringePumpHeader* record, BOOL toStored);
void ConvertConfigUnits(TOCConfigStruct* record, BOOL toStored);
void ConvertMethodUnits(TOCMethodStruct* record, BOOL toStored);
void ConvertCalibAnalysisUnits(TOCMthCalibAnaStruct* record, BOOL toStored);
void ConvertReplDetailsUnits(CTOCSmplReplDetails* record, BOOL toStored);
void ConvertResultHeaderUnits(CTOCResultHeader* record, BOOL toStored);
