/*
 * Gives the coefficient and breakpoint edits of detector dialogs their prompts, limits and flags.
 * It only configures the edits; binding them and moving their values is left to the dialog.
 */
#include "operator_panel/config_dialogs/coefficient_fields.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

constexpr DWORD kMantissaFlags = 0x3F0;

} // namespace

// The row number goes into the two prompts and nothing else, so the limits are the same for each
// coefficient.
void SetUpCoefficientRow(CNumberEdit& mantissa, CIntegerEdit& exponent, int row) {
    CString prompt;
    prompt.Format(Text(config_text::kExponentPrompt), row);
    exponent.SetKeypadPrompt(prompt);
    exponent.ModifyFlags(kFieldFlags, 0);
    exponent.SetRange(-50, 50);
    prompt.Format(Text(config_text::kMantissaPrompt), row);
    mantissa.SetKeypadPrompt(prompt);
    mantissa.SetRange(-9.9999999, 9.9999999);
    mantissa.SetMaxDecimalPlaces(7);
    mantissa.SetMaxWholeDigits(1);
    mantissa.ModifyFlags(kMantissaFlags, 0);
}

void SetUpBreakpoint(CIntegerEdit& breakpoint) {
    breakpoint.SetKeypadPrompt(Text(config_text::kBreakpointPrompt));
    breakpoint.SetRange(0, 30000);
    breakpoint.ModifyFlags(kFieldFlags, 0);
}
