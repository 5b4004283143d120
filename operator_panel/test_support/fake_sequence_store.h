#pragma once

// The stored sequences and the sample-ID list of the fake DeviceHost,
// answered as DeviceHost answers the sequence editor's and the sample-ID
// page's commands, with the name of the sequence last loaded in the editor.
// Every sequence and list a request carried is kept, so that tests check
// what was sent.
#include <map>
#include <mutex>
#include <vector>

#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/records/sequence.h"

namespace panel_testing {

class FakeSequenceStore {
public:
    // Installs the store's commands on the device.
    explicit FakeSequenceStore(FakeDeviceHost& device);

    void Store(const CTOCSequence& sequence);
    bool Has(const CString& name) const;
    CTOCSequence Get(const CString& name) const;
    void SetLastLoaded(const CString& name);
    CString LastLoaded() const;
    // The sequences "CreateSequence" and "UpdateSequence" carried, oldest first.
    std::vector<CTOCSequence> Sent() const;

    void SetSampleIds(const CTOCSampleID& list);
    CTOCSampleID SampleIds() const;
    // The lists "SetSampleID" carried, oldest first.
    std::vector<CTOCSampleID> SentSampleIds() const;

    // The command fails with the result and error text from now on; an
    // empty text lets it succeed again.
    void SetFailure(const CString& command, const CString& error, int result = -1);

private:
    std::optional<Reply> Answer(const CTOCRequestPacket& request);

    mutable std::mutex m_lock;
    std::map<CString, CTOCSequence> m_sequences;
    std::vector<CTOCSequence> m_sent;
    CString m_lastLoaded;
    CTOCSampleID m_sampleIds;
    std::vector<CTOCSampleID> m_sentSampleIds;
    std::map<CString, std::pair<int, CString>> m_failures;
};

// A sequence row of the type with one primary method.
CTOCSequenceRow SequenceRow(const CString& id, int type, const CString& method, int reps = 1,
                            double grams = -1.0);

} // namespace panel_testing
