// Analysis-mode rules, process-wide switches, tracing and the suspend request.
#include "shared_types/util/toc_gen_util.h"

#include <atomic>

namespace {

// Both hooks stay null until one is installed. They are atomic so that one thread can replace a
// hook while another is about to call it.
std::atomic<TOCGenUtil::WriteToDebugFileFunction> g_debugWriter{nullptr};
std::atomic<TOCGenUtil::SuspendFunction> g_suspend{nullptr};
std::atomic<bool> g_upgradeFromV123{false};
std::atomic<int> g_suspendRequests{0};

// Indexed by the mode's number, so the order is fixed, and the nameless entry 22 must keep its
// place. Names repeat, such as "TC" at 4 and 23, so a name alone does not identify a mode.
constexpr const char16_t* kAnalysisModeNames[] = {
    u"TIC/TOC",
    u"TIC",
    u"POC",
    u"NPOC",
    u"TC",
    u"TOC",
    u"TC TRUE",
    u"TIC/POC",
    u"TIC & NPOC",
    u"TIC/POC/NPOC",
    u"TC (TIC + NPOC)",
    u"TOC/POC/NPOC",
    u"TOC (TC - TIC)",
    u"TNb",
    u"NPOC/TNb",
    u"TC/TNb",
    u"TIC/NPOC/TNb",
    u"TIC/POC/NPOC/TNb",
    u"TOC/POC/NPOC/TNb",
    u"TOC (TC - TIC)",
    u"TIC (TC - TOC)",
    u"TIC/TC/NPOC",
    u"",
    u"TC",
    u"TIC",
    u"TIC & NPOC",
    u"NPOC",
    u"Solids TC",
    u"Solids NPOC",
    u"Solids TC w/CRDS",
    u"Solids NPOC w/CRDS",
    u"TIC Only w/CRDS",
    u"NPOC Only w/CRDS",
    u"TC Only w/CRDS",
};

} // namespace

const char16_t* AnalysisModeName(int mode) {
    // Taken from the table itself, so the check follows when an entry is added: 0 to 33 give an
    // entry, any other number an empty text.
    constexpr int count = static_cast<int>(sizeof(kAnalysisModeNames) / sizeof(kAnalysisModeNames[0]));
    return mode >= 0 && mode < count ? kAnalysisModeNames[mode] : u"";
}

bool TOCGenUtil::IsSolidsAnalysisMode(AnalysisMode mode) {
    // Depends on the order of the AnalysisMode values: whatever lies between the two bounds
    // counts, including a mode inserted there later. The CRDS test below works the same way.
    return mode >= AM_SOLIDS_TC && mode <= AM_SOLIDS_NPOC_CRDS;
}

bool TOCGenUtil::IsCRDSAnalysisMode(AnalysisMode mode) {
    return mode >= AM_SOLIDS_TC_CRDS && mode <= AM_TC_ONLY_CRDS;
}

bool TOCGenUtil::IsDiffernceMode(AnalysisMode mode) {
    return mode == AM_TOC_TC_MINUS_TIC || mode == AM_TOC_TC_MINUS_TIC_TNB;
}

bool TOCGenUtil::GetUpgradeFromV123() {
    return g_upgradeFromV123.load();
}

void TOCGenUtil::SetUpgradeFromV123(bool upgrade) {
    g_upgradeFromV123.store(upgrade);
}

void TOCGenUtil::SetWriteToDebugFileFuntionPtr(WriteToDebugFileFunction writer) {
    g_debugWriter.store(writer);
}

int TOCGenUtil::WriteToDebugFile(CString text) {
    // Loaded once into a local, so a change by another thread between the test and the call cannot
    // lead to a call through null. Without a writer the text is dropped.
    if (WriteToDebugFileFunction writer = g_debugWriter.load()) {
        writer(text);
    }
    return 0;
}

void TOCGenUtil::LongTrace(CString) {}

int TOCGenUtil::Shutdown(CString&, int force) {
    // The device's power state is not the host's: the request is counted and
    // handed to whatever the host program installed.
    g_suspendRequests.fetch_add(1);
    // The count has already gone up here, so it includes requests that the suspend function then
    // refuses.
    SuspendFunction suspend = g_suspend.load();
    const int result = suspend != nullptr ? suspend(force) : 0;
    if (result != 0) {
        CString trace;
        trace.Format(_T("System could not shotdown. Reason(0): Last Error Code = %d"), result);
        WriteToDebugFile(trace);
    }
    return result;
}

void TOCGenUtil::SetSuspendFunctionPtr(SuspendFunction suspend) {
    g_suspend.store(suspend);
}

int TOCGenUtil::GetSuspendRequestCount() {
    return g_suspendRequests.load();
}
