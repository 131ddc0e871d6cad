#include "src/backups/partial_record.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "src/platform/xdg_dirs.hpp"
#include "src/util/hex.hpp"

namespace quoma::backups {
namespace {

constexpr std::string_view kPartialPrefix = ".quoma-backup-";
constexpr std::string_view kPartialSuffix = ".partial";

struct Owner {
  long pid = 0;
  unsigned long long start = 0;  // clock ticks after boot, from /proc/<pid>/stat
  bool operator==(const Owner&) const = default;
};

struct Entry {
  Owner owner;
  std::string path;
};

// The start time of a running process, or nothing when no process has that id.
std::optional<unsigned long long> start_time_of(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields after it are plain numbers. The
  // start time is the 20th of them.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  try {
    return std::stoull(field);
  } catch (...) {
    return std::nullopt;
  }
}

// Read again after a fork: the child is another process.
Owner this_process() {
  thread_local Owner cached;
  const long pid = static_cast<long>(::getpid());
  if (cached.pid != pid) cached = Owner{pid, start_time_of(pid).value_or(0)};
  return cached;
}

bool is_alive(const Owner& owner) { return start_time_of(owner.pid) == owner.start; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> hex_decode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]);
    const int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

std::string hex_of(const std::string& text) {
  return util::hex_encode(std::as_bytes(std::span(text.data(), text.size())));
}

// One entry a line: "<pid> <start time> <path in hexadecimal>". Lines that do not read are
// dropped: nothing can be cleaned up from them.
std::vector<Entry> parse_entries(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Entry entry;
    std::string hex;
    if (!(fields >> entry.owner.pid >> entry.owner.start >> hex)) continue;
    auto path = hex_decode(hex);
    if (!path || path->empty()) continue;
    entry.path = std::move(*path);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Replaces the record with `entries` through a temporary file and a rename; an empty list
// removes the record.
void store_entries(const std::filesystem::path& file, const std::vector<Entry>& entries) {
  if (entries.empty()) {
    ::unlink(file.c_str());
    return;
  }
  std::string text;
  for (const Entry& entry : entries) {
    text += std::to_string(entry.owner.pid) + " " + std::to_string(entry.owner.start) + " " +
            hex_of(entry.path) + "\n";
  }
  const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temporary.c_str());
  bool ok = false;
  {
    const Fd out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    ok = out && write_all(out.get(), text) && ::fsync(out.get()) == 0;
  }
  if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) ::unlink(temporary.c_str());
}

// Deletes one recorded partial file, if it still is one: a regular file with a partial file name,
// reached without following a link in its last two steps.
void delete_partial(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (!path.is_absolute() || !is_partial_file_name(name)) return;
  const Fd folder(
      ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return;
  struct stat st {};
  if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISREG(st.st_mode)) ::unlinkat(folder.get(), name.c_str(), 0);
}

// Deletes the temporary files of the record ("<record>.<pid>.tmp") in its folder. Every write of
// the record happens under its lock, so one found while the lock is held was left by a process
// killed during its rewrite. Only regular files are deleted; links are never followed.
void delete_stale_temporaries(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".";
  constexpr std::string_view kSuffix = ".tmp";
  const Fd folder(
      ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) continue;
    const std::string_view pid =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folder.get(), name.c_str(), 0);
  }
}

}  // namespace

bool is_valid_writer_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string partial_file_name(std::string_view writer_id) {
  return std::string(kPartialPrefix) + std::string(writer_id) + std::string(kPartialSuffix);
}

bool is_partial_file_name(std::string_view name) {
  if (!name.starts_with(kPartialPrefix) || !name.ends_with(kPartialSuffix)) return false;
  if (name.size() < kPartialPrefix.size() + kPartialSuffix.size()) return false;
  name.remove_prefix(kPartialPrefix.size());
  name.remove_suffix(kPartialSuffix.size());
  return is_valid_writer_id(name);
}

PartialRecord::PartialRecord(std::filesystem::path file) : file_(std::move(file)) {}

template <typename Change>
void PartialRecord::update(Change&& change) {
  const std::lock_guard guard(mutex_);
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  const std::string lock_path = file_.string() + ".lock";
  const Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock) return;
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return;
  }
  std::vector<Entry> entries;
  {
    const Fd in(::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in) entries = parse_entries(read_all(in.get()));
  }
  if (change(entries)) store_entries(file_, entries);
}

void PartialRecord::add(const std::filesystem::path& partial) {
  update([&](std::vector<Entry>& entries) {
    entries.push_back(Entry{this_process(), partial.string()});
    return true;
  });
}

void PartialRecord::remove(const std::filesystem::path& partial) {
  update([&](std::vector<Entry>& entries) {
    const auto before = entries.size();
    std::erase_if(entries, [&](const Entry& entry) {
      return entry.owner == this_process() && entry.path == partial.string();
    });
    return entries.size() != before;
  });
}

void PartialRecord::clean_up_stale() {
  update([this](std::vector<Entry>& entries) {
    delete_stale_temporaries(file_);
    const auto before = entries.size();
    std::erase_if(entries, [](const Entry& entry) {
      if (is_alive(entry.owner)) return false;
      delete_partial(entry.path);
      return true;
    });
    return entries.size() != before;
  });
}

PartialRecord* program_partial_record() {
  static const std::unique_ptr<PartialRecord> record = []() -> std::unique_ptr<PartialRecord> {
    const auto state = platform::user_state_dir();
    if (!state) return nullptr;
    return std::make_unique<PartialRecord>(*state / "Corvane" / "Quoma" / "open-backups");
  }();
  return record.get();
}

}  // namespace quoma::backups
