// A scripted SNTP server for tests: a UDP socket on 127.0.0.1 and a free port that answers the
// first datagram it gets with chosen bytes, from itself, from another socket (a spoofing
// sender), from the other socket first and then itself, or not at all. Records the request.
#pragma once
#include <string>
#include <thread>

class udpresponder {
 public:
  enum mode { reply, silent, spoofed, spoofedfirst };
  udpresponder(mode m, std::string answer, int waitseconds = 6);
  ~udpresponder();
  int port() const { return m_port; }
  std::string request();   // waits for the server thread, then gives the bytes it received

 private:
  void run();
  mode m_mode;
  std::string m_answer, m_request;
  long long m_sock = -1, m_other = -1;
  int m_port = 0;
  int m_wait;
  std::thread m_thread;
};
