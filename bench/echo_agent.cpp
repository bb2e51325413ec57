// The end-to-end benchmark's baseline: an agent that does only what every
// agent must do with a message and nothing else. It reads length-prefixed
// messages on descriptor 3 through the same buffered reader as strikel,
// echoes each on standard output as strikel does, and answers on descriptor
// 4: "I" to an initialisation ('D'), "D" to think time and sensations ('K',
// 'S'), nothing to anything else. No parsing, no world model, no decision.
#include <sys/select.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>

#include "quorvin/readbufffd.h"

namespace {

const int kReadFd = 3;
const int kWriteFd = 4;

bool WaitForInput() {
  fd_set readFds;
  FD_ZERO(&readFds);
  FD_SET(kReadFd, &readFds);
  return select(kReadFd + 1, &readFds, nullptr, nullptr, nullptr) > 0;
}

// As the agent's link: at most 100 attempts, each a read and, when no whole
// message is there, a wait.
bool GetInput(quorvin::ReadBuffFD& reader, char** buffer, unsigned int* size) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int n = reader.readLengthPrefixed(buffer, size);
    if (n < 0) return false;
    if (n > 0) {
      if (static_cast<unsigned int>(n) == *size) return false;
      (*buffer)[n] = '\0';
      return true;
    }
    if (!WaitForInput()) return false;
  }
  return false;
}

// One frame, assembled in the message buffer and sent with one write.
void PutOutput(char* buffer, const char* text) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  buffer[0] = static_cast<char>(n >> 24);
  buffer[1] = static_cast<char>(n >> 16);
  buffer[2] = static_cast<char>(n >> 8);
  buffer[3] = static_cast<char>(n);
  std::memcpy(buffer + 4, text, n);
  if (write(kWriteFd, buffer, n + 4) < 0) {
    // Nothing to do: the simulator ends the run through the input.
  }
}

}  // namespace

int main() {
  unsigned int size = 8192;
  char* buffer = new char[size];
  quorvin::ReadBuffFD reader(kReadFd);
  while (GetInput(reader, &buffer, &size)) {
    std::cout << "Msg von Server an Spieler: " << buffer << "\n";
    switch (buffer[0]) {
      case 'D':
        PutOutput(buffer, "I");
        break;
      case 'K':
      case 'S':
        PutOutput(buffer, "D");
        break;
      default:
        break;
    }
  }
  delete[] buffer;
  return 0;
}
