/*
 * Makes a league's folder, and writes and reads the files in it. WriteFile and ReadFile do the
 * work on whole files and know nothing of their content. LoadConfig and LoadResult read the text
 * and leave the checking to ReadConfigJson and ReadResultFile. Create has to succeed before a file
 * is written into the folder, as WriteFile makes no directories.
 */
#include "folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace league {
namespace {

bool MakeDirectory(const std::string& path, std::string* error) {
  // EEXIST is no failure yet, since the folder may be there from an earlier run. It also comes
  // when a plain file has the name, so stat decides; it follows links, and a link to a folder will
  // do.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    *error = "cannot create the folder " + path + ": a file of that name is in the way";
    return false;
  }
  *error = "cannot create the folder " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool ResultsFolder::Create(std::string* error) const {
  // The folder's parents, then the folder and its two subfolders.
  std::error_code failure;
  const std::size_t slash = mDir.rfind('/');
  // Without a slash ("league") or with only a leading one ("/league") there is no parent to make,
  // and failure stays clear. For "out/june/league" this makes out/june.
  if (slash != std::string::npos && slash > 0)
    std::filesystem::create_directories(mDir.substr(0, slash), failure);
  if (failure) {
    *error = "cannot create the folder " + mDir.substr(0, slash) + ": " + failure.message();
    return false;
  }
  // mkdir makes one level at a time, so the folder comes before its subfolders. The chain stops at
  // the first failure, whose reason stays in *error.
  return MakeDirectory(mDir, error) && MakeDirectory(mDir + "/matches", error) &&
         MakeDirectory(mDir + "/failed", error);
}

bool ResultsFolder::WriteFile(const std::string& path, const std::string& text, std::string* error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file lies beside its target because rename cannot cross file systems. The
  // process number keeps two processes writing the same file out of each other's temporary.
  const std::string temporary = folder + "/." + name + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  // write may take only part of the text, so the loop goes on from what is done; a call
  // interrupted by a signal is simply repeated.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // On disk before it takes the name, so that a crash of the machine
  // leaves the old file or the new one, never an empty one.
  const bool written = done == text.size() && fsync(fd) == 0;
  // close may change errno, so the cause of a failed write or flush is kept for the message.
  const int saved = errno;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(written ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ResultsFolder::ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  // For an empty file this sets the fail bit of content, not of in, so the file reads as empty
  // text and not as an error.
  content << in.rdbuf();
  *text = content.str();
  return !in.bad();
}

bool ResultsFolder::LoadConfig(LeagueConfig* config, std::string* error) const {
  std::string text;
  if (!ReadFile(ConfigPath(), &text)) {
    *error = "no configuration in " + mDir;
    return false;
  }
  if (!ReadConfigJson(text, config, error)) {
    *error = ConfigPath() + ": " + *error;
    return false;
  }
  return true;
}

bool ResultsFolder::LoadResult(const LeagueConfig& config, const JobId& job, MatchRecord* record,
                               std::string* why) const {
  // Cleared first, as an empty reason is how the caller tells a match without a file from one
  // whose file is bad.
  why->clear();
  std::string text;
  if (!ReadFile(ResultPath(job), &text)) return false;
  return ReadResultFile(text, config, job, record, why);
}

}  // namespace league
