/*
 * Acts as a PC client of the device: Store turns a record into bytes, the link carries them as one
 * frame, and Load fills a record from the answering frame. Request does this for a command with
 * its keys, and LogIn leaves the user and token that later requests carry. The waiting functions
 * probe the device until it answers as hoped, and the run-log functions share one reader that
 * differs only in its filter.
 */
#include "sim/pc_client/pc_session.h"

#include <new>

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "shared_types/records/run_log.h"

namespace pc_client {
namespace {

constexpr int kConnectionFailed = -1000;

// The texts of the run log's entries of the types `wanted` takes.
template <class Wanted> std::vector<std::string> RunLogTextsOf(Session& session, Wanted wanted) {
    std::vector<std::string> texts;
    CTOCResponsePacket answer;
    if (session.Core(_T("GetLogData"), {_T("0")}, answer)) {
        // The cast gives null when the answer holds no data or data of another type. The list is
        // then empty, just as after a failed request, so callers cannot tell these cases from an
        // empty log.
        if (const auto* log = dynamic_cast<const CTOCRunLogHeader*>(answer.GetData())) {
            for (POSITION at = log->m_listRunLog.GetHeadPosition(); at != nullptr;) {
                const CTOCRunLogStruct* entry = log->m_listRunLog.GetNext(at);
                if (wanted(entry->typeRunLog)) {
                    texts.push_back(entry->strDescription.ToUtf8());
                }
            }
        }
    }
    return texts;
}

} // namespace

std::vector<std::uint8_t> Store(CObject& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    // The archive buffers what it writes; closing it first puts the last bytes into the file, so
    // that the length below is the full one.
    ar.Close();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

bool Load(CObject& record, const std::vector<std::uint8_t>& bytes) {
    // CMemFile takes a writable buffer and reads from it in place, so a copy is handed over, which
    // must live until the record is read.
    std::vector<std::uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        record.Serialize(ar);
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        // A damaged count in the bytes can ask for more memory than there is; that counts as
        // unreadable input. The record may be partly filled after a false.
        return false;
    }
    return true;
}

bool Session::RequestBytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& answer) {
    return m_link.Send(bytes) && m_link.Receive(answer);
}

bool Session::Request(const CString& service, const CString& command, std::initializer_list<CString> keys,
                      CTOCResponsePacket& response, CObject* payload, TOCDataType type) {
    CTOCRequestPacket request;
    request.m_strUserID = m_strUser;
    request.m_strRegistrationToken = m_strToken;
    request.m_strService = service;
    request.m_strCommand = command;
    CString* const arguments[] = {&request.m_strArg1, &request.m_strArg2, &request.m_strArg3,
                                  &request.m_strArg4, &request.m_strArg5};
    std::size_t index = 0;
    for (const CString& key : keys) {
        // Keys beyond the fifth are dropped without an error, and unused arguments keep their
        // default.
        if (index < std::size(arguments)) {
            *arguments[index++] = key;
        }
    }
    if (payload != nullptr) {
        request.SetData(payload);
        request.m_nPayloadType = type;
    }
    std::vector<std::uint8_t> answer;
    const bool answered = RequestBytes(Store(request), answer);
    // The payload stays the caller's, so it is taken out of the request before any return. That is
    // why the outcome is kept in `answered` rather than tested at once.
    request.SetData(nullptr);
    if (!answered || !Load(response, answer)) {
        return false;
    }
    // Other values leave m_mode at the last mode reported. The true below says only that an answer
    // was read; whether the device accepted the command is in m_nResultCode.
    if (response.m_nOxidationMode == OXIDATION_MODE_WET_CHEMISTRY ||
        response.m_nOxidationMode == OXIDATION_MODE_COMBUSTION) {
        m_mode = response.m_nOxidationMode;
    }
    return true;
}

int Session::LogIn(const CString& user, const CString& password, int kind) {
    CTOCResponsePacket validated;
    if (!Core(_T("ValidateLocalUser"), {user, password}, validated)) {
        return kConnectionFailed;
    }
    if (validated.m_nResultCode != 0) {
        return validated.m_nResultCode;
    }
    CString kindText;
    kindText.Format(_T("%d"), kind);
    // Set between the two steps because Request writes m_strUser into its packets: RegisterUser is
    // to carry the new name. It stays set even if the registration is refused.
    m_strUser = user;
    CTOCResponsePacket registered;
    if (!Core(_T("RegisterUser"), {user, kindText}, registered)) {
        return kConnectionFailed;
    }
    if (registered.m_nResultCode != 0) {
        return registered.m_nResultCode;
    }
    m_strToken = registered.m_strResult5;
    return 0;
}

bool WaitTillCoreServes(Session& session, int seconds, DWORD pauseMs) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        CTOCResponsePacket answer;
        if (!session.Core(kCoreProbe, {}, answer)) {
            return false;
        }
        if (answer.m_nResultCode == 0) {
            return true;
        }
        // The unsigned difference stays right when the tick count wraps around. The test comes
        // after a probe, so even `seconds` = 0 asks once.
        if (platform::Clock::GetTickCount() - start >= static_cast<DWORD>(seconds) * 1000) {
            return false;
        }
        platform::Event(true, false).Wait(pauseMs);
    }
}

bool CoreStarted(Session& unregistered) {
    // The device's own refusal while it starts (its text 9953).
    static const CString kStillStarting(_T("The device is still starting"));
    CTOCResponsePacket answer;
    // Find gives 0 only when the text begins with the refusal. Any other answer, such as an error
    // about a missing registration, therefore counts as started.
    return unregistered.Core(kCoreProbe, {}, answer) &&
           answer.m_strErrorText.Find(kStillStarting.GetString()) != 0;
}

bool LogInWhenReady(Session& session, const std::string& address, std::uint16_t port, const CString& user,
                    const CString& password, int seconds) {
    constexpr DWORD kPauseMs = 200;
    // For 30 seconds this makes 30 * 1000 / 200 = 150 attempts; the time the attempts take comes
    // on top. Each one begins with a new connection and no token from the attempt before.
    for (int attempt = 0; attempt < seconds * 1000 / static_cast<int>(kPauseMs); ++attempt) {
        session.Close();
        session.SetToken(CString());
        CTOCResponsePacket answer;
        if (session.Connect(address, port) && session.LogIn(user, password) == 0 &&
            session.Core(kCoreProbe, {}, answer) && answer.m_nResultCode == 0) {
            return true;
        }
        platform::Event(true, false).Wait(kPauseMs);
    }
    return false;
}

std::vector<std::string> RunLogTexts(Session& session) {
    return RunLogTextsOf(session, [](RunLogType) { return true; });
}

std::vector<std::string> RunLogComplaints(Session& session) {
    return RunLogTextsOf(session, [](RunLogType type) { return type != RUNLOG_INFO; });
}

std::vector<std::string> RunLogTextsOfType(Session& session, RunLogType type) {
    return RunLogTextsOf(session, [type](RunLogType entry) { return entry == type; });
}

bool LifeLine::Poll(CTOCStatusStruct& status) {
    // The frame holds these 18 characters as plain bytes, without a closing zero and not as a
    // stored record; only the answer is one.
    const std::string text = "Request for packet";
    std::vector<std::uint8_t> answer;
    return m_link.Send(std::vector<std::uint8_t>(text.begin(), text.end())) && m_link.Receive(answer) &&
           Load(status, answer);
}

} // namespace pc_client
