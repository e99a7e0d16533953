// The in-memory folder; see memory_files.h. Each open makes a handle with its own
// position; handles share the file's bytes, so a file removed or replaced while open
// keeps its old bytes for the handles that have it, as on disk.
#include "platform/memory_files.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "platform/file_durability.h"
#include "platform/memory_files_internal.h"

namespace kelmor {
namespace {

// The folder and the handles share this through shared_ptr, so the bytes last until the last
// holder lets go. Lock state belongs to the file, not its name, so a file put in its place starts
// unlocked.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  int shared_locks = 0;
  bool exclusive_lock = false;
};

struct Handle {
  std::shared_ptr<MemoryFile> file;
  uint64_t position = 0;
  bool writable = false;
  int lock = 0;  // 0 none, 1 shared, 2 exclusive
};

struct Folder {
  bool in_use = false;
  std::map<std::string, std::shared_ptr<MemoryFile>> files;
  std::vector<Handle> handles;  // by descriptor - kMemoryFdBase; free ones have no file
  unsigned temp_counter = 0;
};

Folder& folder() {
  static Folder f;
  return f;
}

int fail(int err) {
  note_file_error(err);
  return file_error_number(err);
}

// Null when `f` is not an open File of this folder or its slot is free. The pointer goes into the
// handles vector, which new_handle may grow, so it must not be kept across an open.
Handle* handle_of(File& f) {
  if (!memory_files::owns(f)) return nullptr;
  const size_t i = static_cast<size_t>(f.fd - memory_files::kMemoryFdBase);
  std::vector<Handle>& all = folder().handles;
  return i < all.size() && all[i].file ? &all[i] : nullptr;
}

void release_lock(Handle& h) {
  if (h.lock == 1) --h.file->shared_locks;
  if (h.lock == 2) h.file->exclusive_lock = false;
  h.lock = 0;
}

int new_handle(const std::shared_ptr<MemoryFile>& file, bool writable, File& f) {
  std::vector<Handle>& all = folder().handles;
  // The lowest free slot is reused: with slots 0 and 2 taken, the next descriptor is kMemoryFdBase
  // + 1.
  size_t i = 0;
  while (i < all.size() && all[i].file) ++i;
  if (i == all.size()) all.emplace_back();
  all[i] = Handle{file, 0, writable, 0};
  f.fd = memory_files::kMemoryFdBase + static_cast<int>(i);
  f.is_open = true;
  return kFileOk;
}

}  // namespace

void memory_folder_use(bool on) { folder().in_use = on; }
bool memory_folder_in_use() { return folder().in_use; }
void memory_folder_clear() { folder().files.clear(); }

void memory_folder_put(const std::string& name, const std::vector<uint8_t>& bytes) {
  // A new object, not new bytes in the old one, so handles open on the old file keep what they
  // had.
  auto file = std::make_shared<MemoryFile>();
  file->bytes = bytes;
  folder().files[name] = file;
}

bool memory_folder_get(const std::string& name, std::vector<uint8_t>& out) {
  auto it = folder().files.find(name);
  if (it == folder().files.end()) return false;
  out = it->second->bytes;
  return true;
}

std::vector<std::string> memory_folder_names() {
  std::vector<std::string> out;
  for (const auto& [name, file] : folder().files) out.push_back(name);
  return out;
}

namespace memory_files {

int open(const char* name, OpenMode mode, File& f) {
  if (f.is_open) file_close(f);
  auto& files = folder().files;
  auto it = files.find(name);
  if (mode == OpenMode::kCreate) {
    if (it == files.end()) it = files.emplace(name, std::make_shared<MemoryFile>()).first;
    // An existing file is emptied in place, so other handles open on it see it empty too, and its
    // locks stay.
    it->second->bytes.clear();
  } else if (it == files.end()) {
    return fail(ENOENT);
  }
  return new_handle(it->second, mode != OpenMode::kRead, f);
}

int close(File& f) {
  // The lock goes back before the slot is emptied, because release_lock needs the file pointer. A
  // File without a handle is just reset.
  if (Handle* h = handle_of(f)) {
    release_lock(*h);
    *h = Handle{};
  }
  f.fd = -1;
  f.is_open = false;
  return kFileOk;
}

int read(File& f, void* buffer, size_t n, size_t& got) {
  got = 0;
  Handle* h = handle_of(f);
  if (!h) return fail(EBADF);
  const std::vector<uint8_t>& bytes = h->file->bytes;
  // A position past the end reads nothing. With 10 bytes, position 8 and n = 4, `got` is 2 and the
  // result kFileShortRead.
  if (h->position < bytes.size()) {
    got = static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - h->position));
    std::memcpy(buffer, bytes.data() + h->position, got);
    h->position += got;
  }
  return got < n ? kFileShortRead : kFileOk;
}

