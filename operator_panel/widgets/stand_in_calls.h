#pragma once

// What the stand-ins of the panel's screens and widgets were asked to do, one
// line per call ("CMonitorDlg::SelectPage 0"), oldest first, for the shell's
// tests. A screen's own issue replaces its stand-in, and with the last one
// this record goes.
#include <string>
#include <vector>

namespace stand_in {

void Record(const std::string& call);
std::vector<std::string> Calls();
// The calls that start with `prefix`.
std::vector<std::string> CallsOf(const std::string& prefix);
void ClearCalls();

} // namespace stand_in
