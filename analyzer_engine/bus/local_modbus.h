#pragma once

// The instrument bus: the Modbus master that owns the serial port wired to
// the RS-485 line. It carries out Modbus transfers in ASCII framing (the
// mode it is built in) or RTU framing (reached only through stored
// settings), reads replies byte by byte with its own time-outs, and sends
// the CR-terminated text commands of the syringe pump ("/1...") and the XYZ
// autosampler ("^1...") on the same line. One instance, created on first use.
#include "analyzer_engine/bus/modbus.h"
#include "platform/serial/serial_port.h"

class CLocalModbus : public CModbus {
public:
    static const CRuntimeClass classCLocalModbus;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override;

    // The single instance, created (and its port opened) on the first call.
    // Creation is not locked: the core creates it before other threads start.
    static CLocalModbus* GetInstance();
    // Deletes the instance (closing the port); returns 0.
    static int Release();

    // One register with the attempt count; the value is 0 on failure.
    ModbusErrorCode ReadSingleRegister(int slave, int registerAddress, WORD& value);
    ModbusErrorCode WriteSingleRegister(int slave, int registerAddress, WORD value);
    // Sends one text command (CR included) and copies the reply, at most
    // 256 bytes and without a terminator, into `reply` (256 bytes or more).
    // 1 on success, 0 when both attempts failed.
    int SendCommand(CString command, BYTE* reply);
    // Closes and reopens the port; port 0, baud 0 and parity 255 keep the
    // stored values. True when the port is open and configured.
    bool UpdateSerialConfig(BYTE port, DWORD baudRate, BYTE parity);

    ModbusErrorCode TxRxMessage(const ByteBuffer& request, int requestLength, ByteBuffer& reply,
                                int expectedReplyLength, int& replyLength, ByteBuffer& raw,
                                int& rawLength) override;
    CString GetErrorDescription(ModbusErrorCode code) override;
    bool IsPortOpen() override;
    void Serialize(CArchive& ar) override;

    ~CLocalModbus() override;

    static constexpr WORD kModeRtu = 0;
    static constexpr WORD kModeAscii = 1;
    static constexpr int kReplyBufferSize = 1024;
    static constexpr int kTextReplySize = 256;

protected:
    CLocalModbus();

    bool ClosePort();
    bool SetTimeouts(bool rtu);
    bool WriteQuery(const BYTE* frame, int length);
    bool ReadResponseASCII(BYTE* buffer, int size, DWORD& count);
    bool ReadResponse_Generic485_ASCII(BYTE* buffer, int size, DWORD& count);
    bool ReadResponseRTU(BYTE* buffer, int size, DWORD& count);
    ModbusErrorCode TxRxMessageAscii(const ByteBuffer& request, ByteBuffer& reply, int& replyLength,
                                     ByteBuffer& raw, int& rawLength);
    ModbusErrorCode TxRxMessageRtu(const ByteBuffer& request, ByteBuffer& reply, int& replyLength);
    ModbusErrorCode TxRxMessage_Generic485_Ascii(const BYTE* command, int length, ByteBuffer& reply,
                                                 DWORD& count);

    // Settings, in the order of the stored form.
    DWORD m_dwReadIntervalTimeout = 10;
    DWORD m_dwTotalTimeout = 500;
    BYTE m_byPortNumber = 1;
    BYTE m_byParity = platform::NOPARITY;
    DWORD m_dwBaudRate = 9600;
    BYTE m_byStopBits = platform::ONESTOPBIT;
    BYTE m_byFlowControl = 0; // bit 0 DTR/DSR, bit 1 RTS/CTS, bit 2 XON/XOFF
    WORD m_wTransmissionMode = kModeAscii;
    WORD m_wByteSize = 8;
    platform::SerialPort m_hComHandle;

private:
    struct ReplyStyle;
    bool ReadReply(const ReplyStyle& style, BYTE* buffer, int size, DWORD& count);
    bool EmptyPortBuffers();
    void PauseAfterFailure();

    static CLocalModbus* ms_pInstance;
    // The last text command, for the traces (written under the bus lock).
    static ByteBuffer ms_lastTextCommand;
};
