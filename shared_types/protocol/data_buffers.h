#pragma once

// Bulk data that travels as a record: one detector signal trace, and the
// text of one LIMS or CSV export record. None writes a format version.
#include "platform/core/cstring.h"
#include "platform/core/object.h"

#include <array>

class CTOCRawSignalDataBuffer : public CObject {
    DECLARE_SERIAL(CTOCRawSignalDataBuffer)
public:
    static constexpr WORD kMaxSamples = 1200;

    CTOCRawSignalDataBuffer();
    // Copies the count and the samples it covers.
    CTOCRawSignalDataBuffer(const CTOCRawSignalDataBuffer& other);
    // Clears every sample first, then copies as the copy constructor does.
    CTOCRawSignalDataBuffer& operator=(const CTOCRawSignalDataBuffer& other);
    ~CTOCRawSignalDataBuffer() override;

    // 0 when the sample was added; -1 when the buffer is full.
    int AddData(unsigned short value);
    void Initialize();
    // The count, then that many samples. An image with more samples than the
    // buffer holds is refused.
    void Serialize(CArchive& ar) override;

    std::array<WORD, kMaxSamples> m_wData;
    WORD m_wCount;

private:
    // The count, bounded by the array whatever a user set it to.
    WORD HeldCount() const;
};

// The LIMS and CSV buffers behave alike; they differ in the class name that
// tells the RSX PC what the text is.
class ExportTextBuffer : public CObject {
public:
    // Appends the text as it is, without a separator.
    void AddData(CString text);
    void Initialize();
    void Serialize(CArchive& ar) override;

    CString m_strData;

protected:
    ExportTextBuffer() = default;
    ExportTextBuffer(const ExportTextBuffer&) = default;
    ExportTextBuffer& operator=(const ExportTextBuffer&) = default;
};

class CTOCLIMSDataBuffer : public ExportTextBuffer {
    DECLARE_SERIAL(CTOCLIMSDataBuffer)
public:
    CTOCLIMSDataBuffer() = default;
    CTOCLIMSDataBuffer(const CTOCLIMSDataBuffer&) = default;
    CTOCLIMSDataBuffer& operator=(const CTOCLIMSDataBuffer&) = default;
};

class CTOCCSVDataBuffer : public ExportTextBuffer {
    DECLARE_SERIAL(CTOCCSVDataBuffer)
public:
    CTOCCSVDataBuffer() = default;
    CTOCCSVDataBuffer(const CTOCCSVDataBuffer&) = default;
    CTOCCSVDataBuffer& operator=(const CTOCCSVDataBuffer&) = default;
};
