/*
 * Keeps an output's old content until the new one is complete. Open follows links, runs the same
 * Problem test as Check, and opens either the device itself or a temporary file; Write and Flush
 * go through stdio and keep the first errno in mError; Commit flushes, closes and renames. Abandon
 * is the one clean-up path, shared by Open, a failed Commit and the destructor. A non-empty
 * mTemporary means a temporary file still has to be renamed or removed.
 */
#include "output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace matchsim {
namespace {

// "a.svg" gives ".", "/a.svg" gives "/" and "out/a.svg" gives "out". The root is its own case
// because the cut would leave an empty string.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with its last part's symbolic links followed, as far as they lead
// (to a name that does not exist yet, if the last link dangles).
std::string FollowLinks(std::string path) {
  // The bound ends a ring of links; the path left over then fails in Problem's stat.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    target[n] = '\0';
    // A relative target counts from the link's own folder: "out/a" pointing to "b" becomes
    // "out/b".
    path = target[0] == '/' ? std::string(target) : Folder(path) + "/" + target;
  }
  return path;
}

// Why `target` (links followed) cannot be written as an output, 0 if it
// can; *direct tells whether it is written in place.
int Problem(const std::string& target, bool* direct) {
  *direct = false;
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return errno == ENOENT ? FolderProblem(Folder(target)) : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // rename needs rights on the folder only and would replace a read-only file, so the file's own
  // permission is asked here.
  if (access(target.c_str(), W_OK) != 0) return errno;
  if (!S_ISREG(st.st_mode)) {
    *direct = true;
    return 0;
  }
  return FolderProblem(Folder(target));
}

}  // namespace

int FolderProblem(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return access(folder.c_str(), W_OK | X_OK) != 0 ? errno : 0;
}

OutputFile::~OutputFile() { Abandon(); }

std::string OutputFile::Failure(const char* verb, int error) const {
  return std::string(verb) + " write " + mPath + ": " + std::strerror(error);
}

bool OutputFile::Check(const std::string& path, std::string* error) {
  bool direct = false;
  const int problem = Problem(FollowLinks(path), &direct);
  if (problem == 0) return true;
  *error = "cannot write " + path + ": " + std::strerror(problem);
  return false;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Abandon();
  mPath = path;
  mTarget = FollowLinks(path);
  mError = 0;
  bool direct = false;
  int problem = Problem(mTarget, &direct);
  int fd = -1;
  if (problem == 0 && direct) {
    fd = ::open(mTarget.c_str(), O_WRONLY | O_CLOEXEC);
  } else if (problem == 0) {
    const std::size_t slash = mTarget.rfind('/');
    const std::string name = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
    // Same folder as the target, since rename cannot cross file systems. mkostemp fills in the X's
    // in place.
    std::string temporary = Folder(mTarget) + "/." + name + ".tmp-XXXXXX";
    fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd >= 0) {
      // Set only once the file exists, so Abandon never unlinks a name that was not created here.
      mTemporary = temporary;
      // The permissions of the file it replaces, else those a new file gets.
      struct stat st;
      mode_t mode;
      if (stat(mTarget.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
      } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0644, where mkostemp alone would leave 0600.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
      }
      fchmod(fd, mode);
    }
  }
  if (problem == 0 && fd < 0) problem = errno;
  // Until fdopen succeeds nothing else owns fd, so it is closed by hand, after errno is saved from
  // being overwritten.
  if (problem == 0 && (mFile = fdopen(fd, "w")) == nullptr) {
    problem = errno;
    close(fd);
  }
  if (problem == 0) return true;
  *error = Failure("cannot", problem);
  Abandon();
  return false;
}

void OutputFile::Write(std::string_view bytes) {
  if (mFile == nullptr || mError != 0) return;
  errno = 0;
  // errno was cleared first, so a short write that sets none is still recorded, as EIO.
  if (std::fwrite(bytes.data(), 1, bytes.size(), mFile) != bytes.size()) mError = errno != 0 ? errno : EIO;
}

bool OutputFile::Flush(std::string* error) {
  if (mFile != nullptr && mError == 0 && std::fflush(mFile) != 0) mError = errno;
  if (mError == 0) return true;
  *error = Failure("cannot", mError);
  return false;
}

bool OutputFile::Commit(std::string* error) {
  if (mFile == nullptr) {
    *error = Failure("could not", EBADF);
    return false;
  }
  if (mError == 0 && std::fflush(mFile) != 0) mError = errno;
  // Closes even after an error, to release the stream, and can itself report a late write failure;
  // hence the rename comes after it.
  if (std::fclose(mFile) != 0 && mError == 0) mError = errno;
  mFile = nullptr;
  if (mError == 0 && !mTemporary.empty() && rename(mTemporary.c_str(), mTarget.c_str()) != 0) mError = errno;
  if (mError == 0) {
    // The temporary name is gone after the rename; forgetting it keeps the destructor from
    // unlinking it.
    mTemporary.clear();
    return true;
  }
  *error = Failure("could not", mError);
  Abandon();
  return false;
}

// Both members are reset, so a second call does nothing. A device leaves mTemporary empty and is
// only closed.
void OutputFile::Abandon() {
  if (mFile != nullptr) std::fclose(mFile);
  mFile = nullptr;
  if (!mTemporary.empty()) unlink(mTemporary.c_str());
  mTemporary.clear();
}

}  // namespace matchsim
