// A scripted SNTP server for tests: a UDP socket on 127.0.0.1 (or another address) and a free port that
// answers the first datagram it gets with chosen bytes, from itself, from another socket (a
// spoofing sender), from the other socket first and then itself, or not at all. Records the
// request. Like a real server it copies the request's transmit timestamp (bytes 40-47) into the
// answer's originate timestamp (bytes 24-31) when the answer is long enough to hold it; playing
// ntpd's rate-limit answer it copies it into the receive and transmit timestamps too. Its
// forgeries are packets of a server that has the time, with transmit seconds 0 (the year 2036),
// so that taking one shows: from another socket with the right originate (a sender who saw the
// request), or from the server's own socket with a wrong one (a sender who forges the server's
// address but cannot see the request).
#pragma once
#include <string>
#include <thread>

class udpresponder {
 public:
  enum mode {
    reply,          // the answer
    silent,         // nothing
    spoofed,        // only a forgery from another socket
    spoofedfirst,   // a forgery from another socket, then the answer
    forged,         // only a forgery from the server's socket, originate wrong in one bit
    forgedfirst,    // that forgery, then the answer
    copiedstamps,   // the answer with the request's stamp at 24, 32 and 40, as ntpd's kiss-o'-death
  };
  // address: a numeric IPv4 or IPv6 address; ok() tells whether a socket could be bound there.
  // forgerysize: the bytes of each forgery (48, or more with zeros after the header).
  udpresponder(mode m, std::string answer, int waitseconds = 6, const char *address = "127.0.0.1",
               std::size_t forgerysize = 48);
  ~udpresponder();
  int port() const { return m_port; }
  bool ok() const { return m_sock >= 0; }
  std::string request();   // waits for the server thread, then gives the bytes it received
  int requestport();       // the same wait, then the port the request came from (0: none)

 private:
  void run();
  mode m_mode;
  std::string m_answer, m_request;
  long long m_sock = -1, m_other = -1;
  int m_port = 0;
  int m_fromport = 0;
  int m_wait;
  std::size_t m_forgerysize;
  std::thread m_thread;
};
