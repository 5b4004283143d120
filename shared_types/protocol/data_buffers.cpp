/*
 * Holds a bounded signal trace and growing export text, and moves both through an archive. The
 * trace's count is public, so copying and storing go through HeldCount, which keeps them inside
 * the array.
 */
#include "shared_types/protocol/data_buffers.h"

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"

#include <algorithm>

IMPLEMENT_SERIAL(CTOCRawSignalDataBuffer, CObject, 1)
IMPLEMENT_SERIAL(CTOCLIMSDataBuffer, CObject, 1)
IMPLEMENT_SERIAL(CTOCCSVDataBuffer, CObject, 1)

CTOCRawSignalDataBuffer::CTOCRawSignalDataBuffer() {
    Initialize();
}

CTOCRawSignalDataBuffer::CTOCRawSignalDataBuffer(const CTOCRawSignalDataBuffer& other) : CObject() {
    Initialize();
    *this = other;
}

CTOCRawSignalDataBuffer& CTOCRawSignalDataBuffer::operator=(const CTOCRawSignalDataBuffer& other) {
    if (this != &other) {
        // Samples past the copied count would otherwise keep their old values.
        m_wData.fill(0);
        m_wCount = other.HeldCount();
        std::copy_n(other.m_wData.begin(), m_wCount, m_wData.begin());
    }
    return *this;
}

CTOCRawSignalDataBuffer::~CTOCRawSignalDataBuffer() = default;

int CTOCRawSignalDataBuffer::AddData(unsigned short value) {
    // A full buffer refuses the sample and stays unchanged.
    if (m_wCount >= kMaxSamples) {
        return -1;
    }
    m_wData[m_wCount++] = value;
    return 0;
}

WORD CTOCRawSignalDataBuffer::HeldCount() const {
    // A count set to 5000 is treated as 1200.
    return std::min(m_wCount, kMaxSamples);
}

void CTOCRawSignalDataBuffer::Initialize() {
    m_wData.fill(0);
    m_wCount = 0;
}

void CTOCRawSignalDataBuffer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const WORD count = HeldCount();
        ar << count;
        // Three samples make an image of 2 + 6 = 8 bytes.
        ar.Write(m_wData.data(), count * sizeof(WORD));
        return;
    }
    WORD count = 0;
    ar >> count;
    // The array holds kMaxSamples; a longer trace is a damaged image.
    if (count > kMaxSamples) {
        // Thrown before any sample or the count is touched.
        throw CArchiveException(CArchiveException::badIndex);
    }
    for (WORD i = 0; i < count; ++i) {
        ar >> m_wData[i];
    }
    // Set last, so a load that breaks off keeps the old count.
    m_wCount = count;
}

void ExportTextBuffer::AddData(CString text) {
    m_strData += text;
}

void ExportTextBuffer::Initialize() {
    m_strData.Empty();
}

void ExportTextBuffer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strData;
    } else {
        // Loading replaces the text; only AddData appends.
        ar >> m_strData;
    }
}
