// Writes the envelope and packet images of this build, checks that this
// build reads the images another build wrote, or checks the RSX data type
// names this build shows from its own text module:
//   envelope_images write <folder> <build name>
//   envelope_images check <payload images file>
//   envelope_images names
// The check fails when a payload comes out as another class or stores back
// other bytes, and lists the payload types that have no image.
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/result.h"
#include "shared_types/tests/envelope_samples.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

using namespace envelope_samples;

namespace {

const char* SideName(EnvelopeSide side) {
    return side == EnvelopeSide::request ? "request" : "response";
}

// The sample result that the independent reader decodes, field by field.
CTOCSmplResultsHeader* MakeSampleResult() {
    // The caller owns the returned header. The values are fixed, so a changed value here also
    // changes what the independent reader must expect.
    auto* header = new CTOCSmplResultsHeader;
    header->strInstrumentID = _T("Q750-0001");
    header->strResultName = _T("Result-1");
    // The micro sign lies outside ASCII, so the image also shows how such text is encoded.
    header->strSmplNm = _T("Sample \u00b5 1");
    header->nHeaderValue = 0;
    header->nRunOrder = 3;
    header->nNoOfRepl = 2;
    // Days with a fraction for the time: .25 is 06:00.
    header->oleDtsSmpl = COleDateTime(45000.25);
    header->dSmplVolume = 1500.0;
    header->strSmplType = _T("Sample");
    header->siSampleIntro = SI_XYZ_AS;
    header->nVialNum = 7;
    header->dDilutionFactor = 1.0;
    header->strCustID = _T("00000000");
    header->strComments = _T(" ");
    header->strMethodName = _T("NPOC");
    // 3 is AM_NPOC, in line with the method name above.
    header->anaMode = static_cast<AnalysisMode>(3);
    header->nQCChkStdNo = 0;
    header->oleDtsCalib = COleDateTime(44900.0);
    header->strUserID = _T("admin");
    header->nReplRequested = 2;
    header->bSolid = FALSE;
    header->bSOMFlag = TRUE;
    auto* detail = new CTOCSmplResultsDetail;
    detail->strText1 = _T("a");
    detail->strText2 = _T("b");
    detail->strText3 = _T("c");
    // 2 is PRIMARY_TOC; this enumeration has one bit per analysis, unlike the running numbers of
    // AnalysisMode.
    detail->pamMode = static_cast<PrimaryAnalysisMode>(2);
    detail->dAvgArea = 1234.5;
    detail->dAvgMass = 2.5;
    detail->dAvgConc = 5000.0;
    detail->dCarbon = -1.0;
    detail->dStdDev = 0.5;
    detail->dRelStdDev = 0.04;
    detail->snNotes = static_cast<StatusNotes>(0);
    // Negative, which GetPercentSOM shows as N/A.
    detail->dPercentSOM = -1.0;
    detail->bSniffResults = FALSE;
    detail->bPulseResults = FALSE;
    detail->bSOMFlag = TRUE;
    header->lstDetails.AddTail(detail);
    return header;
}

// Binary mode keeps line-feed bytes from being translated on any platform, and an older image of
// the same name is replaced whole.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes three files into the folder, which must already exist: all payload samples, one request
// and one response. The build name leads each file name, so images of several builds can lie side
// by side.
int Write(const std::string& folder, const std::string& build) {
    WriteFile(folder + "/" + build + "_payloads.bin", MakeAll());

    CTOCRSXRequestPacket packet;
    packet.m_strRequestType = _T("DATA");
    packet.m_strInstrumentID = _T("Q750-0001");
    packet.m_nOxidationMode = OXIDATION_MODE_WET_CHEMISTRY;
    packet.m_dtTimeStamp = COleDateTime(45000.5);
    packet.m_nDataType = TOC_DT_SMPL_RESULTS_HEADER;
    packet.m_strArg7 = _T("seventh");
    // Held until the function returns, so the result is still alive when StoreObject writes the
    // packet below.
    std::unique_ptr<CTOCSmplResultsHeader> result(MakeSampleResult());
    packet.SetObject(result.get());
    WriteBytes(folder + "/" + build + "_rsx_sample.bin", StoreObject(packet));

    CTOCAuditLogHeader log;
    // Two entries with different numbers and texts, so that a reader has to step from one list
    // element to the next.
    for (LONG id : {41, 42}) {
        auto* entry = new CTOCAuditLog;
        entry->CreateLog(id, _T("Q750-0001"), COleDateTime(45001.75), _T("admin"),
                         id == 41 ? CString(_T("Method NPOC modified")) : CString(_T("Run started")));
        log.m_listAuditLog.AddTail(entry);
    }
    CTOCResponsePacket response;
    response.m_strInstrumentID = _T("Q750-0001");
    response.m_nOxidationMode = OXIDATION_MODE_COMBUSTION;
    response.m_nPayloadType = TOC_DT_AUDIT_LOG;
    response.m_strResult1 = _T("2");
    response.m_nResultCode = 0;
    // The log is declared before the response and therefore outlives it.
    response.SetData(&log);
    WriteBytes(folder + "/" + build + "_response.bin", StoreObject(response));
    return 0;
}

// Loads each image, stores it back and compares, then looks for payload types that the file leaves
// out. Returns 0 only when nothing failed.
int Check(const std::string& path) {
    int failures = 0;
    std::set<std::pair<INT, EnvelopeSide>> seen;
    for (const Sample& sample : ReadFile(path)) {
        // Noted before loading, so an image that fails to load is reported once and not again as
        // missing.
        seen.insert({sample.type, sample.side});
        // One unreadable image counts as a failure and the loop goes on to the next.
        try {
            const Loaded loaded = LoadEnvelope(sample.side, sample.image);
            // The class alone is not enough: a field read wrongly can leave the class right and
            // show only in the bytes stored back. Both differences together count as one failure.
            if (loaded.payloadClass != sample.payloadClass || loaded.restored != sample.image) {
                std::printf("type %d %s: payload %s read as %s%s\n", sample.type, SideName(sample.side),
                            sample.payloadClass.c_str(), loaded.payloadClass.c_str(),
                            loaded.restored != sample.image ? ", image differs" : "");
                ++failures;
            }
        } catch (const CException&) {
            std::printf("type %d %s: the image does not load\n", sample.type, SideName(sample.side));
            ++failures;
        }
    }
    for (INT type = payload_types::kFirst; type <= payload_types::kLast; ++type) {
        for (EnvelopeSide side : {EnvelopeSide::request, EnvelopeSide::response}) {
            // Only a type and side for which Creator gives a class needs an image; other numbers
            // in the range are passed over.
            if (payload_types::Creator(type, side) != nullptr && !seen.contains({type, side})) {
                std::printf("type %d %s: no image\n", type, SideName(side));
                ++failures;
            }
        }
    }
    // The count is of distinct type and side pairs, so two images of the same pair count once.
    std::printf("%zu images checked, %d failures\n", seen.size(), failures);
    // A file without any image fails too, since it proves nothing.
    return failures == 0 && !seen.empty() ? 0 : 1;
}

int Names() {
    // Must come before the loop, as GetDataType takes its names from the selected module.
    if (TOCGenUtil::SetResourceModule(kTextIds.moduleName) != 0) {
        std::printf("text module %s not found\n", kTextIds.moduleName);
        return 1;
    }
    int failures = 0;
    CTOCRSXRequestPacket packet;
    for (const DataTypeName& row : kDataTypeNames) {
        // One packet serves all rows; only its type number changes between look-ups.
        packet.m_nDataType = static_cast<TOCDataType>(row.type);
        const CString name = packet.GetDataType();
        if (name != CString(row.name)) {
            std::printf("data type %d: \"%s\", expected \"%s\"\n", row.type, name.ToUtf8().c_str(),
                        CString(row.name).ToUtf8().c_str());
            ++failures;
        }
    }
    std::printf("%zu data type names checked, %d failures\n", std::size(kDataTypeNames), failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

// The number of arguments must fit the command exactly, otherwise the usage is printed. Exit code
// 2 marks a wrong call, 1 a failed check.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        return Write(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
        return Check(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        return Names();
    }
    std::fprintf(stderr, "usage: %s write <folder> <build> | check <payload images file> | names\n", argv[0]);
    return 2;
}
