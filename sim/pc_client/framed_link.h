#pragma once

// One TCP connection carrying length-framed messages: a 4-byte big-endian
// length that counts itself, then the bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace pc_client {

class FramedLink {
public:
    FramedLink() = default;
    ~FramedLink();
    FramedLink(const FramedLink&) = delete;
    FramedLink& operator=(const FramedLink&) = delete;

    // Connects to a dotted IPv4 address, from the local address `from` when
    // one is given (a loop-back one stands for another machine); false when
    // it cannot.
    bool Connect(const std::string& address, std::uint16_t port, const std::string& from = std::string());
    // Takes over a connected socket, one a listener accepted.
    void Adopt(int socket);
    bool IsOpen() const { return m_socket >= 0; }
    bool Send(const std::vector<std::uint8_t>& message);
    // Sends raw bytes as they are (for tests of broken frames).
    bool SendRaw(const std::vector<std::uint8_t>& bytes);
    // False when the peer closed the connection or the frame is not sound.
    bool Receive(std::vector<std::uint8_t>& message);
    // True once the peer has ended the connection (anything it still sends
    // is read and dropped); false when it is still open after `hostMs`
    // milliseconds of host time.
    bool EndedWithin(int hostMs);
    void Close();

private:
    bool ReceiveExact(std::uint8_t* data, std::size_t count);

    int m_socket = -1;
};

// The address the socket module binds a PC port to: the first IPv4 address
// of the host's own name, or the loop-back address when it has none.
std::string OwnAddress();

} // namespace pc_client
