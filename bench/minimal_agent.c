/* The end-to-end benchmark's baseline: the least any agent must do with a
 * message. It reads each length-prefixed message from descriptor 3 with
 * plain blocking reads, echoes it on standard output as strikel does, and
 * answers on descriptor 4 with one write: "I" to an initialisation ('D'),
 * "D" to think time and sensations ('K', 'S'), nothing to anything else. No
 * parsing, no world model, no decision. It is written in C on purpose, apart
 * from the project's own libraries, so that it stays a fixed reference point
 * whatever those libraries become.
 *
 * With --body it also asks for a body, in its answer to the first sensation:
 * "A(create)" and "A(init (unum K) (teamname NAME))" from its --unum and
 * --teamname, before the "D" and in the same write. The body then stands
 * beside the field and the agent gets the full sensations, vision and all,
 * as a playing agent does; without --body it gets the game state alone.
 *
 * Frame: 4 bytes of body length, unsigned, big-endian, then the body. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

/* Appends `text` as one frame at `out`; the byte after it. */
static char* PutFrame(char* out, const char* text, size_t size) {
  out[0] = (char)(size >> 24);
  out[1] = (char)(size >> 16);
  out[2] = (char)(size >> 8);
  out[3] = (char)size;
  memcpy(out + 4, text, size);
  return out + 4 + size;
}

/* Writes `size` bytes of frames in one call. */
static void Send(const char* frames, size_t size) {
  if (write(kWriteFd, frames, size) < 0) {
    /* Nothing to do: the simulator ends the run through the input. */
  }
}

static void Answer(char reply) {
  const char frame[5] = {0, 0, 0, 1, reply};
  Send(frame, sizeof frame);
}

/* The frames that ask for a body and join the match, then "D": `size`
 * bytes at `out`, or 0 if the name does not fit. */
static size_t BodyAnswer(char* out, size_t room, const char* teamname, const char* unum) {
  char init[256];
  const int n = snprintf(init, sizeof init, "A(init (unum %s) (teamname %s))", unum, teamname);
  if (n < 0 || (size_t)n >= sizeof init || room < 3 * 4 + 9 + (size_t)n + 1) return 0;
  char* end = PutFrame(out, "A(create)", 9);
  end = PutFrame(end, init, (size_t)n);
  end = PutFrame(end, "D", 1);
  return (size_t)(end - out);
}

int main(int argc, char** argv) {
  int wantBody = 0;
  const char* teamname = "Baseline";
  const char* unum = "1";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--body") == 0) {
      wantBody = 1;
    } else if (i + 1 < argc && strcmp(argv[i], "--teamname") == 0) {
      teamname = argv[++i];
    } else if (i + 1 < argc && strcmp(argv[i], "--unum") == 0) {
      unum = argv[++i];
    }
  }
  char bodyAnswer[512];
  const size_t bodyAnswerSize = wantBody ? BodyAnswer(bodyAnswer, sizeof bodyAnswer, teamname, unum) : 0;
  if (wantBody && bodyAnswerSize == 0) {
    fputs("minimal_agent: the team name or number is too long\n", stderr);
    return 2;
  }
  int asked = 0;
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
    if (body[0] == 'S' && bodyAnswerSize > 0 && !asked) {
      Send(bodyAnswer, bodyAnswerSize);
      asked = 1;
    } else if (body[0] == 'K' || body[0] == 'S') {
      Answer('D');
    }
  }
  free(body);
  return 0;
}
