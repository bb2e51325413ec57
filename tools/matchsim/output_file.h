// A file matchsim writes as one of its outputs (the replay, the page, the
// picture), written so that a match that fails, or a write that fails,
// costs the user nothing they had:
//
// - A new name, or a regular file that is there, is written under a
//   temporary name beside it (".NAME.tmp-XXXXXX") and takes the name only
//   when Commit finds it whole. Until then an old file of that name stays
//   as it was; Abandon, and a file never committed, remove the temporary
//   file and nothing else. The new file keeps the old one's permissions.
// - A symbolic link is followed: the file it names (or would name) is the
//   one written, and the link stays.
// - A name that is neither, a device such as /dev/null, a FIFO or a
//   terminal, is written directly, as a shell's > would, and is never
//   renamed or removed. Opening a FIFO waits for its reader.
#ifndef MATCHSIM_OUTPUT_FILE_H_
#define MATCHSIM_OUTPUT_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace matchsim {

/// Why files cannot be made in `folder` (an errno value), 0 if they can.
int FolderProblem(const std::string& folder);

class OutputFile {
 public:
  OutputFile() = default;
  /// Abandons a file that was opened and not committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Whether `path` can be written, found without creating anything: its
  /// folder must let a file be made, and a file already there must be
  /// writable itself (a read-only file is not replaced). False with the
  /// reason in *error ("cannot write PATH: Is a directory").
  static bool Check(const std::string& path, std::string* error);

  /// Opens the temporary file beside `path` (or the device); false with
  /// the reason in *error.
  bool Open(const std::string& path, std::string* error);
  /// Writes `bytes`; the first failure is kept, and later writes are
  /// dropped.
  void Write(std::string_view bytes);
  /// Writes what is buffered, to find out early whether writing fails;
  /// false with the reason in *error.
  bool Flush(std::string* error);
  /// Writes the rest, closes the file and gives it its name; false with the
  /// reason in *error ("could not write PATH: No space left on device"),
  /// and then the temporary file is gone and an old file stays as it was.
  bool Commit(std::string* error);
  /// Closes the file and removes the temporary one.
  void Abandon();

  bool open() const { return mFile != nullptr; }

 private:
  std::string Failure(const char* verb, int error) const;

  std::FILE* mFile = nullptr;
  std::string mPath;       // as given, for messages
  std::string mTarget;     // the name it takes, links followed
  std::string mTemporary;  // empty when written directly
  int mError = 0;          // errno of the first failed write
};

}  // namespace matchsim

#endif  // MATCHSIM_OUTPUT_FILE_H_
