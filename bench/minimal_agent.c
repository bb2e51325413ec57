/* The end-to-end benchmark's baseline: the least any agent must do with a
 * message. It reads each length-prefixed message from descriptor 3 with
 * plain blocking reads, echoes it on standard output as strikel does, and
 * answers on descriptor 4 with one write: "I" to an initialisation ('D'),
 * "D" to think time and sensations ('K', 'S'), nothing to anything else. No
 * parsing, no world model, no decision. It is written in C on purpose, apart
 * from the project's own libraries, so that it stays a fixed reference point
 * whatever those libraries become.
 *
 * Frame: 4 bytes of body length, unsigned, big-endian, then the body. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kReadFd = 3, kWriteFd = 4, kMaxBody = 1 << 20 };

/* Reads exactly `size` bytes; 0 at end of input or on an error. */
static int ReadFully(char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = read(kReadFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    size -= (size_t)n;
  }
  return 1;
}

static void Answer(char reply) {
  const char frame[5] = {0, 0, 0, 1, reply};
  if (write(kWriteFd, frame, sizeof frame) < 0) {
    /* Nothing to do: the simulator ends the run through the input. */
  }
}

int main(void) {
  char* body = malloc(kMaxBody + 1);
  unsigned char header[4];
  if (body == NULL) return 1;
  while (ReadFully((char*)header, sizeof header)) {
    const uint32_t n = ((uint32_t)header[0] << 24) | ((uint32_t)header[1] << 16) |
                       ((uint32_t)header[2] << 8) | (uint32_t)header[3];
    if (n > kMaxBody || !ReadFully(body, n)) break;
    body[n] = '\0';
    fputs("Msg von Server an Spieler: ", stdout);
    fwrite(body, 1, n, stdout);
    fputc('\n', stdout);
    if (n == 0) continue;
    if (body[0] == 'D') Answer('I');
    if (body[0] == 'K' || body[0] == 'S') Answer('D');
  }
  free(body);
  return 0;
}