int write(File& f, const void* buffer, size_t n) {
  Handle* h = handle_of(f);
  if (!h || !h->writable) return fail(EBADF);
  std::vector<uint8_t>& bytes = h->file->bytes;
  // A gap before the position fills with zeros: 3 bytes, position 5 and n = 2 make 7 bytes, those
  // at 3 and 4 zero.
  if (bytes.size() < h->position + n) bytes.resize(h->position + n);
  if (n) std::memcpy(bytes.data() + h->position, buffer, n);
  h->position += n;
  return kFileOk;
}

int seek(File& f, uint64_t offset) {
  Handle* h = handle_of(f);
  if (!h) return fail(EBADF);
  h->position = offset;
  return kFileOk;
}

int seek_end(File& f) {
  Handle* h = handle_of(f);
  if (!h) return fail(EBADF);
  h->position = h->file->bytes.size();
  return kFileOk;
}

uint64_t tell(File& f) {
  Handle* h = handle_of(f);
  return h ? h->position : 0;
}

uint64_t size(File& f) {
  Handle* h = handle_of(f);
  return h ? h->file->bytes.size() : 0;
}

int truncate(File& f, uint64_t size) {
  Handle* h = handle_of(f);
  if (!h || !h->writable) return fail(EBADF);
  // Growing adds zero bytes. No handle's position moves, even if it now lies past the end.
  h->file->bytes.resize(static_cast<size_t>(size));
  return kFileOk;
}

bool exists(const char* name) { return folder().files.count(name) != 0; }

int remove(const char* name) { return folder().files.erase(name) ? kFileOk : fail(ENOENT); }

int rename(const char* from, const char* to) {
  auto& files = folder().files;
  auto it = files.find(from);
  if (it == files.end()) return fail(ENOENT);
  // This copy keeps the file alive across the erase, also when both names are the same. A file
  // already at `to` is replaced, but handles open on it keep it.
  std::shared_ptr<MemoryFile> file = it->second;
  files.erase(it);
  files[to] = file;
  return kFileOk;
}

int create_temp(const char* near_path, std::string& name, File& f) {
  std::string path = near_path ? near_path : "";
  const size_t slash = path.rfind('/');
  // Only the part up to the last slash counts: "a/b.arc" gives "a/", a bare name or null gives
  // nothing.
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  char unique[32];
  do {
    // The number wraps at a million, so names can come round again; the loop skips those still
    // present.
    std::snprintf(unique, sizeof unique, "kelmor-%06u.tmp", ++folder().temp_counter % 1000000);
  } while (exists((prefix + unique).c_str()));
  name = prefix + unique;
  return open(name.c_str(), OpenMode::kCreate, f);
}

int lock(File& f, bool exclusive) {
  Handle* h = handle_of(f);
  if (!h) return fail(EBADF);
  MemoryFile& file = *h->file;
  release_lock(*h);  // flock converts a held lock
  // The handle's own lock is already gone here, so a sole shared holder can become exclusive. A
  // refused conversion leaves the handle with no lock.
  if (file.exclusive_lock || (exclusive && file.shared_locks > 0)) return kFileLocked;
  if (exclusive) {
    file.exclusive_lock = true;
    h->lock = 2;
  } else {
    ++file.shared_locks;
    h->lock = 1;
  }
  return kFileOk;
}

int unlock(File& f) {
  Handle* h = handle_of(f);
  if (!h) return fail(EBADF);
  release_lock(*h);
  return kFileOk;
}

int publish_new(const char* from, const char* to) {
  if (exists(to)) return kFileExists;
  return rename(from, to);
}

std::vector<DirEntry> entries() {
  std::vector<DirEntry> out;
  // Names holding a slash are left out; the map yields the rest sorted.
  for (const auto& [name, file] : folder().files)
    if (name.find('/') == std::string::npos) out.push_back({name, file->bytes.size(), 0});
  return out;
}

}  // namespace memory_files
}  // namespace kelmor
