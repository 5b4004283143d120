#pragma once

// The requests of the control socket, one JSON object per line with a
// "command" key; each reply is one JSON object with "ok" and, on failure,
// "error". Commands:
//   {"command":"set_input","name":N,"value":V}        a plant input
//   {"command":"get_output","name":N}                 -> "value"
//   {"command":"step","seconds":S}                    steps the plant by hand
//   {"command":"dump"}                                -> "plant"
//   {"command":"set_register","address":A,"register":R,"value":V}
//   {"command":"get_register","address":A,"register":R}   -> "value"
//   {"command":"set_rotary","cover_off":B,"errors":N,"stuck":B}  the rotary
//       autosampler's cover, its error bits (0x1000, 0x2000, 0x4000) and
//       movements that never arrive; each key given changes its setting
//   {"command":"solids_door","open":B}                the solids module's door bit (0x40)
//   {"command":"set_faults","device":D, ...}          replaces the device's faults:
//       "silent", "bad_checksum" (booleans), "reply_address", "reply_function",
//       "exception" (0..255), "fewer_words", "split_gap_ms", "turnaround_ms"
//   {"command":"set_text_faults","device":"syringe"|"xyz", ...}  replaces the text
//       device's reply faults: "no_terminator", "bad_prefix", "nul_inside",
//       "busy_forever" (booleans), "length" (reply bytes before the CR),
//       "error_letter" (the pump's status character), "error_code" (the
//       sampler's next movement fails with "Error-0nn")
//   {"command":"set_line_faults","to_device":{"corrupt":P,"loss":P},
//       "from_device":{...},"seed":S}                 byte faults of the bus line
//   {"command":"clear_faults"}                        every device, the bus line and the
//                                                     CRDS analyser
//   {"command":"set_com2_peer","peer":"printer"|"crds"}
//   {"command":"set_crds_faults", ...}                replaces the CRDS analyser's faults:
//       "error_code" (replies "ERR:<code>") for "error_replies" replies (0: while set),
//       "bare_error", "lone_cr", "silent", "endless", "non_numeric", "overflow"
//       (booleans), "gap_ms" (the reply in two halves), "late_ms", "length"
//       (reply bytes, CR included, filled with '0')
//   {"command":"crds_error","code":N}                 an entry in the analyser's error buffer
//   {"command":"paper","file":PATH,"clear":B}         -> "paper", "transmissions"; with
//       "file" the paper goes to that host file instead; "clear" then forgets it
//   {"command":"set_printer","reply":R,"status":C,"over_long_length":N,"hold":B,
//       "slow_read_bytes":N,"slow_read_ms":MS}       each key given changes its setting:
//       R "normal", "silent", "noise", "over_long", "unterminated" or "echo";
//       C the status byte (a one-character text); "hold" true sends XOFF and
//       stops reading COM2, false sends XON and reads again
//   {"command":"transcript_length"}                   -> "length"
//   {"command":"status"}                              -> "com1", "com2", "com2_peer",
//                                                        "transcript_length", "com2_bytes",
//                                                        "printer_transmissions"
// A device D is a Modbus address (a number, or a text such as "0x05") or
// "syringe" or "xyz". Unknown commands and keys, and values of the wrong
// kind or range, are refused naming them.
#include <string>
#include <string_view>

namespace sim {

class InstrumentSimulator;

std::string HandleControlLine(InstrumentSimulator& simulator, std::string_view line);

} // namespace sim
