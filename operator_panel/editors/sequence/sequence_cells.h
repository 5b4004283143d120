#pragma once

// What the sequence grid's cells hold, apart from the grid: the sample
// types by name, the mass text of a row, and the rules a row's texts must
// meet before the sequence is saved.
#include "platform/core/cstring.h"

namespace sequence_cells {

inline constexpr int kTypeCount = 22;
// The type names' text numbers, in the order the type cell offers them.
extern const UINT kTypeNames[kTypeCount];

// The code of the first type so named, exactly; 0 ("Sample") for any other.
int SampleTypeCode(const CString& name);
// The name of the code; empty for a code that is not in the table.
CString SampleTypeName(int code);
// Calibration and check standards: their zero mass shows as "-".
bool IsStandardCode(int code);

// A row carries a sample mass: a finite number of grams, 0 or more.
bool HasMass(double grams);
// The Mass(mg) cell of a row; a mass that is not a finite number shows as none.
CString MassText(double grams, int code);
// The grams of a Mass(mg) cell ("-" and text without a number give 0).
double MassFromText(const CString& text);

// The cells a save checks.
struct RowTexts {
    CString sampleId;
    CString reps;
    CString method;
    CString type;
    CString comment;
};
// Appends the row's reasons (each after a line break) to `reasons`; false
// when the row breaks a rule. `row` is the number the grid shows.
bool CheckRow(int row, const RowTexts& texts, CString& reasons);
// The name rules; false with the reason appended.
bool CheckName(const CString& name, CString& reasons);

} // namespace sequence_cells
