/*
 * Carries out one complete exchange with the PC per call and turns decimal answer text into
 * numbers. Ask keeps no connection between calls, and the caller reads the answer only after
 * Outcome::Answered.
 */
#include "local_records/records/rsx_query.h"

#include "uplink/dts_command_sender.h"

namespace rsx_query {

Outcome Ask(LPCTSTR command, const CString& argument1, const CString& argument2, Answer& answer, int& code,
            CString& error) {
    CTOCDTSCommandSender* channel = CTOCDTSCommandSender::GetInstance();
    code = channel->ConnectToPC(ChannelUserId(), error);
    if (code != 0) {
        return Outcome::NotConnected;
    }
    // Data type 0: no payload travels either way.
    code = channel->SendReceive(CString(_T("COMMAND")), CString(command), 0, argument1, argument2, nullptr,
                                nullptr, answer.result, answer.errorText, answer.strings[0],
                                answer.strings[1], answer.strings[2], answer.strings[3], answer.strings[4]);
    // Disconnecting also follows a failed exchange, and `code` keeps the result of SendReceive.
    if (CTOCDTSCommandSender::IsConnected()) {
        CTOCDTSCommandSender::Disconnect();
    }
    return code == 0 ? Outcome::Answered : Outcome::ExchangeFailed;
}

bool ParseDecimal(const CString& text, DWORD& value) {
    const std::u16string& digits = text.Utf16();
    // Ten digits are enough for 4294967295, and the largest ten-digit number, 9999999999, fits the
    // 64-bit sum, so the range check after the loop sees an exact value. Leading zeros count
    // towards the ten. On false, `value` is untouched.
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    unsigned long long number = 0;
    for (const char16_t digit : digits) {
        if (digit < u'0' || digit > u'9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned long long>(digit - u'0');
    }
    if (number > 0xFFFFFFFFULL) {
        return false;
    }
    value = static_cast<DWORD>(number);
    return true;
}

} // namespace rsx_query
