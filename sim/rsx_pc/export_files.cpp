/*
 * Writes the text of a received CSV or LIMS export packet into a folder, under the name the packet
 * asks for. WriteExportFile checks that name with IsSafeExportName before building the path, and
 * adds the packet's date unless the third argument is "Y".
 */
#include "sim/rsx_pc/export_files.h"

#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/protocol/rsx_request_packet.h"

#include <cstdio>

namespace rsx_pc {

namespace {

constexpr std::size_t kMaxNameLength = 200;

// "Run1.csv" as "Run1_20240105.csv" for the packet's date.
std::string Stamped(const std::string& name, const COleDateTime& when) {
    char stamp[16];
    std::snprintf(stamp, sizeof(stamp), "_%04d%02d%02d", when.GetYear(), when.GetMonth(), when.GetDay());
    const std::size_t dot = name.rfind('.');
    // The stamp goes before the last dot: "a.b.csv" becomes "a.b_20240105.csv", and a name without
    // a dot gets it at the end.
    return dot == std::string::npos ? name + stamp : name.substr(0, dot) + stamp + name.substr(dot);
}

} // namespace

bool IsSafeExportName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char ch : name) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        if (ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
            return false;
        }
    }
    return true;
}

bool WriteExportFile(const std::string& folder, const ReceivedPacket& request) {
    if ((request.dataType != TOC_DT_CSV_DATA && request.dataType != TOC_DT_LIMS_DATA) || !request.packet) {
        return false;
    }
    const auto* buffer = dynamic_cast<const ExportTextBuffer*>(request.packet->GetObjectW());
    const std::string target = request.arguments[0].ToUtf8();
    if (buffer == nullptr || !IsSafeExportName(target)) {
        return false;
    }
    const bool plain = request.arguments[2] == CString("Y");
    const std::string name = plain ? target : Stamped(target, request.timeStamp);
    const bool append = request.arguments[1] == CString("Y");
    std::FILE* file = std::fopen((folder + "/" + name).c_str(), append ? "ab" : "wb");
    if (file == nullptr) {
        return false;
    }
    const std::string bytes = buffer->m_strData.ToUtf8();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // reveals errors in flushing buffered bytes.
    return std::fclose(file) == 0 && written;
}

} // namespace rsx_pc
