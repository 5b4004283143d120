/*
 * Plays the device's sequence storage and sample-ID list for tests. Requests for the hooked
 * commands arrive in Answer, which holds m_lock from the failure lookup to the finished reply and
 * then reads or changes the records in memory. The public methods work on the same records under
 * the same lock, so a test can prepare them before the panel asks and look at them afterwards.
 * Sequences are kept by name, while the sample-ID list is a single value that is replaced whole.
 */
#include "operator_panel/test_support/fake_sequence_store.h"

#include "shared_types/protocol/data_type.h"

namespace panel_testing {
namespace {

bool Is(const CTOCRequestPacket& request, LPCTSTR command) {
    return request.m_strCommand.CompareNoCase(command) == 0;
}

// The constructor hooks exactly these names, so a new branch in Answer needs its command here as
// well.
const LPCTSTR kCommands[] = {_T("FindAllSequenceKey"),
                             _T("FindSequenceByName"),
                             _T("CreateSequence"),
                             _T("UpdateSequence"),
                             _T("DeleteSequence"),
                             _T("GetLastLoadedSequenceName"),
                             _T("SetSequenceAsLastLoadedSequence"),
                             _T("GetSampleID"),
                             _T("SetSampleID")};

} // namespace

// Fields not set here keep what CTOCSequenceRow's constructor gives them. The repetitions are cut
// to an unsigned short, so with 16 bits 65537 would become 1; the type is cast without a range
// check.
CTOCSequenceRow SequenceRow(const CString& id, int type, const CString& method, int reps, double grams) {
    CTOCSequenceRow row;
    row.strSmplID = id;
    row.smplType = static_cast<SmplType>(type);
    row.strPrimaryMthNm = method;
    row.usReps = static_cast<unsigned short>(reps);
    row.dSampleMass = grams;
    return row;
}

FakeSequenceStore::FakeSequenceStore(FakeDeviceHost& device) {
    for (const LPCTSTR command : kCommands) {
        // The handler refers to this store, which therefore has to stay alive while the device can
        // receive requests.
        device.On(command, [this](const CTOCRequestPacket& request) { return Answer(request); });
    }
}

std::optional<Reply> FakeSequenceStore::Answer(const CTOCRequestPacket& request) {
    std::lock_guard held(m_lock);
    // Looked up by the command's exact spelling, though the branches below ignore letter case. A
    // failed request changes nothing and is not kept among the sent records.
    const auto failure = m_failures.find(request.m_strCommand);
    if (failure != m_failures.end()) {
        return Reply::Result(failure->second.first, failure->second.second);
    }
    Reply reply;
    if (Is(request, _T("FindAllSequenceKey"))) {
        auto names = std::make_shared<CStringArray>();
        for (const auto& [name, sequence] : m_sequences) {
            names->Add(name);
        }
        reply.payload = names;
        reply.payloadType = TOC_DT_KEY_NAMES;
    } else if (Is(request, _T("FindSequenceByName"))) {
        const auto found = m_sequences.find(request.m_strArg1);
        // Reading or deleting an unknown name answers -15; updating one answers -1 further down.
        if (found == m_sequences.end()) {
            return Reply::Result(-15, _T("Sequence not found."));
        }
        reply.payload = std::make_shared<CTOCSequence>(found->second);
        reply.payloadType = TOC_DT_SEQUENCE;
    } else if (Is(request, _T("CreateSequence")) || Is(request, _T("UpdateSequence"))) {
        const auto* sent = dynamic_cast<const CTOCSequence*>(request.GetData());
        if (sent == nullptr) {
            return Reply::Result(-1, _T("No sequence."));
        }
        // Recorded before the name is checked, so a refused create or update still shows in Sent.
        // A request without a sequence has already returned and leaves no trace.
        m_sent.push_back(*sent);
        const bool create = Is(request, _T("CreateSequence"));
        // Refuses when the two sides agree: a create whose name is stored (true == true), or an
        // update whose name is not (false == false).
        if (create == (m_sequences.count(sent->strSeqNm) != 0)) {
            return Reply::Result(-1, create ? _T("Sequence already exists.") : _T("Sequence not found."));
        }
        m_sequences[sent->strSeqNm] = *sent;
    } else if (Is(request, _T("DeleteSequence"))) {
        // The last loaded name is not touched, so it can still name the deleted sequence.
        if (m_sequences.erase(request.m_strArg1) == 0) {
            return Reply::Result(-15, _T("Sequence not found."));
        }
    } else if (Is(request, _T("GetLastLoadedSequenceName"))) {
        reply.out[0] = m_lastLoaded;
    } else if (Is(request, _T("SetSequenceAsLastLoadedSequence"))) {
        m_lastLoaded = request.m_strArg1;
    } else if (Is(request, _T("GetSampleID"))) {
        reply.payload = std::make_shared<CTOCSampleID>(m_sampleIds);
        reply.payloadType = TOC_DT_SAMPLE_ID;
    } else if (Is(request, _T("SetSampleID"))) {
        const auto* sent = dynamic_cast<const CTOCSampleID*>(request.GetData());
        if (sent == nullptr) {
            return Reply::Result(-1, _T("No list."));
        }
        // There is no create or update here: the list sent becomes the current one, and the next
        // "GetSampleID" returns a copy of it.
        m_sentSampleIds.push_back(*sent);
        m_sampleIds = *sent;
    }
    return reply;
}

void FakeSequenceStore::Store(const CTOCSequence& sequence) {
    std::lock_guard held(m_lock);
    m_sequences[sequence.strSeqNm] = sequence;
}

bool FakeSequenceStore::Has(const CString& name) const {
    std::lock_guard held(m_lock);
    return m_sequences.count(name) != 0;
}

// Returns a default-made sequence for an unknown name, so a test that must tell the difference
// asks Has first.
CTOCSequence FakeSequenceStore::Get(const CString& name) const {
    std::lock_guard held(m_lock);
    const auto found = m_sequences.find(name);
    return found != m_sequences.end() ? found->second : CTOCSequence();
}

void FakeSequenceStore::SetLastLoaded(const CString& name) {
    std::lock_guard held(m_lock);
    m_lastLoaded = name;
}

CString FakeSequenceStore::LastLoaded() const {
    std::lock_guard held(m_lock);
    return m_lastLoaded;
}

std::vector<CTOCSequence> FakeSequenceStore::Sent() const {
    std::lock_guard held(m_lock);
    return m_sent;
}

void FakeSequenceStore::SetSampleIds(const CTOCSampleID& list) {
    std::lock_guard held(m_lock);
    m_sampleIds = list;
}

CTOCSampleID FakeSequenceStore::SampleIds() const {
    std::lock_guard held(m_lock);
    return m_sampleIds;
}

std::vector<CTOCSampleID> FakeSequenceStore::SentSampleIds() const {
    std::lock_guard held(m_lock);
    return m_sentSampleIds;
}

// An empty text removes the failure whatever the result is, so a failure without a text cannot be
// set here.
void FakeSequenceStore::SetFailure(const CString& command, const CString& error, int result) {
    std::lock_guard held(m_lock);
    if (error.IsEmpty()) {
        m_failures.erase(command);
    } else {
        m_failures[command] = {result, error};
    }
}

} // namespace panel_testing
