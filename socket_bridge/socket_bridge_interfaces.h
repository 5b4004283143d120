#pragma once

// What users of the socket module see: its classes and interfaces, created
// by class identifier through CoCreateInstance. The module itself is never
// linked.
//
// A message is any byte string; on the wire it is one frame: a 4-byte
// big-endian length that counts itself (message length + 4), then the bytes.
#include "platform/com/unknown.h"

struct IClientSocket : IUnknown {
    // Sends the `buflen` bytes at `Data` as one frame; S_OK only when the
    // whole frame has gone, E_FAIL otherwise (also for a negative `buflen`).
    virtual HRESULT Send(LPSTR Data, INT buflen) = 0;
    // Waits for the next whole frame. On S_OK `*Data` holds its message in
    // task memory (the caller frees it with CoTaskMemFree; a block even for
    // an empty message) and `*buflen` its length. E_FAIL when the peer closed the
    // connection, on a socket error, when memory runs out and when the length
    // field is below 4 or above 16 MiB; the connection is unusable then.
    virtual HRESULT Receive(BYTE** Data, INT* buflen) = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IClientSocket() = default;
};

// Offered by every connection object through QueryInterface: who is at the
// other end, so that a server can tell its clients apart by address.
struct IClientSocketPeer : IUnknown {
    // The peer's IPv4 address in host byte order; E_FAIL when the connection
    // has no peer (closed, or never connected).
    virtual HRESULT GetPeerAddress(ULONG* ipv4) = 0;

protected:
    ~IClientSocketPeer() = default;
};

// Offered by every connection object through QueryInterface: bounds on what
// a peer that has not identified itself may make the receiving side wait for
// or hold. Times are milliseconds of platform time; 0 means no bound.
struct IClientSocketLimits : IUnknown {
    // From now on: the next whole frame must have arrived within
    // `nextFrameMs` (once; later frames are not timed from their start), the
    // rest of every frame within `frameMs` of its first byte, and no frame
    // may be longer than `maxFrameBytes` (0: the 16 MiB frame limit). A
    // receive that meets a bound fails, and the connection is unusable then.
    virtual HRESULT SetReceiveLimits(ULONG nextFrameMs, ULONG frameMs, ULONG maxFrameBytes) = 0;
    // Waits, within the limits, for the length field of the next frame and
    // gives the frame's length (message + 4); the frame stays to be received.
    // E_FAIL as Receive fails.
    virtual HRESULT PeekFrameLength(ULONG* frameBytes) = 0;

protected:
    ~IClientSocketLimits() = default;
};

struct IServerSocket : IUnknown {
    // Listens on `port` at the address set with SetServerIPAddress, or else
    // at the first address of the own host name (all addresses when that is
    // only a loop-back address). `backlog` is not used.
    virtual HRESULT Instantiate(USHORT port, SHORT backlog) = 0;
    // Waits for one connection; `*iid` must be IID_IClientSocket.
    virtual HRESULT Accept(IID* iid, IUnknown** ppI) = 0;
    virtual HRESULT Close() = 0;
    // A dotted IPv4 address, used at the next Instantiate.
    virtual HRESULT SetServerIPAddress(LPWSTR szIPAddress) = 0;

protected:
    ~IServerSocket() = default;
};

struct IConnectClient : IUnknown {
    // Connects to `IPAddress` (dotted IPv4 address or host name) on `port`
    // and returns the connection; `*iid` must be IID_IClientSocket. A
    // positive `Timeout` limits the connection attempt to that many seconds.
    virtual HRESULT Instantiate(LPWSTR IPAddress, USHORT port, SHORT Timeout, IID* iid, IUnknown** ppI) = 0;

protected:
    ~IConnectClient() = default;
};

inline constexpr IID IID_IClientSocket = {
    0x178C33F2, 0xACD0, 0x4996, {0x8B, 0xD5, 0x61, 0x3A, 0xCB, 0x73, 0xF5, 0x5B}};
inline constexpr IID IID_IClientSocketPeer = {
    0x5B0E8A51, 0x7C2D, 0x4E19, {0x9A, 0x3F, 0x2C, 0x61, 0xD4, 0x08, 0xB7, 0xE2}};
inline constexpr IID IID_IClientSocketLimits = {
    0x9C47D2B3, 0x1E65, 0x4A8F, {0xB2, 0x0D, 0x7E, 0x93, 0x5A, 0xC1, 0x46, 0x2F}};
inline constexpr IID IID_IServerSocket = {
    0xF14BF141, 0xB09C, 0x438F, {0x84, 0x84, 0x72, 0x56, 0x4C, 0x53, 0x80, 0x54}};
inline constexpr IID IID_IConnectClient = {
    0xAECAF98F, 0x3014, 0x4EA8, {0xB1, 0xDB, 0x8B, 0xE7, 0x45, 0x47, 0xF3, 0xF8}};

inline constexpr CLSID CLSID_ConnectClient = {
    0x6727026D, 0x0F10, 0x43FA, {0xA1, 0x2A, 0xA3, 0xD1, 0x25, 0x30, 0x0D, 0xA9}};
inline constexpr CLSID CLSID_ClientSocket = {
    0xCDBEA107, 0x6A3C, 0x439E, {0xBC, 0xD2, 0xA2, 0xAA, 0x8A, 0xBE, 0xBC, 0x6C}};
inline constexpr CLSID CLSID_ServerSocket = {
    0xFD952945, 0x3202, 0x437A, {0xBA, 0x0F, 0xFD, 0x24, 0xB6, 0x23, 0x53, 0x47}};

// The type library's identifier (version 1.0, "SocketBridge 1.0 Type Library").
inline constexpr GUID LIBID_SocketBridgeLib = {
    0x4470E84B, 0x9CAF, 0x42F7, {0xBE, 0xDB, 0x88, 0x07, 0x03, 0xF8, 0xD2, 0xB1}};
