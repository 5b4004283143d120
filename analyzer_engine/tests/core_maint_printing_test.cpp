// Context printing over its data types, printed on a simulated printer at the
// far end of COM2 (a pseudo-terminal): what prints, what each missing record
// answers, and the refusal of every type while the CRDS analyser owns the
// port.
#include <gtest/gtest.h>

#include <memory>

#include "analyzer_engine/tests/core_test_support.h"
#include "platform/os/registry.h"
#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "sim/instrument/lines/secondary_line.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// The list also holds 5 and 99, which the table test below sees answered with -2 when the CRDS
// flag is off. With the flag on they must give -3 like the others, which shows that the port check
// comes before the check of the type.
constexpr int kAllTypes[] = {1,  4,  8,  9,  11, 14, 16, 21, 23, 29, 30, 34, 35, 36,
                             37, 38, 39, 40, 41, 45, 52, 54, 56, 62, 5,  99};

// Each test sets the CRDS flag with UseCrds, then calls Print inside PaperOf, which returns what
// reached the paper. The result code and m_error are checked inside or after that call.
class CoreMaintPrintingTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        platform::Registry::ReloadForTesting();
        Settings().PrinterLinePacing = 1;
        // Port 2 must match the "COM2:" that the simulated line opens below, or the print would go
        // to a port with no printer behind it.
        CPrinterService::SetPrinterPort(2);
        const fs::path templates = Host(kApplicationFolder) / "SerialPrintFormat";
        fs::create_directories(templates);
        for (const auto& entry : fs::directory_iterator(REPORT_TEMPLATE_DIR)) {
            // This form of copy_file throws when the target exists, so the template folder must
            // not yet hold files of these names.
            fs::copy_file(entry.path(), templates / entry.path().filename());
        }
        m_line = std::make_unique<sim::SecondaryLine>("COM2:", "printer");
        std::string error;
        ASSERT_EQ(0, m_line->Start(error)) << error;
    }

    void TearDown() override {
        // The service goes before m_line, so it has let go of the port while the printer at the
        // far end still exists.
        CPrinterService::Release();
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        m_line.reset();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        platform::Registry::ReloadForTesting();
        CoreTest::TearDown();
    }

    static void UseCrds(BOOL on) {
        TOCConfigStruct config;
        config.Initialize(kMode);
        config.bWithSolidsCRDS = on;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    int Print(int type, const CString& name, CObject* payload = nullptr) {
        // Emptied first, so any text found afterwards comes from this call. It then stays until
        // the next Print, which the table test relies on.
        m_error.Empty();
        return CCoreInterface::PerformContextPrinting(type, name, kMode, VOL_UNIT_ML, CONC_UNIT_PPM, _T("alice"),
                                                      _T("QX-1"), m_error, payload);
    }

    // What the printer put on paper during `print`.
    std::string PaperOf(const std::function<void()>& print) {
        // The service owns the serial printer that the fixture releases.
        EXPECT_NE(nullptr, CPrinterService::GetInstance());
        sim::SimulatedPrinter& printer = m_line->Printer();
        // The wait below looks at the last transmission, so an empty marker left from an earlier
        // capture would end it before this print had arrived.
        printer.Clear();
        print();
        CSerialPrinter* serial = CSerialPrinter::GetInstance();
        // An empty transmission marks the end and leaves nothing on the paper.
        if (serial != nullptr) {
            EXPECT_EQ(0, serial->Print(u"", 0));
            // Up to 5000 polls of 2 ms give the printer about 10 seconds of platform time. If the
            // marker has not come by then, the paper is returned as it stands.
            for (int i = 0; i < 5000; ++i) {
                const auto sent = printer.Transmissions();
                if (!sent.empty() && sent.back().bytes.empty()) {
                    break;
                }
                platform::Clock::Sleep(2);
            }
        }
        return printer.Paper();
    }

    std::unique_ptr<sim::SecondaryLine> m_line;
    CString m_error;
};

TEST_F(CoreMaintPrintingTest, EveryTypeIsRefusedWhileTheCrdsAnalyserIsInUse) {
    UseCrds(TRUE);
    for (const int type : kAllTypes) {
        SCOPED_TRACE(type);
        // The name "any" matches no stored record, and no payload is given. The refusal has to
        // come without looking at either.
        const std::string paper = PaperOf([&] { EXPECT_EQ(-3, Print(type, _T("any"))); });
        EXPECT_EQ(Text(4241), m_error.ToUtf8());
        EXPECT_EQ("", paper);
    }
}

TEST_F(CoreMaintPrintingTest, TableOfDataTypes) {
    UseCrds(FALSE);
    TOCMethodStruct method;
    method.CleanUp(kMode);
    method.strName = _T("Solid1");
    method.amActive = AM_SOLIDS_NPOC;
    // Stored so that type 21 finds "Solid1" in the table below, while "Missing" has no record and
    // gives -3.
    StoreMethod(method);

    // The sequence exists but has no entries. Type 39 answers it with -3, the same code as for a
    // method that cannot be found.
    CTOCSequence empty;
    empty.strSeqNm = _T("Empty");
    CString error;
    ASSERT_EQ(0, CCoreInterface::CreateSequence(_T("alice"), &empty, CString(), error)) << error.ToUtf8();

    struct Case {
        int type;
        const TCHAR* name;
        int result;
        bool printed;
    };
    // Three outcomes are covered: 0 with paper, -3 where a known type has nothing to print, and -2
    // for the types 5 and 99. Type 99 has to stay last, because the text check after the loop
    // reads what its call left in m_error.
    const Case cases[] = {
        {16, _T(""), 0, true},       {30, _T(""), 0, true},       {34, _T(""), 0, true},
        {35, _T(""), 0, true},       {36, _T(""), 0, true},       {37, _T(""), 0, true},
        {38, _T(""), 0, true},       {41, _T(""), 0, true},       {45, _T(""), 0, true},
        {54, _T(""), 0, true},       {62, _T(""), 0, true},       {21, _T("Solid1"), 0, true},
        {21, _T("Missing"), -3, false}, {23, _T(""), -3, false},  {5, _T(""), -2, false},
        {39, _T("Empty"), -3, false}, {99, _T(""), -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string paper = PaperOf([&] { EXPECT_EQ(c.result, Print(c.type, c.name)) << m_error.ToUtf8(); });
        // Checked in both directions: a success must put something on paper, and a refusal must
        // leave the paper blank.
        EXPECT_EQ(c.printed, !paper.empty());
        if (c.result != 0) {
            EXPECT_FALSE(m_error.IsEmpty());
        }
    }
    EXPECT_EQ(Text(2662), m_error.ToUtf8());

    // Type 23 takes its entries from the payload. The table called it without one and got -3; with
    // this list the same call succeeds and the comment text reaches the paper.
    CTOCInstrumentLogList entries;
    auto* entry = new CTOCInstrumentLogStruct;
    entry->m_strUserID = _T("alice");
    entry->m_strComment = _T("Changed the pump tubing");
    entries.AddTail(entry);
    const std::string paper = PaperOf([&] { EXPECT_EQ(0, Print(23, _T(""), &entries)) << m_error.ToUtf8(); });
    EXPECT_NE(std::string::npos, paper.find("Changed the pump tubing"));
}

} // namespace
} // namespace engine_test
